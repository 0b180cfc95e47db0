// The message window in play: taps, the arrow, auto and skip, the swipe that hides it, pause and
// resume, the four buttons, and owners that free the window from inside its own handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/time/Scheduler.h"
#include "scene/MenuItemToggle.h"
#include "story/SaveDataManager.h"
#include "support/TrackedRef.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The window spans x 10..310, y 93..213; its arrow is centred at (280, 110); the row's
// buttons at y 65: log 70, auto 130, skip 190, menu 250.
constexpr float kOnWindowX = 160, kOnWindowY = 150;
// The arrow's centre in screen points, inside the window's lower right corner.
constexpr float kArrowX = 280, kArrowY = 110;
// The button row's y and each button's x, 60 points apart.
constexpr float kRowY = 65, kLogX = 70, kAutoX = 130, kSkipX = 190, kMenuX = 250;
/** Below the window and the row, inside the window's width, in the lower half. */
constexpr float kBelowX = 160, kBelowY = 30;
// The window's y once slid away: -0.4 × 568 = -227.2, with 568 the screen height.
constexpr float kSlidDown = -0.4f * 568;

class ConversationInteractionTest : public StoryScreenFixture
{
protected:
    // Null before play has set an owner.
    ConversationLayer* window() const { return owner ? owner->getConversationLayer() : nullptr; }
    // Null without a window, or when the message label is not a LabelRPG; callers that read it at
    // once assume both.
    LabelRPG* label() const
    {
        ConversationLayer* w = window();
        return w ? dynamic_cast<LabelRPG*>(w->getMessageLabel()) : nullptr;
    }
    bool arrowShown() const
    {
        ConversationLayer* w = window();
        e2d::Node* next = w ? w->getChildByTag(ConversationLayer::kTagNext) : nullptr;
        return next && next->isVisible();
    }
    // No null checks: it assumes the window and its button row exist.
    e2d::MenuItemToggle* toggle(int tag) const
    {
        e2d::Node* row = window()->getChildByTag(ConversationLayer::kTagButtons);
        return dynamic_cast<e2d::MenuItemToggle*>(row->getChildByTag(tag));
    }
    e2d::Menu* row() const
    {
        return dynamic_cast<e2d::Menu*>(window()->getChildByTag(ConversationLayer::kTagButtons));
    }

    /** Plays the lines and lets the first window enter. */
    void play(std::vector<TestLine> lines)
    {
        // The single step lets the first window enter before any touch is sent.
        owner = playLines(std::move(lines));
        step();
    }

    // Moves downwards in two halves, so the window sees a move between down and up; the default 25
    // points is enough to hide an idle window.
    void swipeDown(float fromY = kOnWindowY, float distance = 25)
    {
        down(kOnWindowX, fromY);
        move(kOnWindowX, fromY - distance / 2);
        move(kOnWindowX, fromY - distance);
        up(kOnWindowX, fromY - distance);
    }

    bool paused(e2d::Node* node) const
    {
        // Asks the director's scheduler, which is where pauseConversation stops the window and
        // label.
        return director()->getScheduler()->isTargetPaused(node);
    }

    TestGameLayer* owner = nullptr;
    /** Markers freed with the windows they were attached to (outlives every window). */
    std::vector<std::string> freed;
};

// The first line is still typing, so the first tap only completes it and the second advances; step
// lets the next window come in.
TEST_F(ConversationInteractionTest, ATapCompletesTheTypingTheNextAdvancesAndTheArrowDoesToo)
{
    play({{"一二三四五六", "Horus", 0}, {"七八", "", -1}, {"九", "", -1}});
    tap(kOnWindowX, kOnWindowY);
    EXPECT_EQ(label()->getString(), "一二三四五六");
    EXPECT_TRUE(label()->isFinished());
    EXPECT_THAT(owner->log, IsEmpty()) << "the first tap only completes the line";
    tap(kOnWindowX, kOnWindowY);
    EXPECT_THAT(owner->log, ElementsAre("next 0: 一二三四五六"));
    step();

    // A line that finished typing by itself advances at the first tap.
    ASSERT_GT(stepUntil([&] { return arrowShown(); }), 0);
    tap(kOnWindowX, kOnWindowY);
    EXPECT_THAT(owner->log, ElementsAre("next 0: 一二三四五六", "next 1: 七八"));
    step();

    ASSERT_GT(stepUntil([&] { return arrowShown(); }), 0);
    tap(kArrowX, kArrowY);
    // The third line is the last, so the arrow's single advance also logs "end".
    EXPECT_THAT(owner->log, ElementsAre("next 0: 一二三四五六", "next 1: 七八", "next 2: 九", "end"))
        << "the arrow advances once, like a tap";
}

