// The profile pages (three pictures, arrows without wrap, a new screen at page 1) and the help
// screen (its screen ids, a fade that removes it once, a paused director, the picture's size on
// a wider window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "scene/Menu.h"
#include "screens/GameMenuLayer.h"
#include "screens/HelpLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/ScreenMetrics.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;

// Adds nothing to the base fixture; it names the profile tests and is the base of the
// parameterised arrow test.
class ProfileLayerTest : public OptionScreenTest
{
};

TEST_F(ProfileLayerTest, ArrowsTurnThePagesWithoutWrapping)
{
    ProfileLayer* profile = open(ProfileLayer::create());
    ASSERT_NE(profile, nullptr);
    // Opening the profile reports no screen id to the bridge, unlike the help screen.
    EXPECT_TRUE(calls().empty()) << "no screen id on opening";
    struct Row
    {
        const char* press; // "" for the screen as opened
        int page;
        bool left, right;
    };
    // Each row is a press and the state expected after it. Pages run 1 to 3, and a right press on
    // page 3 or a left press on page 1 stays put. The left arrow hides on page 1 and the right
    // arrow on page 3.
    const Row rows[] = {
        {"", 1, false, true}, {"R", 2, true, true},  {"R", 3, true, false}, {"R", 3, true, false},
        {"L", 2, true, true}, {"L", 1, false, true}, {"L", 1, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.press << " to page " << row.page);
        // Cleared for each row so the click count covers only this row's press.
        audio.clear();
        // The first row's press is the empty string, whose first character is the terminator, so
        // neither handler runs.
        if (row.press[0] == 'R')
            profile->nextTouched(nullptr);
        else if (row.press[0] == 'L')
            profile->previousTouched(nullptr);
        step(2); // the picture swaps its frame on the next frame
        // A press clicks even when the page does not change, as with the second R on page 3.
        EXPECT_EQ(clicks(), row.press[0] ? 1 : 0);
        EXPECT_EQ(profile->getPage(), row.page);
        // Nodes 10 and 11 under node 9 are the left and right arrows.
        EXPECT_EQ(find<e2d::Node>("1/9/10")->isVisible(), row.left);
        EXPECT_EQ(find<e2d::Node>("1/9/11")->isVisible(), row.right);
        EXPECT_TRUE(
            shows(find<e2d::Node>("1/8"), "main_profile_" + std::to_string(row.page) + ".png"));
    }
}

struct ArrowFrame
{
    int width, height;
};

/** The profile on a window of the frame size: 320 points wide, or wider than the column. */
class ProfileArrowsTest : public ProfileLayerTest, public ::testing::WithParamInterface<ArrowFrame>
{
protected:
    // The frame is set in the constructor because options() reads it when the world is built
    // during set-up.
    ProfileArrowsTest() { useFrame(GetParam().width, GetParam().height); }
};

