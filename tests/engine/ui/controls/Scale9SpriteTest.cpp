/*
 * Tests the nine-slice sprite. It covers how a texture region and cap insets are cut into four
 * corners, four edges and a centre, and how those slices are scaled and placed as the content size
 * changes. It also covers null, empty and out-of-range input. Sprites come from the public
 * creators or from make, which wraps a texture in a batch node of capacity nine. layOut adds a
 * sprite to the scene and steps one frame so its layout runs. Geometry cases use a plain 160 × 120
 * texture; pixel cases use a 30 × 30 texture coloured by slice.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/controls/Scale9Sprite.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::Scale9Sprite;
using e2d_test::kBlack;
using e2d_test::kBlue;
using e2d_test::kGreen;
using e2d_test::kRed;
using e2d_test::Rgba;

/** Counts its layouts. */
class CountingScale9Sprite : public Scale9Sprite
{
public:
    // Initialises and autoreleases the sprite as the library creators do, so the caller does not
    // release it.
    static CountingScale9Sprite* create(SpriteFrame* frame)
    {
        auto* sprite = new CountingScale9Sprite();
        sprite->initWithSpriteFrame(frame);
        sprite->autorelease();
        return sprite;
    }
    int layouts = 0;

protected:
    // Counts each layout pass, then runs the base layout unchanged.
    void updatePositions() override
    {
        ++layouts;
        Scale9Sprite::updatePositions();
    }
};