TEST_F(ConversationInteractionTest, TapsOnTheWindowStopThereOthersGoOnBehindIt)
{
    std::vector<std::string> behind;
    // The probe at z 0 lies behind the window and records every touch that reaches it.
    scene->addChild(TouchProbe::create("behind", &behind), 0);
    play({{"一二三四五六七八九十", "", -1}});
    tap(kOnWindowX, kOnWindowY);
    EXPECT_TRUE(behind.empty()) << "the catcher takes the taps on the window";
    EXPECT_TRUE(label()->isFinished()) << "after its listener has read them";
    // A tap above the window and one below it both get through; only the tap on the window is
    // swallowed.
    tap(160, 400);
    tap(kBelowX, kBelowY);
    EXPECT_THAT(behind, ElementsAre("behind began", "behind began"))
        << "the window's listener reads a tap below it without swallowing it";
}

TEST_F(ConversationInteractionTest, AutoShowsTheArrowOneIntervalAfterTheLastCharacterAndAdvances15sLater)
{
    SaveDataManager::setSettingTextAuto(1);
    play({{"一二", "", -1}, {"三", "", -1}});
    int frame = 0, lastCharacter = -1, finished = -1, arrow = -1, advanced = -1;
    // Counts frames at 60 a second, capped at 400, and stops at the first advance.
    for (; frame < 400 && advanced < 0; ++frame)
    {
        step();
        // Run index 6 is taken as the moment the last character of the two-character line is
        // typed.
        if (lastCharacter < 0 && label()->getRunIndex() == 6)
            lastCharacter = frame;
        // label() is null-checked because after an advance the window may already be gone.
        if (finished < 0 && label() && label()->isFinished())
            finished = frame;
        if (arrow < 0 && arrowShown())
            arrow = frame;
        if (!owner->log.empty())
            advanced = frame;
    }
    ASSERT_GE(advanced, 0);
    // One interval of 0.1 s is 6 frames (float sums may need a 7th).
    EXPECT_GE(finished - lastCharacter, 6);
    EXPECT_LE(finished - lastCharacter, 7);
    EXPECT_LE(arrow - finished, 1) << "the first update after the finish";
    // 1.5 s at 60 frames a second is 90 frames, give or take one.
    EXPECT_NEAR(advanced - arrow, 90, 1) << "1.5 s after the arrow";
    EXPECT_THAT(owner->log, ElementsAre("next 0: 一二"));
}

TEST_F(ConversationInteractionTest, AutoOffBeforeTheAdvanceKeepsTheLineAndOnAgainAdvances15sLater)
{
    SaveDataManager::setSettingTextAuto(1);
    play({{"一", "", -1}, {"二", "", -1}});
    ASSERT_GT(stepUntil([&] { return arrowShown(); }), 0);
    // Half of the 1.5 s wait is used before auto is turned off, so any leftover wait would show.
    stepSeconds(0.5f);
    tap(kAutoX, kRowY);
    EXPECT_EQ(toggle(ConversationLayer::kTagAutoButton)->getSelectedIndex(), 0u);
    EXPECT_EQ(SaveDataManager::getSettingTextAuto(), 0);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    stepSeconds(3.0f);
    // Turning auto off drops the pending advance: nothing happens in 3 s.
    EXPECT_THAT(owner->log, IsEmpty());

    tap(kAutoX, kRowY);
    EXPECT_EQ(SaveDataManager::getSettingTextAuto(), 1);
    const int frames = stepUntil([&] { return !owner->log.empty(); });
    // A fresh full wait, not the leftover 1 s: one frame for the update to see the finished line,
    // then 90 frames.
    EXPECT_NEAR(frames, 91, 1) << "the update sees the finished line, then 1.5 s";
}

