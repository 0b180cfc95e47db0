// The chapter end: its analytics event, the dialogs on entry (share offer, review request), the
// review's thanks, the next story for one heart into a live game scene, and the game-over screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"
#include "screens/AlertLayerEx.h"
#include "screens/ChapterEndLayer.h"
#include "screens/TitleLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "support/WrittenStates.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;
using ::testing::Contains;
using ::testing::ElementsAre;

// One row of the chapter-event table: the act and route passed to chapterEventName, the branch
// letter, and the event name expected back.
struct EventCase
{
    int act;
    int route;
    const char* letter;
    const char* event;
};

/** Its row in test names and messages. */
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << "act " << c.act << ", route " << c.route << ", branch \"" << c.letter << "\"";
}

// Empty, because the name is computed by a static function and needs no screen or world; the class
// only carries the parameter.
class ChapterEventTest : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(ChapterEventTest, TheFinishedChapterIsNamedFromTheNextAct)
{
    const EventCase c = GetParam();
    EXPECT_EQ(ChapterEndLayer::chapterEventName(c.act, c.route, c.letter), c.event);
}

// Worked rows: act 6 reports CHAPTER_5, one less than the act. Acts 1 and 0 give an empty name.
// Act 18 on route 2 gets no suffix. Act 19 on route 1 gets an underscore and a route suffix. Act
// 20 on route 2 with letter "b" puts the letter straight after the number, before the underscore.
// Route 7 leaves the underscore with nothing after it.
INSTANTIATE_TEST_SUITE_P(Acts, ChapterEventTest,
                         ::testing::Values(EventCase{6, -1, "", "CHAPTER_5"},
                                           EventCase{1, -1, "", ""}, EventCase{0, -1, "", ""},
                                           EventCase{18, 2, "", "CHAPTER_17"},
                                           EventCase{19, 1, "", "CHAPTER_18_荷鲁斯"},
                                           EventCase{20, 2, "b", "CHAPTER_19b_梅杰德"},
                                           EventCase{19, 7, "a", "CHAPTER_18_"}));

class ChapterEndLayerTest : public GameScreenFixture
{
protected:
    // Steps one frame after running the scene so the entry work, meaning the reported events,
    // music and first dialog, has happened before the caller checks it. The layer is looked up
    // under the running scene by the path "1".
    ChapterEndLayer* showChapterEnd(bool gameOver)
    {
        e2d::Scene* scene = ChapterEndLayer::createScene(gameOver);
        world().runScene(scene);
        step();
        return find<ChapterEndLayer>("1");
    }

    /** The message of the dialog at tag 10, or "" without one. */
    std::string dialog() const
    {
        // Either lookup may fail: with no alert at tag 10, or no label in it, the result is the
        // empty string that the tests compare against.
        auto* alert = find<AlertLayerEx>("1/10");
        auto* label = alert ? dynamic_cast<e2d::Label*>(alert->getChildByTag(AlertLayerEx::kTagMessage))
                            : nullptr;
        return label ? label->getString() : std::string();
    }

    // Spends hearts until useSlot refuses, so the hearts counter ends empty whatever it started
    // at.
    void useAllHearts()
    {
        while (TimersManager::getInstance()->useSlot(TimersManager::kHearts))
        {
        }
    }

    // Records the mascot and loading entries the tests count with doubles.count.
    ScreenDoubles doubles;
};

TEST_F(ChapterEndLayerTest, EnteringReportsTheChapterAndLaysOutTheChapterEnd)
{
    // Act 6 makes the reported event CHAPTER_5, and it must come after setScene(2), in exactly
    // that order.
    SaveDataManager::setAct(0, 6);
    ChapterEndLayer* layer = showChapterEnd(false);
    ASSERT_NE(layer, nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(2)", "reportEvent(\"CHAPTER_5\")"));
    EXPECT_EQ(audio.count("playBackgroundMusic BGM_1.mp3 loop=1"), 1);
    EXPECT_EQ(dialog(), "");
    EXPECT_EQ(doubles.count("mascot main_medjed.png 1"), 1);
    // Menu tag 3 holds two items here; with gameOver true it holds only one (see the next test).
    EXPECT_EQ(find<e2d::Node>("1/3")->getChildrenCount(), 2) << "next story and title back";
    EXPECT_NE(find<e2d::Node>("1/8"), nullptr) << "the hearts panel";
    EXPECT_NE(find<e2d::Node>("1/11"), nullptr) << "the margins";
}

