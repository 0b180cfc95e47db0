// The item screen and the rewarded-video offer: using items for hearts, the play paused under
// them, one offer at a time, no in-game menu on going to the background while either is open;
// the choice of the video network, the end of a video granting one heart, failed shows, and an
// offer that keeps its touches after a video.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/ChapterEndLayer.h"
#include "screens/EnergyLayer.h"
#include "screens/ItemLayer.h"
#include "screens/StoreLayer.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/RewardVideoBridge.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "story/TimersManager.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"
#include "text/Label.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;

// Tests drive the item screen, opened through a hearts panel, and the rewarded-video offer stacked
// on it, by tapping nodes found by tag paths and checking hearts, saved item counts, dialog texts,
// bridge calls and music calls. ItemLayerTest opens the panel at path "1" and presses its item
// button, so the item screen sits at "1/9" and its dialogs at "1/9/17". StoreLayerTest builds on
// that by pressing the shop button, so the offer sits at "1/9/16" and its dialogs at "1/9/16/19".
// videosLeft reads the remaining daily reward-movie slots from TimersManager, and StagePlayCounter
// records each stage-play event while it lives.
int videosLeft()
{
    return TimersManager::getInstance()->getSlots(TimersManager::kRewardMovie);
}

/** Counts "StagePlay" by its value while it lives. */
class StagePlayCounter
{
public:
    StagePlayCounter()
    {
        // The listener is added here and removed in the destructor, so events are recorded only
        // within the counter's scope and the lambda's captured this is never used after
        // destruction.
        _listener = e2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            StageLayer::kStagePlayEvent, [this](e2d::EventCustom* event) {
                auto* value = static_cast<e2d::Value*>(event->getUserData());
                // A missing payload is recorded as false, so a dispatch without a value still
                // shows up as one entry.
                values.push_back(value && value->asBool());
            });
    }
    ~StagePlayCounter()
    {
        e2d::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    }
    // One entry per stage-play event, in dispatch order.
    std::vector<bool> values;

private:
    e2d::EventListenerCustom* _listener = nullptr;
};

/** The item screen opened from a hearts panel over an empty scene (panel "1", item "1/9"). */
class ItemLayerTest : public OptionScreenTest
{
protected:
    EnergyLayer* openPanel() { return open(EnergyLayer::create(nullptr)); }
    ItemLayer* openItems()
    {
        // Returns null if the panel could not be opened; callers ASSERT on the result.
        EnergyLayer* panel = openPanel();
        if (!panel)
            return nullptr;
        panel->itemButtonTouched(nullptr);
        // The item button adds the item screen under the panel with tag 9.
        return find<ItemLayer>("1/9");
    }
    std::string dialogText(const std::string& dialog)
    {
        // The alert's message label is looked up under the dialog path; an absent dialog yields
        // "", so comparing with "" means no dialog is shown.
        auto* label = find<e2d::Label>(dialog + "/" + std::to_string(AlertLayerEx::kTagMessage));
        return label ? label->getString() : std::string();
    }
    std::vector<std::string> countTexts(ItemLayer* items)
    {
        // Assumes the item menu and its button exist; only the item screen's own children are
        // searched.
        auto* button =
            dynamic_cast<e2d::MenuItemSprite*>(items->getChildByTag(ItemLayer::kTagItemMenu)
                                                   ->getChildByTag(ItemLayer::kTagItemButton));
        std::vector<std::string> texts;
        // The count must appear on all three button states; "(none)" marks a state whose label is
        // missing so a mismatch shows which one.
        for (e2d::Node* image :
             {button->getNormalImage(), button->getSelectedImage(), button->getDisabledImage()})
        {
            auto* label = dynamic_cast<e2d::Label*>(image->getChildByTag(ItemLayer::kTagCount));
            texts.push_back(label ? label->getString() : "(none)");
        }
        return texts;
    }
};