class Scale9SpriteTest : public e2d_test::ExtensionFixture
{
protected:
    void SetUp() override
    {
        ExtensionFixture::SetUp();
        if (HasFatalFailure())
            return;
        // 160 × 120, one colour: only the cut rectangles matter to the geometry cases.
        big = rawTexture("nine-big", 160, 120);
        // 30 × 30: the corners red, the edges green, the centre blue, 10 points each.
        e2d_test::Bytes rgba;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
            {
                // Counts how many of x and y fall in the 10–19 band: 0 marks a corner (red), 1 an
                // edge (green), 2 the centre (blue). For example, (15, 3) gives 1, which is green.
                const int edges = (x / 10 == 1 ? 1 : 0) + (y / 10 == 1 ? 1 : 0);
                const Rgba& c = edges == 0 ? kRed : edges == 1 ? kGreen : kBlue;
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        tiles = rawTexture("nine-tiles", 30, 30, rgba);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(tiles, nullptr);
    }

    static Scale9Sprite* make(Texture2D* texture, const Rect& rect, bool rotated,
                              const Rect& insets)
    {
        auto* sprite = new Scale9Sprite();
        // Capacity nine: one slot per slice.
        sprite->initWithBatchNode(SpriteBatchNode::createWithTexture(texture, 9), rect, rotated,
                                  insets);
        sprite->autorelease();
        return sprite;
    }

    /** Lays the sprite out as a frame would. */
    void layOut(Scale9Sprite* sprite)
    {
        scene->addChild(sprite);
        step();
    }

    Texture2D* big = nullptr;
    Texture2D* tiles = nullptr;
};

TEST_F(Scale9SpriteTest, TheGridIsCutAndStretchedAsTheInsetsSay)
{
    struct Case
    {
        const char* name;
        Rect region;
        bool rotated;
        Rect insets;
        Size stretchedTo;
        Rect topLeftCut, centreCut; // in the texture
        Size corner, topEdge, leftEdge, centre;
        Vec2 centreScale, topRightAt;
    };
    // For the middle-thirds case, a 30 × 30 region with no insets is cut into 10-point thirds.
    // Stretched to 100 × 40, the centre scales by (100 − 20) / 10 = 8 and (40 − 20) / 10 = 2. The
    // top-right corner sits at (10 + 8 × 10, 10 + 2 × 10) = (90, 30).
    const Case cases[] = {
        {"middle thirds", {0, 0, 30, 30}, false, Rect::ZERO, {100, 40},
         {0, 0, 10, 10}, {10, 10, 10, 10},
         {10, 10}, {10, 10}, {10, 10}, {10, 10}, {8, 2}, {90, 30}},
        {"cap insets", {0, 0, 30, 20}, false, {12, 8, 6, 4}, {30, 20},
         {0, 0, 12, 8}, {12, 8, 6, 4},
         {12, 8}, {6, 8}, {12, 4}, {6, 4}, {1, 1}, {18, 12}},
        {"region elsewhere", {20, 40, 30, 20}, false, {12, 8, 6, 4}, {60, 40},
         {20, 40, 12, 8}, {32, 48, 6, 4},
         {12, 8}, {6, 8}, {12, 4}, {6, 4}, {6, 6}, {48, 32}},
        {"rotated region", {100, 50, 40, 20}, true, {10, 6, 20, 8}, {40, 20},
         {114, 50, 10, 6}, {106, 60, 20, 8},
         {10, 6}, {20, 6}, {10, 8}, {20, 8}, {1, 1}, {30, 14}},
    };
    // In the cap-insets case, the right column is 30 − 12 − 6 = 12 wide and the bottom row is 20 −
    // 8 − 4 = 8 high. At 30 × 20, every scale is 1 and the top-right corner sits at (12 + 6, 8 +
    // 4). Stretched to 60 × 40, the centre scales by 36 / 6 = 6 and 24 / 4 = 6, giving (48, 32).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scale9Sprite* sprite = make(big, c.region, c.rotated, c.insets);
        sprite->setContentSize(c.stretchedTo);
        layOut(sprite);

        // The original size is always the region's size, whatever the stretch.
        EXPECT_TRUE(sprite->getOriginalSize().equals(c.region.size));
        EXPECT_TRUE(sprite->getTopLeft()->getTextureRect().equals(c.topLeftCut));
        EXPECT_TRUE(sprite->getCentre()->getTextureRect().equals(c.centreCut));
        EXPECT_EQ(sprite->getTopLeft()->isTextureRectRotated(), c.rotated);
        EXPECT_EQ(sprite->getCentre()->isTextureRectRotated(), c.rotated);
        for (Sprite* corner : {sprite->getTopLeft(), sprite->getTopRight(),
                               sprite->getBottomLeft(), sprite->getBottomRight()})
        {
            EXPECT_TRUE(corner->getContentSize().equals(c.corner));
            EXPECT_EQ(corner->getScaleX(), 1.0f);
            EXPECT_EQ(corner->getScaleY(), 1.0f);
        }
        EXPECT_TRUE(sprite->getTop()->getContentSize().equals(c.topEdge));
        EXPECT_TRUE(sprite->getBottom()->getContentSize().equals(c.topEdge));
        EXPECT_TRUE(sprite->getLeft()->getContentSize().equals(c.leftEdge));
        EXPECT_TRUE(sprite->getRight()->getContentSize().equals(c.leftEdge));
        EXPECT_TRUE(sprite->getCentre()->getContentSize().equals(c.centre));
        EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), c.centreScale.x);
        EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleY(), c.centreScale.y);
        EXPECT_FLOAT_EQ(sprite->getTop()->getScaleX(), c.centreScale.x);
        EXPECT_FLOAT_EQ(sprite->getLeft()->getScaleY(), c.centreScale.y);
        EXPECT_EQ(sprite->getTopRight()->getPosition(), c.topRightAt);
        EXPECT_EQ(sprite->getBottomLeft()->getPosition(), Vec2::ZERO);
        // A zero anchor makes each slice's position its lower-left corner.
        EXPECT_EQ(sprite->getTopRight()->getAnchorPoint(), Vec2::ZERO);
        // Made centre first, then the edges, then the corners; the empty batch comes last.
        const Node* made[] = {sprite->getCentre(),     sprite->getTop(),
                              sprite->getBottom(),     sprite->getLeft(),
                              sprite->getRight(),      sprite->getTopLeft(),
                              sprite->getTopRight(),   sprite->getBottomLeft(),
                              sprite->getBottomRight(), sprite->getImage()};
        // The slices arrive in order: centre, then the edges, then the corners, with the batch
        // image last.
        for (size_t i = 1; i < 10; ++i)
            EXPECT_LT(made[i - 1]->getOrderOfArrival(), made[i]->getOrderOfArrival()) << i;
        // The ten children are the nine slices plus the batch image, which ends up with no
        // children of its own.
        EXPECT_EQ(sprite->getChildrenCount(), 10);
        EXPECT_EQ(sprite->getImage()->getChildrenCount(), 0);
        // Removed, so the next case starts from an empty scene.
        sprite->removeFromParent();
    }
}