TEST_F(ChapterEndLayerTest, AfterTheRunOnlyTheWayBackIsOfferedAndAReviewAsked)
{
    SaveDataManager::setAct(0, 0);
    showChapterEnd(true);
    EXPECT_EQ(find<e2d::Node>("1/3")->getChildrenCount(), 1);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
    // With hearts left and no review yet, the game-over screen opens with the review request
    // rather than the share offer.
    EXPECT_EQ(dialog(), ChapterEndLayer::kReviewRequest);

    // Yes opens the store's sheet; closing it thanks the player and stops the asking.
    tap("1/10/7/5");
    // "1/10/7/5" is item 5 inside menu 7 of the dialog at tag 10; the tests use it as the yes
    // answer and item 6 as no.
    EXPECT_THAT(bridge.bridge().getCalls(), Contains("showReview()"));
    // The ReviewPoint custom event is what records the review as done; it goes through the
    // director's dispatcher like any other listener's event.
    e2d::EventCustom event("ReviewPoint");
    e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_TRUE(SaveDataManager::getIsReviewed());
    // The thanks dialog is not shown at once: after 0.4 s there is still none, and by 0.6 s it is
    // up, so its delay lies between the two.
    advance(0.4f);
    EXPECT_EQ(dialog(), "");
    advance(0.2f);
    EXPECT_EQ(dialog(), ChapterEndLayer::kThanks);

    // Running a fresh chapter end reads the saved flag, so the request is not repeated.
    showChapterEnd(true);
    EXPECT_EQ(dialog(), "") << "no second request once reviewed";
}

TEST_F(ChapterEndLayerTest, NoSaysNoOnlyThisTime)
{
    SaveDataManager::setAct(0, 0);
    showChapterEnd(true);
    // The no button only closes the dialog; it leaves getIsReviewed false, so the next visit asks
    // again.
    tap("1/10/7/6");
    EXPECT_EQ(dialog(), "");
    EXPECT_FALSE(SaveDataManager::getIsReviewed());
    showChapterEnd(true);
    EXPECT_EQ(dialog(), ChapterEndLayer::kReviewRequest);
}

TEST_F(ChapterEndLayerTest, WithoutHeartsTheShareOfferTakesTheReviewRequestsPlace)
{
    useAllHearts();
    SaveDataManager::setAct(0, 0);
    showChapterEnd(true);
    EXPECT_EQ(dialog(), ChapterEndLayer::kShareOffer);
    tap("1/10/7/5");
    // The yes answer on the share offer calls tweetImage on the bridge; its argument is not
    // checked, so only the prefix is matched.
    EXPECT_THAT(bridge.bridge().getCalls(), Contains(::testing::StartsWith("tweetImage(")));
    // A completed share gives a heart and uses the day's share.
    e2d::EventCustom event("SharePoint");
    // SharePoint completes the share: it adds one heart and spends the kRewardTweet slot.
    e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 1);
    EXPECT_FALSE(TimersManager::getInstance()->hasSlot(TimersManager::kRewardTweet));
    EXPECT_EQ(dialog(), ChapterEndLayer::kHeartGiven);
    // Closing the heart-given dialog does not chain into the review request on the same visit.
    tap("1/10/7/5");
    EXPECT_EQ(dialog(), "") << "no review request on this visit";
}