TEST_F(ItemLayerTest, UsingAnItemGivesFiveHeartsBeyondTheMaximum)
{
    struct Row
    {
        int items;
        int hearts;
        bool yes;
        int heartsAfter;
        int itemsAfter;
        const char* question;
        const char* notice;
    };
    // Each row gives the stock, the hearts, whether yes is pressed, and the expected result. With
    // 1 item and 3 hearts, yes gives 3 + 5 = 8 hearts and 0 items; with 5 hearts and 3 items it
    // gives 10 and 2, past the maximum of 5. With no items, the dialog says there is none, its
    // only button closes it, and no notice follows.
    const Row rows[] = {
        {0, 3, true, 3, 0, ItemLayer::kNoItem, nullptr},
        {1, 3, true, 8, 0, ItemLayer::kUseQuestion, ItemLayer::kHeartsGiven},
        {2, 3, false, 3, 2, ItemLayer::kUseQuestion, nullptr},
        {3, 5, true, 10, 2, ItemLayer::kUseQuestion, ItemLayer::kHeartsGiven},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.items << " items, " << row.hearts << " hearts");
        SaveDataManager::setEnergyItem(row.items);
        setHearts(row.hearts);
        ItemLayer* items = openItems();
        ASSERT_NE(items, nullptr);
        // The count label shows the number followed by "个" on every state.
        EXPECT_EQ(countTexts(items), std::vector<std::string>(3, std::to_string(row.items) + "个"));
        // Opens the dialog at tag 17 of the item screen.
        tap("1/9/4/5");
        EXPECT_EQ(dialogText("1/9/17"), row.question);
        // The first button is yes (or close), the second no.
        tap(std::string("1/9/17/7/") + (row.yes ? "5" : "6"));
        EXPECT_EQ(hearts(), row.heartsAfter);
        EXPECT_EQ(SaveDataManager::getEnergyItem(), row.itemsAfter);
        EXPECT_EQ(countTexts(items),
                  std::vector<std::string>(3, std::to_string(row.itemsAfter) + "个"));
        // The notice appears only after the question dialog is gone, so time is advanced and a
        // frame run before looking for it.
        advance(0.1f);
        step();
        EXPECT_EQ(dialogText("1/9/17"), row.notice ? row.notice : "");
        auto* panel = find<EnergyLayer>("1");
        // The panel shows hearts over 5 even above the maximum, for example "8/5".
        EXPECT_EQ(panel->getCountLabel()->getString(), std::to_string(row.heartsAfter) + "/5");
    }
}

TEST_F(ItemLayerTest, OneDialogAtATimeAndOneOfferScreen)
{
    SaveDataManager::setEnergyItem(2);
    ItemLayer* items = openItems();
    ASSERT_NE(items, nullptr);
    // A second press while the dialog is open must not add another.
    items->useTouched(nullptr);
    e2d::Node* first = find<e2d::Node>("1/9/17");
    items->useTouched(nullptr);
    EXPECT_EQ(find<e2d::Node>("1/9/17"), first);
    EXPECT_EQ(childrenOf<AlertLayerEx>(items), 1);

    // Closes the dialog with no, then clears the recorded calls so only the shop presses are
    // counted.
    tap("1/9/17/7/6");
    bridge.bridge().clearCalls();
    audio.clear();
    items->shopTouched(nullptr);
    items->shopTouched(nullptr);
    EXPECT_EQ(childrenOf<StoreLayer>(items), 1);
    EXPECT_EQ(items->getStoreLayer(), find<StoreLayer>("1/9/16"));
    // Each press clicks, even the one that opens nothing.
    EXPECT_EQ(clicks(), 2);
    EXPECT_EQ(callCount("setScene(0)"), 3) << "two shop presses and the offer's entry";
    auto* panel = find<EnergyLayer>("1");
    // The panel keeps pointers to the item screen and to the offer opened from it.
    EXPECT_EQ(panel->getItemLayer(), items);
    EXPECT_EQ(panel->getStoreLayer(), items->getStoreLayer());
}

