// The director's statistics display: three label atlases over the built-in image.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "director/StatsImage.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "support/LogLines.h"
#include "text/LabelAtlas.h"

namespace {

using e2d::Director;
using e2d::LabelAtlas;

// The stats image override is cleared before the base teardown, so a replaced image does not carry
// over into later tests.
class StatsDisplayTest : public e2d_test::LabelFixture
{
protected:
    void TearDown() override
    {
        Director::setStatsImageForTesting(nullptr, 0);
        LabelFixture::TearDown();
    }
};

TEST_F(StatsDisplayTest, TheImageHoldsItsGlyphsInRowsNineToThirtyOne)
{
    auto* image = new e2d::Image();
    // The test decodes the built-in image directly and expects it to be 999 × 54 pixels in
    // RGBA8888.
    ASSERT_TRUE(image->initWithImageData(e2d::statsImagePng(),
                                         static_cast<ssize_t>(e2d::statsImagePngSize())));
    EXPECT_EQ(image->getWidth(), 999);
    EXPECT_EQ(image->getHeight(), 54);
    ASSERT_EQ(image->getRenderFormat(), e2d::Texture2D::PixelFormat::RGBA8888);
    const unsigned char* data = image->getData();
    int inkRows[54] = {};
    // The image is split into 12-pixel-wide cells. 999 / 12 = 83.25, so there are 84 cells, the
    // last one partial.
    int inkCells[84] = {};
    for (int y = 0; y < 54; ++y)
    {
        for (int x = 0; x < 999; ++x)
        {
            // Only the alpha byte, at offset 3 of each pixel, decides whether a pixel has ink.
            if (data[(y * 999 + x) * 4 + 3] != 0)
            {
                ++inkRows[y];
                ++inkCells[x / 12];
            }
        }
    }
    for (int y = 0; y < 54; ++y)
    {
        if (y < 9 || y > 31)
        {
            EXPECT_EQ(inkRows[y], 0) << "row " << y;
        }
    }
    // '.' to '~' each have a cell with ink; the cells after them none.
    for (int cell = 0; cell <= '~' - '.'; ++cell)
        EXPECT_GT(inkCells[cell], 0) << "cell of '" << static_cast<char>('.' + cell) << "'";
    // '~' − '.' is 80, so cells 0 to 80 must have ink and cells 81 to 83 must have none.
    for (int cell = '~' - '.' + 1; cell < 84; ++cell)
        EXPECT_EQ(inkCells[cell], 0);
    image->release();
}

TEST_F(StatsDisplayTest, ThreeLabelsStackedAtTheOriginScaledToPixels)
{
    EXPECT_EQ(director()->getFPSLabel(), nullptr) << "nothing is made while the display is off";
    EXPECT_EQ(director()->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY), nullptr);
    // The labels and the stats texture are created only when the display is turned on. The test
    // expects the initial strings before any frame.
    director()->setDisplayStats(true);
    LabelAtlas* fps = director()->getFPSLabel();
    LabelAtlas* calls = director()->getDrawnBatchesLabel();
    LabelAtlas* verts = director()->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(verts, nullptr);
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(calls->getString(), "000");
    EXPECT_EQ(verts->getString(), "00000");
    // Spacing: truncate(22 / 2) = 11 points.
    EXPECT_EQ(fps->getPosition(), e2d::Vec2(0, 0));
    EXPECT_EQ(calls->getPosition(), e2d::Vec2(0, 11));
    EXPECT_EQ(verts->getPosition(), e2d::Vec2(0, 22));
    // A scale of 0.5 undoes content scale 2, so the image's pixels map one to one onto screen
    // pixels.
    EXPECT_EQ(fps->getScaleX(), 0.5f);
    EXPECT_EQ(verts->getScaleY(), 0.5f);
    EXPECT_EQ(fps->getTexture(),
              director()->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY));
    // The texture is built in RGBA4444, and the default alpha pixel format is restored to RGBA8888
    // afterwards.
    EXPECT_EQ(e2d::Texture2D::getDefaultAlphaPixelFormat(), e2d::Texture2D::PixelFormat::RGBA8888)
        << "the default format comes back";
    EXPECT_EQ(fps->getTexture()->getPixelFormat(), e2d::Texture2D::PixelFormat::RGBA4444);
}

TEST_F(StatsDisplayTest, TheDrawCallLabelReadsTheFrameBefore)
{
    // Something to draw: two sprites of different textures, two draw calls.
    auto* a = e2d::Sprite::create();
    a->setTextureRect(e2d::Rect(0, 0, 20, 20));
    a->setPosition(e2d::Vec2(100, 100));
    show(a);
    director()->setDisplayStats(true);
    frame(2);
    LabelAtlas* calls = director()->getDrawnBatchesLabel();
    ASSERT_NE(calls, nullptr);
    // The count is read after two frames. After one more frame the label shows that value, so it
    // reflects the frame before.
    const long drawn = director()->getRenderer()->getDrawnBatches();
    frame();
    char expected[32];
    std::snprintf(expected, sizeof expected, "GL calls:%6lu", static_cast<unsigned long>(drawn));
    EXPECT_EQ(calls->getString(), expected);
    std::snprintf(expected, sizeof expected, "GL verts:%6lu",
                  static_cast<unsigned long>(director()->getRenderer()->getDrawnVertices()));
    EXPECT_EQ(director()->getDrawnVerticesLabel()->getString(), expected);

    // The same counts again: the label is not set again.
    calls->setString("...");
    frame();
    EXPECT_EQ(calls->getString(), "...");
    // A count that changes: it is.
    auto* b = e2d::Sprite::create();
    b->setTextureRect(e2d::Rect(0, 0, 20, 20));
    b->setPosition(e2d::Vec2(200, 100));
    // The additive blend stops b from batching with a, so the draw-call count changes. Two frames
    // are needed because the label lags one frame behind.
    b->setBlendFunc(e2d::BlendFunc::ADDITIVE);
    show(b);
    frame(2);
    EXPECT_NE(calls->getString(), "...");
}