TEST_F(Scale9SpriteTest, InsetsAreCapInsetsInOtherWords)
{
    Scale9Sprite* sprite = make(big, Rect(0, 0, 30, 20), false, Rect::ZERO);
    sprite->setContentSize(Size(70, 50));
    sprite->setInsetLeft(5);
    // A left inset of 5 gives cap insets of width 30 − 5 = 25 and the full height of 20.
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(5, 0, 25, 20)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(70, 50))); // kept across the rebuild
    sprite->setInsetRight(4);
    sprite->setInsetTop(3);
    sprite->setInsetBottom(2);
    // The width becomes 30 − 5 − 4 = 21 and the height 20 − 3 − 2 = 15.
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(5, 3, 21, 15)));
    EXPECT_TRUE(sprite->getInternalCapInsets().equals(Rect(5, 3, 21, 15)));
    sprite->setInsetLeft(0);
    sprite->setInsetRight(0);
    sprite->setInsetTop(0);
    sprite->setInsetBottom(0);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect::ZERO));
    // With all insets zero, the cap insets are zero, but the internal ones fall back to thirds: 30
    // / 3 = 10 and 20 / 3.
    EXPECT_TRUE(sprite->getInternalCapInsets().equals(Rect(10, 20 / 3.0f, 10, 20 / 3.0f)));
}

TEST_F(Scale9SpriteTest, ANewFrameUsesTheMiddleThirdsAndForgetsTheInsets)
{
    Scale9Sprite* sprite = make(big, Rect(0, 0, 30, 20), false, Rect::ZERO);
    sprite->setInsetLeft(5);
    sprite->setInsetTop(2);
    // The new 60 × 30 frame resets the insets. Its thirds are 20 × 10, and the top-left cut starts
    // at the frame's origin (30, 30).
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(big, Rect(30, 30, 60, 30)));
    EXPECT_EQ(sprite->getInsetLeft(), 0);
    EXPECT_EQ(sprite->getInsetTop(), 0);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect::ZERO));
    EXPECT_TRUE(sprite->getInternalCapInsets().equals(Rect(20, 10, 20, 10)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(60, 30)));
    EXPECT_TRUE(sprite->getTopLeft()->getTextureRect().equals(Rect(30, 30, 20, 10)));
}

TEST_F(Scale9SpriteTest, TwoResizesBeforeAFrameLayTheSlicesOutOnce)
{
    CountingScale9Sprite* sprite =
        CountingScale9Sprite::create(SpriteFrame::createWithTexture(tiles, Rect(0, 0, 30, 30)));
    layOut(sprite);
    // Resets the counter after the first layout, so only the resizes are counted.
    sprite->layouts = 0;
    Sprite* centre = sprite->getCentre();
    sprite->setContentSize(Size(50, 50));
    sprite->setPreferredSize(Size(80, 60));
    // Neither resize lays the slices out at once.
    EXPECT_EQ(sprite->layouts, 0);
    EXPECT_TRUE(sprite->getPreferredSize().equals(Size(80, 60)));
    step();
    EXPECT_EQ(sprite->layouts, 1);
    EXPECT_EQ(sprite->getCentre(), centre); // resizing makes no sprite
    // The preferred size of 80 × 60 wins: the centre scales by (80 − 20) / 10 = 6.
    EXPECT_FLOAT_EQ(centre->getScaleX(), 6);
    step();
    // A frame with no change since the last layout runs no new layout.
    EXPECT_EQ(sprite->layouts, 1);
}

TEST_F(Scale9SpriteTest, CornersKeepTheirPixelsAndTheNineSlicesAreOneDraw)
{
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(tiles, Rect(0, 0, 30, 30)));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(100, 200));
    sprite->setContentSize(Size(120, 90)); // (100, 200)-(220, 290)
    layOut(sprite);
    // All nine slices are drawn in a single batch.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1);

    struct Probe
    {
        int x, y;
        Rgba colour;
    };
    // Away from the stretched slices' seams, where filtering mixes neighbouring texels.
    const Probe probes[] = {
        {101, 201, kRed},   {108, 208, kRed},   {218, 288, kRed},   {211, 281, kRed},
        {101, 288, kRed},   {218, 201, kRed},   {160, 205, kGreen}, {160, 288, kGreen},
        {101, 245, kGreen}, {218, 245, kGreen}, {120, 220, kBlue},  {160, 245, kBlue},
        {200, 270, kBlue},  {99, 245, kBlack},  {221, 245, kBlack}, {160, 291, kBlack},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(pixelNear(p.x, p.y, p.colour)) << p.x << ", " << p.y;
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachTheSlicesAndSurviveARebuild)
{
    Scale9Sprite* sprite = make(big, Rect(0, 0, 30, 30), false, Rect::ZERO);
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getTopRight()->getDisplayedColor(), Color3B(10, 20, 30));
    EXPECT_EQ(sprite->getCentre()->getDisplayedOpacity(), 128);
    // setCapInsets rebuilds the slices, and the new ones keep the colour and opacity.
    sprite->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_EQ(sprite->getTopRight()->getDisplayedColor(), Color3B(10, 20, 30));
    EXPECT_EQ(sprite->getCentre()->getDisplayedOpacity(), 128);
    sprite->setOpacityModifyRGB(true);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    // Without an image the colour calls do nothing.
    Scale9Sprite* empty = Scale9Sprite::create();
    // Without an image, the colour stays white.
    empty->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(empty->getColor(), Color3B::WHITE);
}