TEST_F(ItemLayerTest, ThePanelOpensOneItemScreenAndHearsOfItsClosing)
{
    // The delegate counts closings of the item screen.
    struct Owner : EnergyDelegate
    {
        void energyItemClosed() override { ++closed; }
        int closed = 0;
    } owner;
    EnergyLayer* panel = open(EnergyLayer::create(&owner));
    ASSERT_NE(panel, nullptr);
    panel->itemButtonTouched(nullptr);
    // A second press while the item screen is open adds nothing.
    panel->itemButtonTouched(nullptr);
    EXPECT_EQ(childrenOf<ItemLayer>(panel), 1);
    // The item screen's close button.
    tap("1/9/14/15");
    EXPECT_EQ(owner.closed, 1);
    // The panel's pointer clears only after a frame, since the item screen's removal completes
    // then.
    step();
    EXPECT_EQ(panel->getItemLayer(), nullptr);
}

TEST_F(ItemLayerTest, OverThePlayTheStageAndTheWindowPauseUntilItCloses)
{
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setEnergyItem(1);
    world().runScene(GameScene::create(0));
    auto* game = find<GameLayer>("1");
    ASSERT_NE(game, nullptr);
    // Waits up to 3 seconds for the conversation window, so the counter created after it sees only
    // the item screen's events.
    ASSERT_TRUE(
        world().advanceUntil([game]() { return game->getConversationLayer() != nullptr; }, 3.0f));
    ConversationLayer* window = game->getConversationLayer();
    e2d::Scheduler* scheduler = e2d::Director::getInstance()->getScheduler();
    EnergyLayer* panel = game->getEnergyLayer();
    ASSERT_NE(panel, nullptr);
    StagePlayCounter stagePlay;
    panel->itemButtonTouched(nullptr);
    step();
    // Opening sends a stage-play event with false and pauses the window's scheduled work.
    EXPECT_EQ(stagePlay.values, std::vector<bool>{false});
    EXPECT_TRUE(scheduler->isTargetPaused(window));
    ASSERT_NE(panel->getItemLayer(), nullptr);
    // In the game scene the panel has tag 6, so the close button is at "1/6/9/14/15".
    tap("1/6/9/14/15");
    // Closing sends true, and the window's scheduling resumes.
    EXPECT_EQ(stagePlay.values, (std::vector<bool>{false, true}));
    EXPECT_FALSE(scheduler->isTargetPaused(window));
}

TEST_F(ItemLayerTest, OverTheTitleMenuAndTheChapterEndThePlayIsNotTouched)
{
    {
        // The title menu's stand-in; the item screen is the real one.
        StagePlayCounter stagePlay;
        DoubleScreen* title = DoubleScreen::create("title menu");
        EnergyLayer* panel = EnergyLayer::create(nullptr);
        title->addChild(panel, 19, 19);
        open(title);
        panel->itemButtonTouched(nullptr);
        ASSERT_NE(panel->getItemLayer(), nullptr);
        tap("1/19/9/14/15");
        EXPECT_TRUE(stagePlay.values.empty());
    }
    {
        // Act 2 of chapter 0 keeps the review request from covering the panel.
        SaveDataManager::setAct(0, 2); // no review request over the panel
        world().runScene(ChapterEndLayer::createScene(false));
        StagePlayCounter stagePlay;
        // On the chapter end screen the panel has tag 8.
        auto* panel = find<EnergyLayer>("1/8");
        ASSERT_NE(panel, nullptr);
        panel->itemButtonTouched(nullptr);
        ASSERT_NE(panel->getItemLayer(), nullptr);
        bridge.bridge().clearCalls();
        tap("1/8/9/14/15");
        EXPECT_TRUE(stagePlay.values.empty());
        // Closing sends no stage-play event and only restores the chapter end's scene layout.
        EXPECT_EQ(calls(), std::vector<std::string>{"setScene(2)"}) << "the chapter end's layout";
    }
}