TEST_F(ConversationInteractionTest, SkipCompletesEachLineAtOnceAndAdvancesWithoutATap)
{
    SaveDataManager::setSettingTextSkip(1);
    play({{"第一行很长很长很长", "", -1}, {"第二行", "Horus", 0}, {"第三行", "", -1}});
    std::vector<std::string> completeAtFirstUpdate;
    const int frames = stepUntil([&] {
        if (label() && label()->isFinished())
            completeAtFirstUpdate.push_back(label()->getString());
        // Three lines give three "next" entries plus "end", four in all.
        return owner->log.size() == 4;
    });
    EXPECT_GT(frames, 0);
    // Skip types at once and advances by itself, so the whole run fits in a few frames.
    EXPECT_LE(frames, 12) << "a few frames a line, no tap";
    EXPECT_THAT(owner->log, ElementsAre("next 0: 第一行很长很长很长", "next 1: 第二行",
                                        "next 2: 第三行", "end"));
}

TEST_F(ConversationInteractionTest, SkipOnSwitchesAutoOffAndSkipOffGivesItBack)
{
    SaveDataManager::setSettingTextAuto(1);
    play({{"一二三四五六七八九十", "", -1}, {"二", "", -1}});
    // Turning skip on while auto is stored as on sets auto to 0, deselects its toggle, and
    // disables and greys it.
    tap(kSkipX, kRowY);
    e2d::MenuItemToggle* autoToggle = toggle(ConversationLayer::kTagAutoButton);
    EXPECT_EQ(SaveDataManager::getSettingTextSkip(), 1);
    EXPECT_EQ(SaveDataManager::getSettingTextAuto(), 0);
    EXPECT_EQ(autoToggle->getSelectedIndex(), 0u);
    EXPECT_FALSE(autoToggle->isEnabled());
    EXPECT_EQ(autoToggle->getColor(), e2d::Color3B::GRAY);

    // The skip runs on its own: turned off in the frame it would advance, nothing advances.
    step();
    EXPECT_TRUE(label()->isFinished()) << "the update finished the text";
    step();
    ASSERT_TRUE(arrowShown());
    // Turning skip off in the frame the arrow appears cancels the advance skip was about to make.
    tap(kSkipX, kRowY);
    EXPECT_EQ(SaveDataManager::getSettingTextSkip(), 0);
    EXPECT_TRUE(autoToggle->isEnabled());
    EXPECT_EQ(autoToggle->getColor(), e2d::Color3B::WHITE);
    stepSeconds(2.0f);
    // Switching skip off gives auto back its enabled look but not its stored value, so nothing
    // advances in 2 s.
    EXPECT_THAT(owner->log, IsEmpty()) << "the pending advance went with skip";
}

// Re-exposes protected helpers as public so the lambdas in GestureCase, which are not members, can
// call them through the fixture.
class ConversationGestureTest : public ConversationInteractionTest
{
public:
    using ConversationInteractionTest::down;
    using ConversationInteractionTest::move;
    using ConversationInteractionTest::stepSeconds;
    using ConversationInteractionTest::swipeDown;
    using ConversationInteractionTest::tap;
    using ConversationInteractionTest::up;
    using ConversationInteractionTest::window;
};

// One gesture row: its label, the auto setting to play with, the gesture, whether the window
// should then be visible, and whether typing should be done.
struct GestureCase
{
    const char* name;
    bool autoOn;
    std::function<void(ConversationGestureTest&)> gesture;
    bool visibleAfter;
    bool typingDone;
};