// The heart and the spent share reach the file in one write: a kill between two writes would
// leave the heart with the share still there for a second one.
TEST_F(ChapterEndLayerTest, ACompletedSharesHeartAndTheSpentShareAreWrittenTogether)
{
    useAllHearts();
    SaveDataManager::setAct(0, 3);
    showChapterEnd(false);
    ASSERT_EQ(dialog(), ChapterEndLayer::kShareOffer);
    std::vector<WrittenStates::State> states;
    {
        // Records each write to the data folder only while this scope lives, so the states are
        // copied out before it ends.
        WrittenStates writes(home.dataFolder());
        e2d::EventCustom event("SharePoint");
        e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
        states = writes.states();
    }
    ASSERT_FALSE(states.empty());
    for (const WrittenStates::State& state : states)
    {
        // A key missing from a written state reads as -1, which matches neither allowed pair and
        // fails the check.
        const int hearts = state.storedInt("TimersManager_hearts_slots", -1);
        const int shares = state.storedInt("TimersManager_reward_tweet_slots", -1);
        // Only the state before the share (0 hearts, 1 share) or after it (1 heart, 0 shares) may
        // ever reach the file.
        EXPECT_TRUE((hearts == 0 && shares == 1) || (hearts == 1 && shares == 0))
            << "after the write of " << state.written << ": " << hearts << " hearts, " << shares
            << " shares";
    }
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 1);
    EXPECT_FALSE(TimersManager::getInstance()->hasSlot(TimersManager::kRewardTweet));
}

TEST_F(ChapterEndLayerTest, WithNoHeartAndNoShareLeftTheNextStoryIsRefused)
{
    useAllHearts();
    // Spends the day's share first, so on entry there is neither a heart nor a share to offer.
    ASSERT_TRUE(TimersManager::getInstance()->useSlot(TimersManager::kRewardTweet));
    SaveDataManager::setAct(0, 3);
    showChapterEnd(false);
    EXPECT_EQ(dialog(), "");
    // Taps the menu child tagged -1; with no heart and no share the answer is the no-hearts
    // dialog.
    tap("1/3/-1");
    EXPECT_EQ(dialog(), ChapterEndLayer::kNoHearts);
}

TEST_F(ChapterEndLayerTest, TheNextStorySpendsAHeartAndPlaysTheNextActWithLiveListeners)
{
    // Installs acts the test stage can play, so that starting act 2 reaches a real GameScene.
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, 2);
    SaveDataManager::setConversationID(0, -1);
    showChapterEnd(false);
    // A new game starts with 5 hearts; the next story must leave 4.
    ASSERT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 5);
    // The menu's first item is the next story.
    e2d::Node* next = find<e2d::Node>("1/3")->getChildren().at(0);
    // The menu item is retagged so the tag path in tap can reach it.
    next->setTag(100);
    tap("1/3/100");
    EXPECT_EQ(dialog(), ChapterEndLayer::kNextStoryQuestion);
    tap("1/10/7/5");
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 4);
    // Starting the next story resets the conversation ID from -1 to 0 and shows the loading screen
    // once.
    EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
    EXPECT_EQ(doubles.count("loading"), 1);
    EXPECT_THAT(bridge.bridge().getCalls(), Contains("setScene(5)"));

    // Waits up to 6 s of simulated time for the loading to hand over to a GameScene.
    ASSERT_TRUE(world().advanceUntil(
        [this]() { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; }, 6.0f));
    auto* game = dynamic_cast<GameScene*>(world().runningScene());
    ASSERT_NE(game->getGameLayer(), nullptr);
    EXPECT_EQ(game->getGameLayer()->getConversationId(), 10) << "act 2 began";
    // Its listeners were registered after the loading end removed every listener.
    const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(true)}});
    e2d::EventCustom event("ActEnd");
    // setUserData takes a non-const pointer, hence the cast; the payload is a local that outlives
    // the synchronous dispatch.
    event.setUserData(const_cast<e2d::Value*>(&payload));
    e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    // ActEnd with next true moves the saved act from 2 to 3, which only happens if the new layer's
    // listeners are registered.
    EXPECT_EQ(SaveDataManager::getAct(0), 3);
}

TEST_F(ChapterEndLayerTest, TitleBackStopsTheMusicAndFadesToTheTitle)
{
    SaveDataManager::setAct(0, 3);
    showChapterEnd(false);
    // Clears the earlier music calls so the counts below see only what the tap caused.
    audio.clear();
    // The second menu item is title back; it is retagged to 101 so the tap path can reach it.
    e2d::Node* back = find<e2d::Node>("1/3")->getChildren().at(1);
    back->setTag(101);
    tap("1/3/101");
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 1);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    // The fade to the title finishes within 1.5 s.
    EXPECT_TRUE(world().advanceUntil(
        [this]() { return dynamic_cast<TitleLayer*>(world().runningScene()) != nullptr; }, 1.5f));
}

} // namespace