TEST_F(ItemLayerTest, GoingToTheBackgroundOverTheItemOrTheOfferOpensNoMenu)
{
    ScriptedTestStage::installFixtureActs();
    // Runs once with the item screen alone and once with the offer opened over it.
    for (const bool offer : {false, true})
    {
        SCOPED_TRACE(offer ? "offer" : "item screen");
        SaveDataManager::writeNewGame("奈奈", "郁田");
        auto* scene = GameScene::create(0);
        world().runScene(scene);
        auto* game = find<GameLayer>("1");
        ASSERT_NE(game, nullptr);
        // Waits up to 3 seconds for play to start, so the game menu could otherwise open on going
        // to the background.
        ASSERT_TRUE(world().advanceUntil([scene]() { return scene->isPlaying(); }, 3.0f));
        game->getEnergyLayer()->itemButtonTouched(nullptr);
        auto* items = dynamic_cast<ItemLayer*>(game->getEnergyLayer()->getItemLayer());
        ASSERT_NE(items, nullptr);
        if (offer)
            items->shopTouched(nullptr);
        // A frame so the item screen and the offer are in place before the app goes to the
        // background.
        step();
        AppDelegate app;
        // The app refuses to pause while either screen is open, and the background and foreground
        // round trip leaves the game menu closed.
        EXPECT_FALSE(app.canPauseForBackground());
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        step();
        EXPECT_FALSE(scene->isGameMenuOpen());
    }
}

/** The offer over the item screen over a hearts panel (offer "1/9/16"). */
class StoreLayerTest : public ItemLayerTest
{
protected:
    StoreLayer* openOffer()
    {
        ItemLayer* items = openItems();
        if (!items)
            return nullptr;
        // The item screen's shop button opens the offer at tag 16.
        tap("1/9/12/13");
        return find<StoreLayer>("1/9/16");
    }
    /** The row, then yes. */
    void askForVideo()
    {
        // The offer's video row opens the question at tag 19; the yes button then asks for a
        // video.
        tap("1/9/16/4/5");
        ASSERT_EQ(dialogText("1/9/16/19"), StoreLayer::kQuestion);
        tap("1/9/16/19/7/5");
    }
    int shown(const char* network)
    {
        // Counts show calls to one network, A, U or M.
        return int(callsStartingWith(std::string("showVideoNetwork") + network + "()").size());
    }
};

TEST_F(StoreLayerTest, TheNetworkIsChosenByWeightAmongThoseThatCanShow)
{
    struct Row
    {
        int a, u, m;
        bool canU, canM;
        const char* shownNetwork; // null: none can show, the message box
    };
    // Weights are a, u, m for networks A, U and M; canU and canM tell whether U and M can show.
    // {0,5,0,true,false} shows U; {0,5,0,false,true} shows nothing, since U cannot show and the
    // others weigh 0. A is chosen whenever it has weight, even when neither other network can
    // show, as in {5,9,9,false,false}. Zero or negative total weight shows nothing.
    const Row rows[] = {
        {0, 0, 0, true, true, nullptr},  {0, 5, 0, false, true, nullptr},
        {0, 5, 0, true, false, "U"},     {0, 0, 5, true, true, "M"},
        {0, 0, 5, true, false, nullptr}, {5, 0, 0, false, false, "A"},
        {5, 9, 9, false, false, "A"},    {-3, 0, 0, true, true, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.a << "," << row.u << "," << row.m);
        bridge.bridge().setIncentiveRates(row.a, row.u, row.m);
        bridge.bridge().setCanShowVideo(row.canU, row.canM);
        StoreLayer* offer = openOffer();
        ASSERT_NE(offer, nullptr);
        bridge.bridge().clearCalls();
        audio.clear();
        const size_t boxes = world().messageBoxes().size();
        askForVideo();
        // Whether A can show is never asked.
        EXPECT_EQ(callCount("canShowVideoNetworkA()"), 0);
        EXPECT_EQ(shown("A") + shown("U") + shown("M") > 0, row.shownNetwork != nullptr);
        if (row.shownNetwork)
        {
            EXPECT_EQ(shown(row.shownNetwork), 1);
            EXPECT_EQ(world().messageBoxes().size(), boxes);
            // A shown video pauses the music once and leaves it paused until the video ends.
            EXPECT_EQ(audio.count("pauseBackgroundMusic"), 1);
            EXPECT_EQ(audio.count("resumeBackgroundMusic"), 0);
        }
        else
        {
            // When nothing can show, one message box with the retry text and title appears, and
            // the music is resumed.
            ASSERT_EQ(world().messageBoxes().size(), boxes + 1);
            EXPECT_EQ(world().messageBoxes().back(),
                      std::make_pair(std::string(StoreLayer::kRetryMessage),
                                     std::string(StoreLayer::kRetryTitle)));
            EXPECT_EQ(audio.count("resumeBackgroundMusic"), 1) << "the music plays again";
            EXPECT_EQ(offer->getPendingVideoCount(), 1u) << "the wait stays";
        }
    }
}