TEST_P(ProfileArrowsTest, TheArrowsTouchTheColumnEdgesAndBackClosesWithTheCommonLayout)
{
    ProfileLayer* profile = open(ProfileLayer::create());
    ASSERT_NE(profile, nullptr);
    // Moving to page 2 shows both arrows, so both boxes can be measured.
    profile->nextTouched(nullptr);
    step(2);
    // On a wider window the margins lie over the window's edges: the arrows stay on the column.
    const float margin = (world().designSize().width - 320.0f) * 0.5f;
    // At 640 × 1136 the design width is 320 and the margin is 0; at 768 × 1024 the width is about
    // 426, so each margin is about 53 and the left arrow starts near x 53.
    const e2d::Rect left = find<e2d::Node>("1/9/10")->getBoundingBox();
    const e2d::Rect right = find<e2d::Node>("1/9/11")->getBoundingBox();
    EXPECT_FLOAT_EQ(left.getMinX(), margin);
    EXPECT_FLOAT_EQ(right.getMaxX(), world().designSize().width - margin);
    const e2d::Rect frame = find<e2d::Node>("1/4")->getBoundingBox();
    // The left arrow's centre sits 0.4245283 of frame node 4's height above that frame's bottom
    // edge.
    EXPECT_NEAR(left.getMidY(), frame.getMinY() + 0.4245283f * frame.size.height, 0.01f);
    // The back button (node 12) is centred between the banner's height and the frame's bottom.
    EXPECT_NEAR(find<e2d::Node>("1/9/12")->getPositionY(),
                (frame.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f, 0.01f);

    // A second press reaches page 3 before back closes, so the reopened screen shows that the page
    // is not carried over.
    profile->nextTouched(nullptr);
    tap("1/9/12");
    // Closing reports setScene(0), and the layer is gone after one more frame.
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(0)"});
    step();
    EXPECT_EQ(find<e2d::Node>("1"), nullptr);
    ProfileLayer* again = open(ProfileLayer::create());
    ASSERT_NE(again, nullptr);
    step(2);
    EXPECT_EQ(again->getPage(), 1);
    EXPECT_TRUE(shows(find<e2d::Node>("1/8"), "main_profile_1.png"));
    // setPage changes the page, but the picture still shows page 1 two frames later.
    again->setPage(3);
    step(2);
    EXPECT_TRUE(shows(find<e2d::Node>("1/8"), "main_profile_1.png")) << "the setter draws nothing";
}

INSTANTIATE_TEST_SUITE_P(Frames, ProfileArrowsTest,
                         ::testing::Values(ArrowFrame{640, 1136}, ArrowFrame{768, 1024}),
                         [](const ::testing::TestParamInfo<ArrowFrame>& info) {
                             // Names the instances 640x1136 and 768x1024.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

class HelpLayerTest : public OptionScreenTest
{
protected:
    // Counts every bridge call that starts with setScene, whatever its id.
    int sceneCalls() { return int(callsStartingWith("setScene").size()); }
};

TEST_F(HelpLayerTest, ATapFadesItOutAndItGoesOnceWithItsScreenId)
{
    HelpLayer* help = open(HelpLayer::create());
    ASSERT_NE(help, nullptr);
    // Opening reports setScene(3); the id used on closing defaults to 0.
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(3)"});
    EXPECT_EQ(help->getSceneIdOnClose(), 0);
    EXPECT_EQ(help->getPages().size(), 1);
    // Cleared so that only the closing calls are compared below.
    bridge.bridge().clearCalls();
    tap("1/2");
    EXPECT_EQ(clicks(), 1);
    advance(0.1f);
    // The second tap comes 0.1 s into the 0.2 s fade. It clicks again but reports nothing and does
    // not yet remove the layer.
    tap("1/2"); // a second tap during the fade starts further fades
    EXPECT_EQ(clicks(), 2);
    EXPECT_NE(find<HelpLayer>("1"), nullptr);
    EXPECT_TRUE(calls().empty());
    advance(0.15f);
    // At 0.25 s after the first tap, past its 0.2 s fade, the layer is gone and setScene(0) has
    // been reported once.
    EXPECT_EQ(find<HelpLayer>("1"), nullptr) << "gone at the end of the first 0.2 s fade";
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(0)"});
    // Half a second more lets the later fades end; the count stays at one.
    advance(0.5f);
    EXPECT_EQ(sceneCalls(), 1);
}

TEST_F(HelpLayerTest, APausedDirectorRemovesItAtOnceWithTheInGameMenuLayout)
{
    HelpLayer* help = open(HelpLayer::create());
    ASSERT_NE(help, nullptr);
    bridge.bridge().clearCalls();
    // With the director paused the close does not wait for a fade: the layer goes at once and
    // reports 4, the in-game menu's id, although the screen was opened alone.
    e2d::Director::getInstance()->pause();
    help->closeTouched(nullptr);
    EXPECT_EQ(find<HelpLayer>("1"), nullptr);
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(4)"});
    // Resumed and advanced so that any fade left running would show up as a second report.
    e2d::Director::getInstance()->resume();
    advance(0.5f);
    EXPECT_EQ(sceneCalls(), 1);
}

TEST_F(HelpLayerTest, FromTheInGameMenuItReportsTheMenusLayout)
{
    GameMenuLayer* menu = open(GameMenuLayer::create(nullptr));
    ASSERT_NE(menu, nullptr);
    bridge.bridge().clearCalls();
    menu->helpTouched(nullptr);
    // The menu adds the help screen under its own tag 24 and sets the screen's closing id to 4.
    auto* help = find<HelpLayer>("1/24");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getSceneIdOnClose(), 4);
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(3)"});
    tap("1/24/2");
    // 0.25 s covers the 0.2 s fade, after which both ids have been reported in order.
    advance(0.25f);
    EXPECT_EQ(find<HelpLayer>("1/24"), nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"setScene(3)", "setScene(4)"}));
}

