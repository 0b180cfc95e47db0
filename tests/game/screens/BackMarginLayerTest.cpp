// The side margins at window widths equal to, narrower and wider than the picture column.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Scene.h"
#include "screens/BackMarginLayer.h"
#include "support/game/GameScreenFixture.h"

namespace {

using namespace e2d_test;

struct MarginCase
{
    int frameWidth;
    int frameHeight;
    float designWidth;
    float margin;
    bool decorations;
};

/** Its row in test names and messages. */
void PrintTo(const MarginCase& c, std::ostream* os)
{
    *os << c.frameWidth << "x" << c.frameHeight;
}

class BackMarginLayerTest : public GameScreenFixture, public ::testing::WithParamInterface<MarginCase>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options options = GameScreenFixture::options();
        options.frameWidth = GetParam().frameWidth;
        options.frameHeight = GetParam().frameHeight;
        return options;
    }
};

TEST_P(BackMarginLayerTest, StripsGrowOutwardsAndDecorationsNeedRoom)
{
    const MarginCase c = GetParam();
    ASSERT_NEAR(world().designSize().width, c.designWidth, 0.5f);
    EXPECT_NEAR(BackMarginLayer::marginWidth(), c.margin, 0.5f);
    BackMarginLayer* margins = BackMarginLayer::create();
    ASSERT_NE(margins, nullptr);
    int strips = 0;
    int decorations = 0;
    for (e2d::Node* child : margins->getChildren())
    {
        if (child->getTag() == BackMarginLayer::kTagStrip)
        {
            ++strips;
            // Anchored at the column's edge and growing away from it.
            const bool left = child->getAnchorPoint().x == 1.0f;
            EXPECT_NEAR(child->getPositionX(), left ? c.margin : c.designWidth - c.margin, 0.5f);
        }
        decorations += child->getTag() == BackMarginLayer::kTagDecoration;
    }
    EXPECT_EQ(strips, 2);
    EXPECT_EQ(decorations, c.decorations ? 2 : 0);
}

// 640 × 1136 is the column's own width; 600 × 1136 narrower, and yet the column is seen whole
// (the canvas is never narrower than it); 768 × 1024 wider.
INSTANTIATE_TEST_SUITE_P(Widths, BackMarginLayerTest,
                         ::testing::Values(MarginCase{640, 1136, 320, 0, false},
                                           MarginCase{600, 1136, 320, 0, false},
                                           MarginCase{768, 1024, 426, 53, true}));

class MarginPixelsTest : public GameScreenFixture
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options options = GameScreenFixture::options();
        options.frameWidth = 768;
        options.frameHeight = 1024;
        return options;
    }
};

TEST_F(MarginPixelsTest, OnATabletTheMarginsShowBesideTheColumn)
{
    e2d::Scene* scene = e2d::Scene::create();
    scene->addChild(BackMarginLayer::create());
    world().runScene(scene);
    world().drawFrame();
    const float margin = BackMarginLayer::marginWidth();
    const float width = world().designSize().width;
    // The decorations' middles, the strips' outer parts, and the empty column.
    const GameWorld::Rgba strip = world().pixel(3, 20);
    const GameWorld::Rgba decoration = world().pixel(margin * 0.5f, 284);
    EXPECT_EQ(strip[3], 255);
    EXPECT_NE(strip, decoration) << "the decoration lies over the strip";
    EXPECT_EQ(world().pixel(width - 3, 20), strip);
    EXPECT_EQ(world().pixel(width - margin * 0.5f, 284)[3], 255);
    const GameWorld::Rgba column = world().pixel(width * 0.5f, 284);
    EXPECT_EQ(column[0] + column[1] + column[2], 0) << "nothing in the column";
}

} // namespace