TEST_F(StoreLayerTest, EqualWeightsPickEachNetworkAboutAThirdOfTheTime)
{
    bridge.bridge().setIncentiveRates(1, 1, 1);
    bridge.bridge().setCanShowVideo(true, true);
    StoreLayer* offer = openOffer();
    ASSERT_NE(offer, nullptr);
    int counts[3] = {0, 0, 0};
    const int draws = 3000;
    // Calls showRewardVideo directly, skipping the dialog; every call must show exactly one
    // network.
    for (int i = 0; i < draws; ++i)
    {
        bridge.bridge().clearCalls();
        EXPECT_TRUE(offer->showRewardVideo());
        counts[0] += shown("A");
        counts[1] += shown("U");
        counts[2] += shown("M");
    }
    EXPECT_EQ(counts[0] + counts[1] + counts[2], draws);
    for (int count : counts)
        EXPECT_NEAR(double(count) / draws, 1.0 / 3.0, 0.05);
}

TEST_F(StoreLayerTest, ACompletedVideoGivesOneHeartBeyondTheMaximumAndUsesADailyVideo)
{
    // Only network A has weight, so every request shows A.
    bridge.bridge().setIncentiveRates(5, 0, 0);
    // Runs with 4 and 5 hearts; the heart is added even at 5, giving 6.
    for (const int before : {4, 5})
    {
        SCOPED_TRACE(before);
        setHearts(before);
        const int videos = videosLeft();
        ASSERT_GE(videos, 1);
        StoreLayer* offer = openOffer();
        ASSERT_NE(offer, nullptr);
        askForVideo();
        audio.clear();
        RewardVideoBridge::notifyVideoCompleted(true);
        EXPECT_EQ(hearts(), before + 1);
        EXPECT_EQ(videosLeft(), videos - 1);
        // The end of the video only resumes the music.
        EXPECT_EQ(audio.calls(), std::vector<std::string>{"resumeBackgroundMusic"});
        step();
        EXPECT_EQ(dialogText("1/9/16/19"), StoreLayer::kHeartGiven);
        EXPECT_EQ(offer->getPendingVideoCount(), 0u);
    }
    // The two runs used the two daily videos.
    EXPECT_EQ(videosLeft(), 0);
    // No video left today: the notice only.
    StoreLayer* offer = openOffer();
    ASSERT_NE(offer, nullptr);
    bridge.bridge().clearCalls();
    // With no video left, the row shows the daily-limit notice instead of the question, and
    // nothing is shown.
    tap("1/9/16/4/5");
    EXPECT_EQ(dialogText("1/9/16/19"), StoreLayer::kDailyLimit);
    EXPECT_EQ(shown("A"), 0);
}

TEST_F(StoreLayerTest, ASkippedOrUnreadableEndGivesOnlyTheMusicBack)
{
    bridge.bridge().setIncentiveRates(5, 0, 0);
    setHearts(4);
    StoreLayer* offer = openOffer();
    ASSERT_NE(offer, nullptr);
    e2d::EventDispatcher* dispatcher = e2d::Director::getInstance()->getEventDispatcher();
    // Payloads that are not the boolean true: false, the integer 1, the string "true", and an
    // empty value; the fifth pass sends no payload at all.
    const e2d::Value payloads[] = {e2d::Value(false), e2d::Value(1), e2d::Value("true"),
                                   e2d::Value()};
    for (int i = 0; i <= 4; ++i)
    {
        SCOPED_TRACE(i);
        askForVideo();
        audio.clear();
        e2d::EventCustom event(RewardVideoBridge::kVideoCompletedEvent);
        // The payload lives on the stack only until the dispatch below has returned.
        e2d::Value payload = i < 4 ? payloads[i] : e2d::Value();
        event.setUserData(i < 4 ? &payload : nullptr); // the last carries nothing
        dispatcher->dispatchEvent(&event);
        EXPECT_EQ(audio.calls(), std::vector<std::string>{"resumeBackgroundMusic"});
        EXPECT_EQ(hearts(), 4);
        // Hearts and daily videos stay unchanged on each of the five ends.
        EXPECT_EQ(videosLeft(), 2);
        step();
        EXPECT_EQ(find<AlertLayerEx>("1/9/16/19"), nullptr) << "no dialog";
    }
}