/** The help picture's own width in points, as the pack made it. */
float pictureWidth(HelpLayer* help)
{
    // Returns 0 when the screen has no picture child; the tests assert a positive width before
    // comparing.
    e2d::Node* picture = help->getChildByTag(HelpLayer::kTagPicture);
    return picture ? picture->getContentSize().width : 0.0f;
}

/** The help picture's drawn width: the columns of a row that change when it is shown. */
float pictureExtent(GameWorld& world, HelpLayer* help)
{
    // Measures one row of pixels 100 points above the window's middle. The frame is drawn once
    // with the picture hidden and once with it shown, and the width runs from the first to the
    // last column that changed. Columns 10 to 309 changing give 300, and no change gives 0.
    e2d::Node* picture = help->getChildByTag(HelpLayer::kTagPicture);
    const e2d::Size window = world.designSize();
    const float y = window.height * 0.5f + 100.0f;
    std::vector<GameWorld::Rgba> without;
    picture->setVisible(false);
    world.drawFrame();
    for (int x = 0; x < int(window.width); ++x)
        without.push_back(world.pixel(x + 0.5f, y));
    picture->setVisible(true);
    world.drawFrame();
    int first = -1;
    int last = -1;
    for (int x = 0; x < int(window.width); ++x)
    {
        if (world.pixel(x + 0.5f, y) != without[x])
        {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? 0.0f : float(last - first + 1);
}

TEST_F(HelpLayerTest, OnAWindowOfTheDesignWidthThePictureKeepsItsSize)
{
    HelpLayer* help = open(HelpLayer::create());
    ASSERT_NE(help, nullptr);
    EXPECT_FLOAT_EQ(world().designSize().width, 320.0f);
    ASSERT_GT(pictureWidth(help), 0.0f);
    // On a 320-point window the picture is drawn at its own width, within one column.
    EXPECT_NEAR(pictureExtent(world(), help), pictureWidth(help), 1.0f);
}

class WideHelpLayerTest : public HelpLayerTest
{
protected:
    /** A 768 × 1024 frame: a visible width of about 426. */
    WideHelpLayerTest() { useFrame(768, 1024); }
};

TEST_F(WideHelpLayerTest, OnAWiderWindowThePictureIsDrawnSmaller)
{
    HelpLayer* help = open(HelpLayer::create());
    ASSERT_NE(help, nullptr);
    const float visible = world().designSize().width;
    ASSERT_NEAR(visible, 426.0f, 1.0f);
    ASSERT_GT(pictureWidth(help), 0.0f);
    // The picture is shrunk by 320 over the visible width: a 300-point picture on a 426-point
    // window spans about 225 columns.
    EXPECT_NEAR(pictureExtent(world(), help), pictureWidth(help) * 320.0f / visible, 2.0f);
    // The backdrop is scaled by both factors of the window against 320 × 480: it covers it.
    e2d::Node* backdrop = find<e2d::Node>("1/2")->getChildren().at(0);
    // Each axis has its own factor, about 1.33 across and height / 480 down, so the box covers the
    // whole window to within half a point.
    EXPECT_NEAR(backdrop->getScaleX(), visible / 320.0f, 1e-4f);
    EXPECT_NEAR(backdrop->getScaleY(), world().designSize().height / 480.0f, 1e-4f);
    const e2d::Rect box = backdrop->getBoundingBox();
    EXPECT_GE(box.size.width, visible - 0.5f);
    EXPECT_GE(box.size.height, world().designSize().height - 0.5f);
}

} // namespace