TEST_F(StatsDisplayTest, AHeadlessFrameShowsTheDisplay)
{
    director()->setDisplayStats(true);
    frame(10);
    const std::vector<std::uint8_t> pixels = screen();
    // Each label's cells are 12 × 32 pixels at half scale and content scale 2, their bottoms 0,
    // 22 and 44 pixels above the view's; glyphs lie in rows 9 to 31 of a cell, so each label
    // inks rows of its own and nothing lies above the top label's glyph rows.
    const int ownRows[3][2] = {{1114, 1136}, {1092, 1113}, {1069, 1091}};
    for (int line = 0; line < 3; ++line)
    {
        const e2d_test::InkBounds ink = e2d_test::inkBounds(
            pixels, e2d_test::kBlack, 8, 0, ownRows[line][0], 200, ownRows[line][1]);
        EXPECT_TRUE(ink.any) << "line " << line;
    }
    // The top label's glyph rows begin at 1136 − 44 − 32 + 9 = 1069, so rows 0 to 1068 must be
    // empty.
    EXPECT_FALSE(e2d_test::inkBounds(pixels, e2d_test::kBlack, 8, 0, 0, kPixelsWide,
                                     kPixelsHigh - 22 * 2 - 32 + 9)
                     .any)
        << "nothing above the display";
}

TEST_F(StatsDisplayTest, AnEqualContentScaleKeepsTheLabelsANewOneRebuildsThem)
{
    director()->setDisplayStats(true);
    LabelAtlas* fps = director()->getFPSLabel();
    ASSERT_NE(fps, nullptr);
    // Setting the current factor again keeps the existing labels.
    director()->setContentScaleFactor(2.0f);
    EXPECT_EQ(director()->getFPSLabel(), fps);
    fps->retain();
    // Clearing the pool drains pending autoreleases, so that after the rebuild only the test's own
    // retain is left on the old label.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    director()->setContentScaleFactor(1.0f);
    ASSERT_NE(director()->getFPSLabel(), nullptr);
    EXPECT_NE(director()->getFPSLabel(), fps);
    EXPECT_EQ(fps->getReferenceCount(), 1u) << "the old label was released";
    // At content scale 1 the scale is 1, and the spacing grows to 22 points, so the third label
    // sits at 44.
    EXPECT_EQ(director()->getFPSLabel()->getScaleX(), 1.0f);
    EXPECT_EQ(director()->getDrawnVerticesLabel()->getPosition(), e2d::Vec2(0, 44));
    fps->release();
}

TEST_F(StatsDisplayTest, AnUndecodableImageGivesNoLabelsAndFramesGoOn)
{
    static const unsigned char kNotAnImage[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // Bytes that cannot be decoded as an image replace the built-in image for this test.
    Director::setStatsImageForTesting(kNotAnImage, sizeof kNotAnImage);
    e2d_test::LogLines log;
    director()->setDisplayStats(true);
    EXPECT_EQ(director()->getFPSLabel(), nullptr);
    EXPECT_EQ(director()->getDrawnBatchesLabel(), nullptr);
    EXPECT_EQ(log.countContaining("statistics image cannot be decoded"), 1) << log.joined();
    // The default alpha pixel format is restored even when decoding fails.
    EXPECT_EQ(e2d::Texture2D::getDefaultAlphaPixelFormat(), e2d::Texture2D::PixelFormat::RGBA8888);
    const unsigned int frames = director()->getTotalFrames();
    frame(3);
    // Frames keep running without the labels: three steps add three frames.
    EXPECT_EQ(director()->getTotalFrames(), frames + 3);
}

TEST_F(StatsDisplayTest, ThePurgeReleasesTheLabels)
{
    director()->setDisplayStats(true);
    LabelAtlas* labels[] = {director()->getFPSLabel(), director()->getDrawnBatchesLabel(),
                            director()->getDrawnVerticesLabel()};
    for (LabelAtlas* label : labels)
    {
        ASSERT_NE(label, nullptr);
        label->retain();
    }
    // Each label is retained and the pool is cleared, so that the director's purge at the end of
    // the main loop leaves only the test's reference.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    director()->end();
    director()->mainLoop();
    for (LabelAtlas* label : labels)
    {
        EXPECT_EQ(label->getReferenceCount(), 1u);
        label->release();
    }
}

} // namespace