TEST_F(StoreLayerTest, AfterAVideoTheOfferStillSwallowsTapsAndClosesOnItsOwnButton)
{
    bridge.bridge().setIncentiveRates(5, 0, 0);
    // Runs once with a completed video, which leaves a notice to close, and once with a skipped
    // one, which leaves none.
    for (const bool completed : {true, false})
    {
        SCOPED_TRACE(completed ? "completed" : "skipped");
        StoreLayer* offer = openOffer();
        ASSERT_NE(offer, nullptr);
        askForVideo();
        RewardVideoBridge::notifyVideoCompleted(completed);
        step();
        if (completed)
            tap("1/9/16/19/7/5"); // the notice's close
        ASSERT_EQ(find<AlertLayerEx>("1/9/16/19"), nullptr);
        // Where the item screen's close button lies under the offer.
        const e2d::Vec2 itemClose = middleOf(find<e2d::Node>("1/9/14/15"));
        audio.clear();
        world().tapAt(itemClose.x, itemClose.y);
        step();
        EXPECT_NE(find<ItemLayer>("1/9"), nullptr) << "the item screen stays";
        EXPECT_NE(find<StoreLayer>("1/9/16"), nullptr) << "the offer stays";
        // The offer's close button is the first child of its node at tag 16; its tag is read at
        // run time.
        tap("1/9/16/16/" +
            std::to_string(find<e2d::Node>("1/9/16/16")->getChildren().at(0)->getTag()));
        step();
        EXPECT_EQ(find<StoreLayer>("1/9/16"), nullptr);
        EXPECT_NE(find<ItemLayer>("1/9"), nullptr);
        // Closes the item screen before the next pass opens the offer again.
        tap("1/9/14/15");
        step();
    }
}

TEST_F(StoreLayerTest, TwoFailedShowsThenOneCompletionGiveExactlyOneHeart)
{
    setHearts(3);
    StoreLayer* offer = openOffer();
    ASSERT_NE(offer, nullptr);
    askForVideo(); // weights 0: fails, the wait stays
    askForVideo();
    // Each failed show leaves its wait and one message box.
    EXPECT_EQ(offer->getPendingVideoCount(), 2u);
    EXPECT_EQ(world().messageBoxes().size(), 2u);
    // One completion grants one heart (3 to 4), uses one daily video and clears every wait.
    RewardVideoBridge::notifyVideoCompleted(true);
    EXPECT_EQ(hearts(), 4);
    EXPECT_EQ(videosLeft(), 1);
    EXPECT_EQ(offer->getPendingVideoCount(), 0u);
    RewardVideoBridge::notifyVideoCompleted(true);
    EXPECT_EQ(hearts(), 4) << "no wait is left";
}

TEST_F(StoreLayerTest, AVideoEndingAfterTheOfferClosedGivesNothing)
{
    bridge.bridge().setIncentiveRates(5, 0, 0);
    setHearts(2);
    StoreLayer* offer = openOffer();
    ASSERT_NE(offer, nullptr);
    askForVideo();
    ASSERT_EQ(shown("A"), 1);
    // Closing the offer while its video plays drops the wait.
    offer->closeTouched(nullptr);
    step();
    audio.clear();
    RewardVideoBridge::notifyVideoCompleted(true);
    EXPECT_EQ(hearts(), 2);
    EXPECT_EQ(videosLeft(), 2);
    // Not even the music is resumed, since no wait is left.
    EXPECT_TRUE(audio.calls().empty());
}

} // namespace
