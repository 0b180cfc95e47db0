// The input layer of the play: the gate of the first touch, the screen halves, its listener
// switched on and off, and two fingers in all-touches mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "director/Director.h"
#include "game/screens/ScreenTestSupport.h"
#include "story/InputLayer.h"
#include "story/TouchDelegate.h"
#include "PlayTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

/** Every call of the input layer as a line: "began 100,300", "changed 2", ... */
class TouchLog : public TouchDelegate
{
public:
    // Each delegate call becomes one text line in calls, in call order. Tests compare the whole
    // sequence, so a missing, extra or reordered call fails.
    void touchAreaUpdated(int area) override { calls.push_back("updated " + std::to_string(area)); }
    void touchAreaChanged(int area) override { calls.push_back("changed " + std::to_string(area)); }
    void touchMovedBy(const e2d::Vec2& d) override { calls.push_back("by " + text(d)); }
    void touchBegan(const e2d::Vec2& p) override { calls.push_back("began " + text(p)); }
    void touchMoved(const e2d::Vec2& p) override { calls.push_back("moved " + text(p)); }
    void touchEnded(const e2d::Vec2& p) override { calls.push_back("ended " + text(p)); }
    // In all-touches mode only the size of each touch batch is kept, not the touches.
    void touchesBegan(const std::vector<e2d::Touch*>& t, e2d::Event*) override
    {
        calls.push_back("touchesBegan " + std::to_string(t.size()));
    }
    void touchesEnded(const std::vector<e2d::Touch*>& t, e2d::Event*) override
    {
        calls.push_back("touchesEnded " + std::to_string(t.size()));
    }

    std::vector<std::string> calls;

private:
    /** Whole points: the view's conversion to design points is not exact to the last bit. */
    static std::string text(const e2d::Vec2& v)
    {
        // lround rounds to the nearest whole point, so a converted 159.9998 logs as 160.
        return std::to_string(std::lround(v.x)) + "," + std::to_string(std::lround(v.y));
    }
};

class InputLayerTest : public PlayFixture
{
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        // A fatal failure in the base setup leaves no game to play, so the rest is skipped.
        if (HasFatalFailure())
            return;
        atActStart(1);
        play();
        // The message window takes its own touches: the input layer alone is looked at.
        gameLayer()->removeChildByTag(GameLayer::kTagConversation);
        input = gameLayer()->getInputLayer();
        ASSERT_NE(input, nullptr);
        // The layer keeps only a pointer to log, which lives as long as the fixture.
        input->setDelegate(&log);
    }

    void TearDown() override
    {
        // The pointer is cleared before the base fixture tears the game down, so no touch during
        // teardown reaches a log being destroyed.
        if (input)
            input->setDelegate(nullptr);
        PlayFixture::TearDown();
    }

    InputLayer* input = nullptr;
    TouchLog log;
};

TEST_F(InputLayerTest, TheFirstFinishedTouchOnlyOpensTheGate)
{
    ASSERT_FALSE(input->isFirstTouchSeen());
    // The first finished touch reports nothing and only sets the first-touch flag.
    world().tapAt(100, 300);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(input->isFirstTouchSeen());
    world().tapAt(100, 300);
    // From the second touch on, a tap at x 100 gives area 2 while down and area 1 once lifted.
    // Each area is reported as "updated" followed by "changed".
    EXPECT_THAT(log.calls, ElementsAre("began 100,300", "updated 2", "changed 2", "ended 100,300",
                                       "updated 1", "changed 1"));
}

TEST_F(InputLayerTest, HalfTheWindowWidthIsTheLeftHalf)
{
    // This tap opens the gate, and the log is then cleared, so only the touch below is checked.
    world().tapAt(10, 300);
    log.calls.clear();
    // x = 160 is the middle of the 320-point window exactly.
    world().down(160, 300);
    world().move(161, 300);
    world().move(170, 300);
    world().up(170, 300);
    // Down at x 160 still counts as area 2, and x 161 is area 4. "updated" comes on every step,
    // but "changed" only when the area differs. The first move is logged "by 0,0" and the second
    // "by 9,0", the 170 − 161 between the two moves.
    EXPECT_THAT(log.calls,
                ElementsAre("began 160,300", "updated 2", "changed 2", "moved 161,300",
                            "updated 4", "changed 4", "by 0,0", "moved 170,300", "updated 4",
                            "by 9,0", "ended 170,300", "updated 1", "changed 1"));
}

TEST_F(InputLayerTest, NothingPassesOnceThePlayHasEnded)
{
    world().tapAt(10, 300);
    // Once the scene is marked ended, even an open gate lets no call through.
    scene()->setEnded(true);
    log.calls.clear();
    world().tapAt(100, 300);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(InputLayerTest, SwitchingInputOnOrOffTwiceLeavesOneListenerOrNone)
{
    e2d::EventDispatcher* dispatcher = world().director()->getEventDispatcher();
    input->setInputEnabled(true);
    input->setInputEnabled(true);
    // Turning input on twice registers only one listener for the layer, and turning it off twice
    // leaves none.
    EXPECT_EQ(DispatcherPeek::listenersOf(dispatcher, input), 1u);
    input->setInputEnabled(false);
    input->setInputEnabled(false);
    EXPECT_EQ(DispatcherPeek::listenersOf(dispatcher, input), 0u);
    world().tapAt(100, 300);
    // With no listener the tap never reaches the layer, so even the first-touch flag stays unset.
    EXPECT_FALSE(input->isFirstTouchSeen()) << "no touch arrives at all";
    input->setInputEnabled(true);
    EXPECT_EQ(DispatcherPeek::listenersOf(dispatcher, input), 1u);
}

TEST_F(InputLayerTest, InAllTouchesModeTheOlderFingerBecomesTheCurrentTouchAgain)
{
    input->setTouchMode(e2d::Layer::TOUCH_MODE_ALL_AT_ONCE);
    world().tapAt(10, 300);
    log.calls.clear();
    // Fingers 1 and 2 go down in separate events, so each batch holds one touch.
    world().down(50, 300, 1);
    world().down(250, 300, 2);
    int markers = 0;
    for (e2d::Node* child : input->getChildren())
        markers += dynamic_cast<TouchPoint*>(child) != nullptr;
    // Each finger that is down has its own TouchPoint marker among the layer's children.
    EXPECT_EQ(markers, 2);
    world().up(250, 300, 2);
    world().up(50, 300, 1);
    // The newer finger, at 250, takes over as the current touch in area 4. When it lifts, finger 1
    // is begun again at 50,300 and area 2, and it is ended only when it lifts itself.
    EXPECT_THAT(log.calls, ElementsAre("touchesBegan 1", "began 50,300", "updated 2", "changed 2",
                                       "touchesBegan 1", "began 250,300", "updated 4", "changed 4",
                                       "touchesEnded 1", "began 50,300", "updated 2", "changed 2",
                                       "touchesEnded 1", "ended 50,300", "updated 1", "changed 1"));
    for (e2d::Node* child : input->getChildren())
        EXPECT_EQ(dynamic_cast<TouchPoint*>(child), nullptr) << "every marker went";
}

TEST_F(InputLayerTest, MarkersTakeTheColourOfTheirTouch)
{
    // The colour is chosen by touch index: 0 yellow, 1 blue, 4 magenta.
    EXPECT_EQ(InputLayer::markerColour(0), e2d::Color3B(255, 255, 0));
    EXPECT_EQ(InputLayer::markerColour(1), e2d::Color3B(0, 0, 255));
    EXPECT_EQ(InputLayer::markerColour(4), e2d::Color3B(255, 0, 255));
}

} // namespace
