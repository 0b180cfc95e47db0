// The label's programs, effects and drawing, read back from the headless view.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "support/GLCallRecorder.h"
#include "support/ImageWriters.h"
#include "support/TestFonts.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::LabelEffect;
using e2d_test::InkBounds;
using e2d_test::Rgba;
using e2d_test::TestFont;

/** Reaches the program choice with any effect and flags. */
class ProgramProbe : public Label
{
public:
    // A bare probe has no font or text. Autoreleasing it matches the engine's factory objects, so
    // the test's frames free it.
    static ProgramProbe* create()
    {
        auto* probe = new ProgramProbe();
        probe->autorelease();
        return probe;
    }

    // The program state is reset to the plain position-texture-colour program before the effect
    // and flags are written into the protected fields and updateShaderProgram runs. Rows that
    // leave the program unchanged, such as glow without a distance field, therefore expect exactly
    // that program back.
    void choose(LabelEffect effect, bool distanceField, bool a8)
    {
        setGLProgramState(e2d::GLProgramState::getOrCreateWithGLProgramName(
            e2d::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
        _currentLabelEffect = effect;
        _useDistanceField = distanceField;
        _useA8Shader = a8;
        updateShaderProgram();
    }
};

// A glyph that fills its box gives a large solid area whose centre shows the pure text colour,
// away from antialiased edges.
const char kFullBlock[] = "\xE2\x96\x88"; // U+2588, a solid square in DejaVu Sans

class LabelEffectsTest : public e2d_test::LabelFixture
{
protected:
    /** Colour channels only: the view's alpha is blended too. */
    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected,
                                              int tolerance)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Only channels 0 to 2 are compared; the alpha channel is skipped because the view
            // blends it too.
            if (std::abs(int(actual[c]) - int(expected[c])) > tolerance)
                return ::testing::AssertionFailure()
                       << e2d_test::describe(actual) << " is not " << e2d_test::describe(expected)
                       << " ±" << tolerance;
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult rgbAt(int x, int y, const Rgba& expected, int tolerance)
    {
        return rgbNear(pixelAt(x, y), expected, tolerance);
    }

    /** Pixels of the screen for which `test` holds. */
    template <typename Test>
    static int countPixels(const std::vector<std::uint8_t>& screen, Test test)
    {
        // Every pixel of the kPixelsWide × kPixelsHigh screen is tested once, so the count covers
        // the whole window.
        int count = 0;
        for (int y = 0; y < kPixelsHigh; ++y)
            for (int x = 0; x < kPixelsWide; ++x)
                count += test(e2d_test::screenPixel(screen, x, y)) ? 1 : 0;
        return count;
    }
};

TEST_F(LabelEffectsTest, ProgramTable)
{
    using e2d::GLProgram;
    // Each row names an effect and the two flags, the program the label must end up with, and
    // whether that program must expose a u_effectColor location. The u_textColor location must
    // match the expected program in every row.
    const struct
    {
        LabelEffect effect;
        bool distanceField;
        bool a8;
        const char* program;
        bool effectUniform;
    } cases[] = {
        {LabelEffect::NORMAL, true, false, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, false},
        {LabelEffect::NORMAL, true, true, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, false},
        {LabelEffect::NORMAL, false, true, GLProgram::SHADER_NAME_LABEL_NORMAL, false},
        {LabelEffect::NORMAL, false, false, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, false},
        {LabelEffect::OUTLINE, false, false, GLProgram::SHADER_NAME_LABEL_OUTLINE, true},
        {LabelEffect::OUTLINE, true, true, GLProgram::SHADER_NAME_LABEL_OUTLINE, true},
        {LabelEffect::GLOW, true, false, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, true},
        {LabelEffect::GLOW, true, true, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, true},
        // Without a distance field the glow keeps the program it found.
        {LabelEffect::GLOW, false, true, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, false},
        {LabelEffect::GLOW, false, false, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, false},
    };
    for (const auto& c : cases)
    {
        // The trace names the program, the flags and the numeric effect, so a failure points to
        // its row.
        SCOPED_TRACE(std::string(c.program) + (c.distanceField ? " df" : "") + (c.a8 ? " a8" : "")
                     + " effect " + std::to_string(static_cast<int>(c.effect)));
        ProgramProbe* probe = ProgramProbe::create();
        probe->choose(c.effect, c.distanceField, c.a8);
        GLProgram* expected = e2d::GLProgramCache::getInstance()->getGLProgram(c.program);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(probe->getGLProgram(), expected);
        // The label keeps the location read from its program, so it must equal the expected
        // program's own lookup.
        EXPECT_EQ(probe->getTextColorUniform(), expected->getUniformLocation("u_textColor"));
        if (c.effectUniform)
        {
            EXPECT_GE(probe->getEffectColorUniform(), 0);
            EXPECT_EQ(probe->getEffectColorUniform(), expected->getUniformLocation("u_effectColor"));
        }
        else
        {
            // Rows without an effect colour must report -1, the value for no location.
            EXPECT_EQ(probe->getEffectColorUniform(), -1);
        }
    }
}

TEST_F(LabelEffectsTest, TextColourAndOpacityColourTheLetters)
{
    Label* label = showTrueType(kFullBlock, TestFont::DejaVuSans, 32, 100, 300);
    ASSERT_NE(label, nullptr);
    label->setTextColor(e2d::Color4B(255, 0, 0, 255));
    frame();
    // The middle of the ink bounds lies well inside the full block, where antialiasing does not
    // reach.
    const InkBounds ink = e2d_test::inkBounds(screen(), e2d_test::kBlack);
    ASSERT_TRUE(ink.any);
    const int cx = (ink.left + ink.right) / 2;
    const int cy = (ink.top + ink.bottom) / 2;
    EXPECT_TRUE(rgbAt(cx, cy, Rgba{255, 0, 0, 255}, 2));

    label->setOpacity(128);
    frame();
    // Opacity 128 scales the red text over the black background to about 128.
    EXPECT_TRUE(rgbAt(cx, cy, Rgba{128, 0, 0, 255}, 2));
    label->setOpacity(255);
    // The text colour's own alpha of 64 scales its green the same way: 255 × 64 / 255 = 64, at
    // full node opacity.
    label->setTextColor(e2d::Color4B(0, 255, 0, 64));
    frame();
    EXPECT_TRUE(rgbAt(cx, cy, Rgba{0, 64, 0, 255}, 2));
}

TEST_F(LabelEffectsTest, ShadowLiesOffsetByTheScaledOffsetAtItsOpacityTimesTheLabels)
{
    Label* label = showTrueType(kFullBlock, TestFont::DejaVuSans, 32, 100, 300);
    ASSERT_NE(label, nullptr);
    frame();
    const InkBounds text = e2d_test::inkBounds(screen(), e2d_test::kBlack);
    ASSERT_TRUE(text.any);

    // The offset is (2, −2) points and the last argument is 7. The stored offset is multiplied by
    // the content scale of 2, giving 4.
    label->enableShadow(e2d::Color4B(0, 0, 255, 128), e2d::Size(2, -2), 7);
    EXPECT_EQ(label->getShadowOffset().width, 4.0f) << "points × content scale";
    frame();
    auto pixels = screen();
    // (2, −2) points become 4 pixels of offset, drawn as points: 8 pixels right and down.
    const InkBounds all = e2d_test::inkBounds(pixels, e2d_test::kBlack);
    // The shadow only extends the ink rightwards and downwards, so left and top stay at the text's
    // bounds while right and bottom grow by 8 pixels.
    EXPECT_EQ(all.left, text.left);
    EXPECT_EQ(all.top, text.top);
    EXPECT_EQ(all.right, text.right + 8);
    EXPECT_EQ(all.bottom, text.bottom + 8);
    const int y = (text.top + text.bottom) / 2;
    // Four pixels past the text's right edge only the shadow is drawn: blue 255 at alpha 128 over
    // black gives about 128.
    EXPECT_TRUE(rgbNear(e2d_test::screenPixel(pixels, text.right + 4, y), Rgba{0, 0, 128, 255}, 1));
    EXPECT_TRUE(rgbNear(e2d_test::screenPixel(pixels, text.right - 4, y), Rgba{255, 255, 255, 255}, 1))
        << "the text lies over its shadow";

    label->setOpacity(128);
    frame();
    // 128 × 128 / 255 = 64.25.
    EXPECT_TRUE(rgbAt(text.right + 4, y, Rgba{0, 0, 64, 255}, 1));
    // The shadow pass tints the label temporarily; its displayed colour and opacity must be back
    // to white and 128 afterwards.
    EXPECT_EQ(label->getDisplayedColor(), e2d::Color3B::WHITE) << "colours come back after the pass";
    EXPECT_EQ(label->getDisplayedOpacity(), 128);

    label->disableEffect();
    frame();
    // Disabling the effect removes the shadow, so the same pixel shows the background.
    EXPECT_TRUE(rgbAt(text.right + 4, y, e2d_test::kBlack, 1));
}

TEST_F(LabelEffectsTest, OutlineDrawsARingAndGoesWithDisableEffect)
{
    Label* label = showTrueType(kFullBlock, TestFont::DejaVuSans, 32, 100, 300);
    ASSERT_NE(label, nullptr);
    frame();
    const InkBounds plain = e2d_test::inkBounds(screen(), e2d_test::kBlack);
    ASSERT_TRUE(plain.any);

    label->enableOutline(e2d::Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    // The outline size is also recorded in the TrueType configuration, which selects a separate
    // font atlas.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    frame();
    auto pixels = screen();
    auto red = [](const Rgba& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    auto white = [](const Rgba& p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    EXPECT_GT(countPixels(pixels, red), 100);
    const InkBounds ringed = e2d_test::inkBounds(pixels, e2d_test::kBlack);
    const int cy = (ringed.top + ringed.bottom) / 2;
    const int cx = (ringed.left + ringed.right) / 2;
    // One pixel inside the widened ink bounds, on both sides at mid-height, must be ring-red while
    // the centre stays white text.
    EXPECT_TRUE(red(e2d_test::screenPixel(pixels, ringed.left + 1, cy)));
    EXPECT_TRUE(red(e2d_test::screenPixel(pixels, ringed.right - 1, cy)));
    EXPECT_TRUE(white(e2d_test::screenPixel(pixels, cx, cy)));

    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    // The label must hold the atlas cached under the plain font name plus "_outline_0", the key
    // for an outline size of 0.
    const std::string key = e2d::FontAtlasCache::generateFontName(
                                label->getTTFConfig().fontFilePath, 32,
                                e2d::GlyphCollection::DYNAMIC, false)
                            + "_outline_0";
    EXPECT_EQ(e2d::FontAtlasCache::findFontAtlas(key), label->getFontAtlas());
    frame();
    pixels = screen();
    // Without the outline no red pixel remains, and the white block still covers more than 100
    // pixels.
    EXPECT_EQ(countPixels(pixels, red), 0);
    EXPECT_GT(countPixels(pixels, white), 100);

    // A size below 1 only keeps the colour.
    label->enableOutline(e2d::Color4B(1, 2, 3, 4), 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getEffectColor(), e2d::Color4B(1, 2, 3, 4));
}

TEST_F(LabelEffectsTest, GlowColoursTheOutsideOfTheEdge)
{
    Label* label = showTrueType(kFullBlock, TestFont::DejaVuSans, 32, 100, 300);
    ASSERT_NE(label, nullptr);
    // A pixel counts as glow when green is above 40 and beats both other channels by more than 30.
    auto green = [](const Rgba& p) { return p[1] > 40 && p[1] > p[0] + 30 && p[1] > p[2] + 30; };
    frame();
    EXPECT_EQ(countPixels(screen(), green), 0);

    label->enableGlow(e2d::Color4B(0, 255, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    // Glow turns on the distance field in the TrueType configuration, which is what lets it pick
    // the glow program.
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    frame();
    auto pixels = screen();
    EXPECT_GT(countPixels(pixels, green), 20);
    // Inside, the text colour.
    const InkBounds ink = e2d_test::inkBounds(pixels, e2d_test::kBlack);
    const Rgba centre =
        e2d_test::screenPixel(pixels, (ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    EXPECT_TRUE(rgbNear(centre, e2d_test::kWhite, 4)) << e2d_test::describe(centre);

    // Not a TrueType label: nothing.
    const std::string font = writeBMFont(e2d_test::layoutFont(), "layout");
    Label* bitmap = Label::createWithBMFont(font, "ab");
    bitmap->enableGlow(e2d::Color4B::GREEN);
    // A bitmap-font label ignores the request and stays at NORMAL.
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelEffectsTest, SystemFontFillStrokeAndShadowUnderTheText)
{
    // A system-font label draws its text into one texture sprite, so the fill, stroke and shadow
    // checks below read that sprite's pixels.
    Label* label = Label::createWithSystemFont(kFullBlock, "Helvetica", 32);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(e2d::Vec2::ZERO);
    label->setPosition(e2d::Vec2(100, 300));
    show(label);
    label->setTextColor(e2d::Color4B(0, 255, 0, 255));
    frame();
    auto pixels = screen();
    const InkBounds fill = e2d_test::inkBounds(pixels, e2d_test::kBlack);
    ASSERT_TRUE(fill.any);
    const int cx = (fill.left + fill.right) / 2;
    const int cy = (fill.top + fill.bottom) / 2;
    EXPECT_TRUE(rgbNear(e2d_test::screenPixel(pixels, cx, cy), Rgba{0, 255, 0, 255}, 2));

    label->enableOutline(e2d::Color4B(255, 0, 0, 255), 2);
    frame();
    pixels = screen();
    auto red = [](const Rgba& p) { return p[0] > 150 && p[1] < 100 && p[2] < 60; };
    // On a system font the outline becomes a stroke rendered into the text texture; more than 50
    // reddish pixels must appear.
    EXPECT_GT(countPixels(pixels, red), 50) << "the stroke";

    // The shadow is the text's texture tinted: white text gives a shadow of the shadow colour.
    label->setTextColor(e2d::Color4B::WHITE);
    frame();
    const InkBounds stroked = e2d_test::inkBounds(screen(), e2d_test::kBlack);
    label->enableShadow(e2d::Color4B(0, 0, 255, 255), e2d::Size(2, -2));
    frame();
    ASSERT_NE(label->getShadowNode(), nullptr);
    EXPECT_EQ(label->getShadowNode()->getParent(), label);
    // The shadow is a child node placed at the offset times the content scale: (2, −2) becomes (4,
    // −4).
    EXPECT_EQ(label->getShadowNode()->getPosition(), e2d::Vec2(4, -4));
    pixels = screen();
    const InkBounds shadowed = e2d_test::inkBounds(pixels, e2d_test::kBlack);
    EXPECT_GT(shadowed.right, stroked.right);
    EXPECT_GT(shadowed.bottom, stroked.bottom);
    auto blue = [](const Rgba& p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; };
    auto white = [](const Rgba& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // Along the middle row the white block ends 8 pixels before its blue shadow.
    int lastWhite = -1;
    int lastBlue = -1;
    for (int x = 0; x < kPixelsWide; ++x)
    {
        const Rgba p = e2d_test::screenPixel(pixels, x, cy);
        // Scanning the middle row keeps the rightmost white and the rightmost blue pixel. A
        // 4-point offset at scale 2 puts the shadow's edge 8 pixels further right.
        lastWhite = white(p) ? x : lastWhite;
        lastBlue = blue(p) ? x : lastBlue;
    }
    EXPECT_EQ(lastBlue, lastWhite + 8);
    EXPECT_GT(countPixels(pixels, blue), 50);
    EXPECT_FALSE(blue(e2d_test::screenPixel(pixels, cx, cy))) << "the text lies over its shadow";
    label->setTextColor(e2d::Color4B(0, 255, 0, 255));

    // A stroke without a TrueType configuration drops the stroke, and keeps text and font.
    label->disableEffect();
    frame();
    pixels = screen();
    EXPECT_EQ(countPixels(pixels, red), 0);
    // Disabling the stroke rebuilds the label as a string texture with the same text, font name
    // and size. It also removes the shadow node.
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), kFullBlock);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);
    EXPECT_EQ(label->getShadowNode(), nullptr);
    EXPECT_TRUE(rgbNear(e2d_test::screenPixel(pixels, cx, cy), Rgba{0, 255, 0, 255}, 2));
}

TEST_F(LabelEffectsTest, ADefinitionLabelRendersItsTextureOnce)
{
    Label* label = Label::create();
    e2d::FontDefinition definition;
    definition.fontName = "Helvetica";
    definition.fontSize = 20;
    definition.fontFillColor = e2d::Color3B(255, 0, 0);
    label->setFontDefinition(definition);
    label->setString("abc");
    show(label);
    frame();
    e2d::Sprite* sprite = label->getTextSprite();
    ASSERT_NE(sprite, nullptr);
    // Held, so that a new sprite cannot be made at the old one's address.
    sprite->retain();
    frame(3);
    // The same sprite after three more frames shows that nothing was rendered again.
    EXPECT_EQ(label->getTextSprite(), sprite) << "no texture rendered again while nothing changed";
    label->setTextColor(e2d::Color4B(0, 0, 255, 255));
    frame(2);
    EXPECT_NE(label->getTextSprite(), sprite);
    // Setting the text colour also writes the definition's fill colour, and the next frames render
    // a new sprite.
    EXPECT_EQ(label->getFontDefinition().fontFillColor, e2d::Color3B(0, 0, 255));
    sprite->release();
}

TEST_F(LabelEffectsTest, BitmapAndCharacterMapLettersShowTheirOwnCells)
{
    const e2d_test::BMFontDescription font = e2d_test::layoutFont();
    Label* bitmap = Label::createWithBMFont(writeBMFont(font, "layout"), "aW中");
    ASSERT_NE(bitmap, nullptr);
    bitmap->setAnchorPoint(e2d::Vec2::ZERO);
    bitmap->setPosition(e2d::Vec2(10, 400));
    show(bitmap);

    // A character map of four 8 × 8-pixel cells (4 × 4 points), one colour each.
    const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    e2d_test::Bytes rgba;
    // Each of the 8 rows holds four 8-pixel runs, one per cell, so the 32 × 8 image shows the
    // cells side by side.
    for (int y = 0; y < 8; ++y)
        for (int cell = 0; cell < 4; ++cell)
            for (int x = 0; x < 8; ++x)
                rgba.insert(rgba.end(), colours[cell].begin(), colours[cell].end());
    e2d::Image* image = new e2d::Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 32, 8, 8,
                                       false));
    e2d::Texture2D* cells = director()->getTextureCache()->addImage(image, "/cells");
    image->release();
    ASSERT_NE(cells, nullptr);
    Label* map = Label::create();
    // Items of 4 × 4 with '0' first: character '3' takes cell 3, and so on.
    ASSERT_TRUE(map->setCharMap(cells, 4, 4, '0'));
    EXPECT_EQ(map->getLabelType(), Label::LabelType::CHARMAP);
    map->setString("3120");
    map->setAnchorPoint(e2d::Vec2::ZERO);
    map->setPosition(e2d::Vec2(10, 100));
    show(map);
    frame();

    // Bitmap letters: 'a' at x 10..18, 'W' 18..30, '中' from 26; boxes 16 points high from the
    // line's top (20 points up) less their 2-point offset.
    auto glyphColour = [&font](char32_t code) {
        const auto c = e2d_test::glyphColour(e2d_test::glyphIndex(font, code));
        return Rgba{c[0], c[1], c[2], c[3]};
    };
    // Points 14, 22 and 36 lie inside the boxes of 'a', 'W' and '中'. At y 419 the point is above
    // every box, so it shows black.
    EXPECT_TRUE(rgbNear(pointPixel(14, 410), glyphColour(U'a'), 2));
    EXPECT_TRUE(rgbNear(pointPixel(22, 410), glyphColour(U'W'), 2));
    EXPECT_TRUE(rgbNear(pointPixel(36, 410), glyphColour(U'中'), 2));
    EXPECT_TRUE(rgbNear(pointPixel(14, 419), e2d_test::kBlack, 2)) << "above the box";
    // Map letters: cells of 4 points in the order of the text. The map's line height is its
    // item height taken as pixels: the cells hang from 2 points above the label's origin.
    const int order[4] = {3, 1, 2, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rgbNear(pointPixel(10 + 4 * i + 2, 100), colours[order[i]], 2)) << i;
}

TEST_F(LabelEffectsTest, AnEmptyOnlyPageQueuesItsCommandAndDrawsNothing)
{
    const std::string font = writeBMFont(e2d_test::layoutFont(), "layout");
    Label* label = Label::createWithBMFont(font, "\n");
    ASSERT_NE(label, nullptr);
    label->setPosition(e2d::Vec2(100, 100));
    show(label);
    frame();
    // A text of only a line break produces no quads.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
    {
        // The recorder counts only the steady frame after the first one. With no quads the command
        // is queued but no elements are drawn.
        e2d_test::GLCallRecorder recorder;
        frame();
        EXPECT_EQ(recorder.calls().DrawElements.count, 0);
    }
    // "\na" gives one quad. One frame absorbs the change, and the recorded frame after it must
    // draw once.
    label->setString("\na");
    frame();
    e2d_test::GLCallRecorder recorder;
    frame();
    EXPECT_EQ(recorder.calls().DrawElements.count, 1);
}

TEST_F(LabelEffectsTest, AStoryLabelDrawsWithOneCallAndStaysInsideTheWindow)
{
    Label* message = showTrueType("你好，世界 Hello 123 文字", TestFont::WenQuanYiMicroHei, 16, 20, 300);
    ASSERT_NE(message, nullptr);
    // A width of 280 makes the mixed Chinese and Latin text wrap onto several lines, all drawn
    // from one atlas page.
    message->setDimensions(280, 0);
    frame();
    // Recording starts after one settling frame, so this frame must draw once in one batch and
    // upload no buffer data.
    e2d_test::GLCallRecorder recorder;
    frame();
    EXPECT_EQ(recorder.calls().DrawElements.count, 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(recorder.calls().BufferData.count + recorder.calls().BufferSubData.count
                  + recorder.calls().MapBufferOES.count,
              0)
        << "a steady frame uploads nothing";

    // One more character: one upload of the quads, still one draw call.
    message->setString(message->getString() + "!");
    // Counts are cleared so that only the frame after the change is measured; a single quad upload
    // is expected in either form.
    recorder.clearCounts();
    frame();
    EXPECT_EQ(recorder.calls().DrawElements.count, 1);
    EXPECT_EQ(recorder.calls().BufferSubData.count + recorder.calls().MapBufferOES.count, 1)
        << "one upload (a mapped one orphans the buffer first)";

    // Off the window: the command is not even queued.
    message->setPosition(e2d::Vec2(2000, 300));
    recorder.clearCounts();
    frame();
    // With the label far outside the window, no elements are drawn at all.
    EXPECT_EQ(recorder.calls().DrawElements.count, 0);
}

} // namespace