TEST_F(ConversationGestureTest, SwipesAndTaps)
{
    using T = ConversationGestureTest;
    // Speed 0 types 10 characters at 0.5 s each, so the line is still typing after every gesture;
    // no row expects it done.
    const std::vector<GestureCase> cases = {
        {"25 points down hides", false, [](T& t) { t.swipeDown(); }, false, false},
        {"not with auto", true, [](T& t) { t.swipeDown(); }, true, false},
        {"15 sideways ending on the window", false,
         [](T& t) {
             // A 15-point sideways drag that ends on the window neither hides the window nor
             // completes the text.
             t.down(150, kOnWindowY);
             t.move(165, kOnWindowY);
             t.up(165, kOnWindowY);
         },
         true, false},
        {"a tap below a visible window", false, [](T& t) { t.tap(kBelowX, kBelowY); }, true,
         false},
        {"a tap below a hidden window shows it", false,
         [](T& t) {
             t.swipeDown();
             // 0.6 s is longer than the slide, which ends within 0.55 s, so the window is fully
             // hidden before the tap.
             t.stepSeconds(0.6f);
             t.tap(kBelowX, kBelowY);
         },
         true, false},
        {"a tap where a hidden window was shows it without completing", false,
         [](T& t) {
             t.swipeDown();
             t.stepSeconds(0.6f);
             t.tap(kOnWindowX, kOnWindowY);
         },
         true, false},
        {"a tap while sliding is ignored", false,
         [](T& t) {
             t.swipeDown();
             t.stepSeconds(0.1f);
             // At 0.1 s the slide is still running, and a tap then is dropped: the window stays
             // hidden.
             ASSERT_TRUE(t.window()->isSliding());
             t.tap(kOnWindowX, kOnWindowY);
         },
         false, false},
    };
    for (const GestureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Settings are reset each pass because earlier rows may change them.
        SaveDataManager::setSettingTextAuto(c.autoOn ? 1 : 0);
        SaveDataManager::setSettingTextSpeed(0); // half a second a character: still typing
        play({{"一二三四五六七八九十", "", -1}, {"二", "", -1}});
        c.gesture(*this);
        stepSeconds(0.6f);
        ConversationLayer* w = window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isWindowVisible(), c.visibleAfter);
        // A visible window sits at y 0 and a hidden one at kSlidDown.
        EXPECT_FLOAT_EQ(w->getPositionY(), c.visibleAfter ? 0.0f : kSlidDown);
        EXPECT_EQ(label()->isFinished(), c.typingDone);
        EXPECT_THAT(owner->log, IsEmpty());
        // The owner is removed and a frame stepped so the removal takes effect before the next row
        // plays.
        owner->removeFromParent();
        step();
    }
}

TEST_F(ConversationInteractionTest, TheSlideDisablesTheButtonsAndTakesTheHeartsPanelAlong)
{
    play({{"一二三", "", -1}});
    // With energyLayer set, the test owner records each hide or show as an entry in energySlides.
    owner->energyLayer = true;
    swipeDown();
    EXPECT_TRUE(window()->isSliding());
    EXPECT_FALSE(row()->isEnabled());
    stepSeconds(0.25f);
    EXPECT_FALSE(row()->isEnabled());
    // At 0.25 s the window is still above 0, because the easing first moves it up before sliding
    // down.
    EXPECT_GT(window()->getPositionY(), 0.0f) << "the ease swings back first";
    stepSeconds(0.3f);
    EXPECT_FALSE(window()->isSliding());
    EXPECT_TRUE(row()->isEnabled());
    EXPECT_FLOAT_EQ(window()->getPositionY(), kSlidDown);
    EXPECT_THAT(owner->energySlides, ElementsAre(false));

    // A tap below the hidden window brings it back in a single frame and records true.
    tap(kBelowX, kBelowY);
    EXPECT_TRUE(window()->isSliding());
    step();
    EXPECT_FLOAT_EQ(window()->getPositionY(), 0.0f) << "back at once";
    EXPECT_FALSE(window()->isSliding());
    EXPECT_THAT(owner->energySlides, ElementsAre(false, true));
}

TEST_F(ConversationInteractionTest, AWindowOutsideTheGameLayerMovesThePanelOfTheRunningGameScene)
{
    TestGameScene* game = runGameScene();
    // This window is added straight to the game scene rather than through its game layer, and the
    // hearts panel of the running scene's game layer still follows it.
    ConversationLayer* lone = ConversationLayer::create([] {}, [] {}, "一", "", -1, 0.0f);
    game->addChild(lone, 5);
    step();
    lone->setVisibleMessageWindow(false);
    lone->setVisibleMessageWindow(true);
    EXPECT_THAT(game->gameLayer()->energySlides, ElementsAre(false, true));
}