// An empty sprite has no batch: a cap-inset change must answer false, not reach through null.
TEST_F(Scale9SpriteTest, AnEmptySpriteTakesInsetsWithoutACut)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setCapInsets(Rect(1, 1, 2, 2));
    sprite->setInsetLeft(3);
    // A null batch makes the rebuild answer false.
    EXPECT_FALSE(sprite->updateWithBatchNode(nullptr, Rect(0, 0, 4, 4), false, Rect::ZERO));
    EXPECT_EQ(sprite->getCentre(), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    layOut(sprite); // the layout waits for slices
    EXPECT_EQ(sprite->getCentre(), nullptr);

    // A rebuild with a null batch gives the old one up and leaves no slices.
    Scale9Sprite* filled = make(big, Rect(0, 0, 30, 30), false, Rect::ZERO);
    EXPECT_FALSE(filled->updateWithBatchNode(nullptr, Rect::ZERO, false, Rect::ZERO));
    EXPECT_EQ(filled->getImage(), nullptr);
    EXPECT_EQ(filled->getChildrenCount(), 0);
}

// A centre without width divides by zero in the stretch: that axis gets scale 0 instead.
TEST_F(Scale9SpriteTest, ACentreWithoutWidthOrHeightScalesThatAxisToZero)
{
    Scale9Sprite* sprite = make(big, Rect(0, 0, 30, 30), false, Rect(15, 10, 0, 0));
    sprite->setContentSize(Size(80, 60));
    // The insets leave the centre 0 × 0, so both of its scales become 0.
    layOut(sprite);
    EXPECT_EQ(sprite->getCentre()->getScaleX(), 0.0f);
    EXPECT_EQ(sprite->getCentre()->getScaleY(), 0.0f);
    for (Node* slice : sprite->getChildren())
    {
        EXPECT_TRUE(std::isfinite(slice->getPositionX()));
        EXPECT_TRUE(std::isfinite(slice->getPositionY()));
        EXPECT_TRUE(std::isfinite(slice->getScaleX()));
        EXPECT_TRUE(std::isfinite(slice->getScaleY()));
    }
    // The top-right corner sits at the left width plus the scaled centre width, and the bottom
    // height plus the scaled centre height. With the bottom height 30 − 10 = 20, that gives (15 +
    // 0, 20 + 0).
    EXPECT_EQ(sprite->getTopRight()->getPosition(), Vec2(15, 20));
}

TEST_F(Scale9SpriteTest, MissingPicturesAndFramesGiveNullWithOneLogLine)
{
    {
        // The picture's loaders say what failed; the sprite adds nothing.
        e2d_test::LogLines log;
        EXPECT_EQ(Scale9Sprite::create("no-such-picture.png"), nullptr);
        EXPECT_EQ(log.countContaining("Scale9Sprite"), 0);
    }
    {
        e2d_test::LogLines log;
        EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
        // A missing frame name gives null and one line naming the failed allocation.
        EXPECT_THAT(log.lines(), ::testing::ElementsAre(::testing::HasSubstr(
                                     "Could not allocate Scale9Sprite()")));
    }
    {
        e2d_test::LogLines log;
        EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        // Insets reaching outside the region are clamped into it.
        e2d_test::LogLines log;
        // Clamping the insets to the 30 × 20 region: x −4 becomes 0, the width is cut to 30, and
        // the height to 20 − 5 = 15. One line is logged.
        Scale9Sprite* sprite = make(big, Rect(0, 0, 30, 20), false, Rect(-4, 5, 50, 40));
        EXPECT_TRUE(sprite->getInternalCapInsets().equals(Rect(0, 5, 30, 15)));
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

} // namespace
