// The hearts panel: its two labels against the timer, the time frame, one item screen, the
// slide with the message window, and owners with and without a delegate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene/Menu.h"
#include "scene/Scene.h"
#include "screens/EnergyDelegate.h"
#include "screens/EnergyLayer.h"
#include "story/TimersManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;

// Counts each energyItemClosed call, so a test can check that closing the item screen reached the
// owner exactly once, or not at all.
class Owner : public EnergyDelegate
{
public:
    void energyItemClosed() override { ++closed; }
    int closed = 0;
};

class EnergyLayerTest : public GameScreenFixture
{
protected:
    // Adds the panel under tag 6 at z-order 6, so tap paths such as "6/3/4" start from it. One
    // step after running the scene fills the labels before the panel is returned.
    EnergyLayer* showPanel(EnergyDelegate* delegate)
    {
        e2d::Scene* scene = e2d::Scene::create();
        EnergyLayer* panel = EnergyLayer::create(delegate);
        scene->addChild(panel, 6, 6);
        world().runScene(scene);
        step();
        return panel;
    }

    // A missing label yields "(none)", so the comparison fails with a readable value instead of
    // dereferencing null.
    static std::string text(e2d::Label* label) { return label ? label->getString() : "(none)"; }
    TimersManager* timers() const { return TimersManager::getInstance(); }

    ScreenDoubles doubles;
    Owner owner;
};

// At full hearts the countdown reads zero. Adding five slots shows "10/5": the count is not capped
// at the maximum, and above full no countdown runs.
TEST_F(EnergyLayerTest, TheLabelsFollowTheHeartsUncapped)
{
    EnergyLayer* panel = showPanel(&owner);
    EXPECT_EQ(text(panel->getCountLabel()), "5/5");
    EXPECT_EQ(text(panel->getTimeLabel()), "00:00:00");
    timers()->addSlots(TimersManager::kHearts, 5);
    step();
    EXPECT_EQ(text(panel->getCountLabel()), "10/5");
    EXPECT_EQ(text(panel->getTimeLabel()), "00:00:00");
}

// Using one heart starts a one-hour refill. One second in, the label reads 00:59:59. At 3600 s the
// count is still 4/5, and only one second later it reaches 5/5. The formatTime case splits 36061 s
// into 10 h, 1 min and 1 s.
TEST_F(EnergyLayerTest, TheCountdownRunsAndTheHeartArrivesInItsFrame)
{
    ASSERT_TRUE(timers()->useSlot(TimersManager::kHearts));
    EnergyLayer* panel = showPanel(&owner);
    EXPECT_EQ(text(panel->getCountLabel()), "4/5");
    EXPECT_EQ(text(panel->getTimeLabel()), "01:00:00");
    wallClock.advance(1);
    step();
    EXPECT_EQ(text(panel->getTimeLabel()), "00:59:59");
    wallClock.advance(3599);
    step();
    EXPECT_EQ(text(panel->getCountLabel()), "4/5") << "a heart comes after its hour, not at it";
    wallClock.advance(1);
    step();
    EXPECT_EQ(text(panel->getCountLabel()), "5/5");
    EXPECT_EQ(text(panel->getTimeLabel()), "00:00:00");
    EXPECT_EQ(EnergyLayer::formatTime(36000 + 61), "10:01:01");
}

// Each tap on the hearts button (6/3/4) flips the time frame's visibility and plays the enter
// effect, so two taps leave it hidden with two effects played.
TEST_F(EnergyLayerTest, TheHeartsButtonShowsAndHidesTheTimeFrame)
{
    EnergyLayer* panel = showPanel(&owner);
    e2d::Node* frame = panel->getChildByTag(EnergyLayer::kTagTimeFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisible());
    tap("6/3/4");
    EXPECT_TRUE(frame->isVisible());
    tap("6/3/4");
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 2);
}

// A tap and then a direct call to itemButtonTouched give two clicks and two setScene(0) reports,
// but the screen double counts only one opening. No store layer appears.
TEST_F(EnergyLayerTest, TheItemButtonOpensOneItemScreen)
{
    EnergyLayer* panel = showPanel(&owner);
    bridge.bridge().clearCalls();
    tap("6/3/5");
    ASSERT_NE(panel->getItemLayer(), nullptr);
    panel->itemButtonTouched(nullptr);
    EXPECT_EQ(doubles.count("item screen"), 1);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 2);
    EXPECT_THAT(bridge.bridge().getCalls(), ::testing::ElementsAre("setScene(0)", "setScene(0)"));
    EXPECT_EQ(panel->getStoreLayer(), nullptr);

    // Closing it tells the panel's owner.
    dynamic_cast<DoubleScreen*>(panel->getItemLayer())->close();
    EXPECT_EQ(owner.closed, 1);
    EXPECT_EQ(panel->getItemLayer(), nullptr);
}

// With a null delegate, closing still clears the panel's item layer pointer, and the unrelated
// owner's count stays at zero.
TEST_F(EnergyLayerTest, WithoutAnOwnerClosingTheItemScreenTellsNobody)
{
    EnergyLayer* panel = showPanel(nullptr);
    panel->itemButtonTouched(nullptr);
    dynamic_cast<DoubleScreen*>(panel->getItemLayer())->close();
    EXPECT_EQ(panel->getItemLayer(), nullptr);
    EXPECT_EQ(owner.closed, 0);
}

// setVisibleLayer disables the menu for the length of the slide. It is still off at 0.45 s and
// back on by 0.55 s, with the panel raised by 0.2 of its bounding box height. Sliding back in
// re-enables the menu two steps later, with the panel at the origin.
TEST_F(EnergyLayerTest, TheSlideKeepsTheButtonsOffUntilItHasRun)
{
    EnergyLayer* panel = showPanel(&owner);
    auto* menu = dynamic_cast<e2d::Menu*>(panel->getChildByTag(EnergyLayer::kTagMenu));
    ASSERT_NE(menu, nullptr);
    panel->setVisibleLayer(false);
    EXPECT_FALSE(menu->isEnabled());
    advance(0.45f);
    EXPECT_FALSE(menu->isEnabled());
    advance(0.1f);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_NEAR(panel->getPositionY(), 0.2f * panel->getBoundingBox().size.height, 0.01f);

    panel->setVisibleLayer(true);
    EXPECT_FALSE(menu->isEnabled());
    step(2);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(panel->getPosition(), e2d::Vec2::ZERO);
}

} // namespace