TEST_F(ConversationInteractionTest, PauseHoldsTheTextAndAPendingAdvance)
{
    play({{"一二三四五六七八九十", "", -1}, {"二", "", -1}});
    // After 0.25 s only part of the ten characters is typed, so pausing holds a partial string.
    stepSeconds(0.25f);
    const std::string typed = label()->getString();
    window()->pauseConversation();
    stepSeconds(3.0f);
    EXPECT_EQ(label()->getString(), typed);
    window()->resumeConversation();
    stepSeconds(0.2f);
    EXPECT_GT(label()->getString().size(), typed.size());

    // The first tap completes the text and the second turns auto on, which starts the 1.5 s wait.
    tap(kOnWindowX, kOnWindowY);
    tap(kAutoX, kRowY);
    ASSERT_EQ(SaveDataManager::getSettingTextAuto(), 1);
    stepSeconds(0.5f);
    window()->pauseConversation();
    stepSeconds(3.0f);
    EXPECT_THAT(owner->log, IsEmpty()) << "the pending advance waits";
    window()->resumeConversation();
    const int frames = stepUntil([&] { return !owner->log.empty(); });
    // 0.5 s of the wait was used before the pause, so about 1 s, 60 frames, remains after
    // resuming.
    EXPECT_NEAR(frames, 60, 2) << "the rest of the 1.5 s";
}

TEST_F(ConversationInteractionTest, TheLogButtonReportsTheScreenAndPausesTheWindow)
{
    play({{"一二三四五六七八九十", "", -1}});
    tap(kLogX, kRowY);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
    // Both the window and its label must be paused, or typing would go on behind the log.
    EXPECT_TRUE(paused(window()));
    EXPECT_TRUE(paused(label()));
}

TEST_F(ConversationInteractionTest, TheMenuButtonPausesTheWindowAndAsksTheOwner)
{
    play({{"一二三四五六七八九十", "", -1}});
    tap(kMenuX, kRowY);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    EXPECT_THAT(owner->log, ElementsAre("menu"));
    EXPECT_TRUE(paused(window()));
    // The menu pause freezes the typing until the owner resumes the window.
    const std::string typed = label()->getString();
    stepSeconds(1.0f);
    EXPECT_EQ(label()->getString(), typed);
    window()->resumeConversation();
    EXPECT_FALSE(paused(window()));
}

/** The owner's next callback frees the window inside the window's own handler; the handler
 *  must not touch it afterwards (the sanitizer watches). */
TEST_F(ConversationInteractionTest, AnOwnerFreeingTheWindowFromItsHandlersIsSafe)
{
    auto track = [&](const char* name) {
        // After release the marker lives only as long as the window holds it, so its name lands in
        // freed when the window is freed.
        auto* marker = new TrackedRef(name, &freed);
        window()->setUserObject(marker);
        marker->release();
        step(); // the window's creation reference is gone: the owner's removal frees it
    };

    // Four lines allow three advances, each by a different path: tap, arrow and auto's timed
    // advance.
    play({{"一", "", -1}, {"二", "", -1}, {"三", "", -1}, {"四", "", -1}});
    track("tapped");
    tap(kOnWindowX, kOnWindowY); // completes
    tap(kOnWindowX, kOnWindowY); // advances: freed inside the touch handler
    EXPECT_THAT(freed, ElementsAre("tapped"));

    track("arrow");
    ASSERT_GT(stepUntil([&] { return arrowShown(); }), 0);
    tap(kArrowX, kArrowY);
    EXPECT_THAT(freed, ElementsAre("tapped", "arrow"));

    track("auto");
    tap(kAutoX, kRowY);
    ASSERT_EQ(SaveDataManager::getSettingTextAuto(), 1);
    // The auto advance runs from the window's update, so the third window is freed inside its own
    // scheduled callback.
    ASSERT_GT(stepUntil([&] { return owner->log.size() == 3; }), 0);
    EXPECT_THAT(freed, ElementsAre("tapped", "arrow", "auto"));
    EXPECT_THAT(owner->log, ElementsAre("next 0: 一", "next 1: 二", "next 2: 三"));
}

} // namespace
