/*
 * Tests the desktop reward videos for networks A, U and M: starting them through
 * IncentiveVideoAdManager, showing a video sheet with a five-second countdown, and posting the
 * completed flag as kVideoCompletedEvent. The fixture's listener stores each completion's bool and
 * treats missing user data as false. Tests move time with seconds() and frames() and end a video
 * by tapping the sheet's Skip or Close. Close only appears once the countdown ends and reports
 * true; Skip reports false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ShellSettings.h"
#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlayText.h"
#include "services/DesktopRewardVideo.h"
#include "services/IncentiveVideoAdManager.h"
#include "services/RemoteKeys.h"
#include "services/RewardVideoNetworkAHelper.h"
#include "services/RewardVideoNetworkMHelper.h"
#include "services/RewardVideoNetworkUHelper.h"
#include "story/RewardVideoBridge.h"
#include "story/TimersManager.h"
#include "story/UserDefaultAccess.h"
#include "support/LogLines.h"
#include "support/shell/OverlayProbe.h"
#include "support/shell/ShellGLFixture.h"

namespace {

using namespace e2d_test;

class VideoTest : public ShellGLFixture
{
protected:
    void SetUp() override
    {
        ShellGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        listener = director()->getEventDispatcher()->addCustomEventListener(
            RewardVideoBridge::kVideoCompletedEvent, [this](e2d::EventCustom* event) {
                // The event's user data is a Value holding the completed flag; null counts as not
                // completed.
                const auto* value = static_cast<const e2d::Value*>(event->getUserData());
                completions.push_back(value != nullptr && value->asBool());
            });
    }

    void TearDown() override
    {
        // listener stays null when SetUp stopped after a fatal base failure.
        if (listener != nullptr)
            director()->getEventDispatcher()->removeEventListener(listener);
        ShellGLFixture::TearDown();
    }

    OverlaySheet* videoSheet()
    {
        const std::vector<OverlaySheet*> sheets = viewsOfType<OverlaySheet>(host());
        return sheets.empty() ? nullptr : sheets.back();
    }

    void press(const char* title)
    {
        OverlaySheet* sheet = videoSheet();
        ASSERT_NE(sheet, nullptr);
        OverlayButton* button = sheet->getButton(title);
        // The title goes with the failure message so a missing button names itself.
        ASSERT_NE(button, nullptr) << title;
        const e2d::Rect frame = button->getScreenFrame();
        tapAt(frame.getMidX(), frame.getMidY());
    }

    e2d::EventListenerCustom* listener = nullptr;
    std::vector<bool> completions;
};

TEST_F(VideoTest, BeforeTheStartNothingCanShowAndNothingIsPosted)
{
    // Before initIncentiveVideoAd nothing can show and every rate is 0. Even after frames, no
    // completion is posted and no sheet appears.
    EXPECT_FALSE(DesktopRewardVideo::canShowVideoNetworkU());
    EXPECT_FALSE(DesktopRewardVideo::canShowVideoNetworkM());
    EXPECT_FALSE(DesktopRewardVideo::showVideoNetworkU());
    EXPECT_FALSE(DesktopRewardVideo::showVideoNetworkM());
    EXPECT_EQ(DesktopRewardVideo::getIncentiveRateA(), 0);
    EXPECT_EQ(DesktopRewardVideo::getIncentiveRateU(), 0);
    EXPECT_EQ(DesktopRewardVideo::getIncentiveRateM(), 0);
    frames(3);
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(videoSheet(), nullptr);
}

TEST_F(VideoTest, StartedOnceEachAndOnlyWithAnId)
{
    LogLines log;
    IncentiveVideoAdManager::initIncentiveVideoAd();
    IncentiveVideoAdManager::initIncentiveVideoAd();
    // A second init starts nothing again, so each network's start line appears once.
    EXPECT_EQ(log.countContaining("video A: configured"), 1);
    EXPECT_EQ(log.countContaining("video U: fetch completed"), 1);
    EXPECT_EQ(log.countContaining("video M: initialised"), 1);
    EXPECT_TRUE(DesktopRewardVideo::canShowVideoNetworkU());
    EXPECT_TRUE(DesktopRewardVideo::canShowVideoNetworkM());

    // Once the helpers are forgotten, clearing the U game id leaves only M able to show after a
    // new init.
    RewardVideoNetworkAHelper::forgetForTesting();
    RewardVideoNetworkUHelper::forgetForTesting();
    RewardVideoNetworkMHelper::forgetForTesting();
    ShellSettings::get().ids.videoUGameId.clear();
    IncentiveVideoAdManager::initIncentiveVideoAd();
    EXPECT_FALSE(DesktopRewardVideo::canShowVideoNetworkU());
    EXPECT_TRUE(DesktopRewardVideo::canShowVideoNetworkM());
}

TEST_F(VideoTest, WithoutARootUAndMDoNotStart)
{
    // U and M need a current shell root. Once it is restored, U's init returns true, also on a
    // repeated call.
    ShellRoot::setCurrent(nullptr);
    EXPECT_FALSE(RewardVideoNetworkUHelper::initVideoAd());
    EXPECT_FALSE(RewardVideoNetworkMHelper::initVideoAd());
    ShellRoot::setCurrent(&root());
    EXPECT_TRUE(RewardVideoNetworkUHelper::initVideoAd());
    EXPECT_TRUE(RewardVideoNetworkUHelper::initVideoAd());
}

TEST_F(VideoTest, UCompletedSkippedAndShownAgain)
{
    IncentiveVideoAdManager::initIncentiveVideoAd();
    ASSERT_TRUE(DesktopRewardVideo::showVideoNetworkU());
    EXPECT_FALSE(DesktopRewardVideo::canShowVideoNetworkU()) << "one video at a time";
    EXPECT_EQ(videoSheet()->getTitle(), "video · network U");
    // At 4.9 s there is no Close yet. After 0.2 s more (5.1 s), Close has taken Skip's place.
    seconds(4.9);
    EXPECT_EQ(videoSheet()->getButton("Close"), nullptr);
    seconds(0.2);
    EXPECT_EQ(videoSheet()->getButton("Skip"), nullptr);
    press("Close");
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_EQ(videoSheet(), nullptr);
    EXPECT_FALSE(RewardVideoNetworkUDelegate::getCompletionFlag());

    // Shown again and skipped: the flag was cleared when the view was about to show.
    ASSERT_TRUE(DesktopRewardVideo::showVideoNetworkU());
    seconds(2.0);
    press("Skip");
    EXPECT_EQ(completions, (std::vector<bool>{true, false}));
}

TEST_F(VideoTest, TheCountdownRunsOnTheRunLoopClock)
{
    IncentiveVideoAdManager::initIncentiveVideoAd();
    ASSERT_TRUE(DesktopRewardVideo::showVideoNetworkM());
    OverlaySheet* sheet = videoSheet();
    ASSERT_EQ(sheet->getLines().size(), 1u);
    // The line counts down from 5, so two seconds later it reads 3.
    EXPECT_EQ(sheet->getLines()[0]->getText(), "The video ends in 5 s");
    seconds(2.0);
    EXPECT_EQ(sheet->getLines()[0]->getText(), "The video ends in 3 s");
    // "Skip" at 2 s: not completed.
    press("Skip");
    EXPECT_EQ(completions, (std::vector<bool>{false}));
}

TEST_F(VideoTest, MAndAReportWhetherTheVideoRanToItsEnd)
{
    IncentiveVideoAdManager::initIncentiveVideoAd();
    LogLines log;
    ASSERT_TRUE(DesktopRewardVideo::showVideoNetworkM());
    seconds(5.1);
    press("Close");
    EXPECT_EQ(log.countContaining("video M: closed"), 1);
    // A's return value is not checked. Across M and A the completions read true (M closed), false
    // (A skipped), true (A closed).
    DesktopRewardVideo::showVideoNetworkA();
    ASSERT_NE(videoSheet(), nullptr);
    EXPECT_EQ(videoSheet()->getTitle(), "video · network A");
    press("Skip");
    DesktopRewardVideo::showVideoNetworkA();
    seconds(5.1);
    press("Close");
    EXPECT_EQ(completions, (std::vector<bool>{true, false, true}));
}

TEST_F(VideoTest, ASwitchedOffNetworkCannotShow)
{
    // With U and M fill switched off, U's fetch fails, M reports NoAd, and neither can show.
    ShellSettings::get().fill.videoU = false;
    ShellSettings::get().fill.videoM = false;
    LogLines log;
    IncentiveVideoAdManager::initIncentiveVideoAd();
    EXPECT_EQ(log.countContaining("video U: fetch failed"), 1);
    EXPECT_EQ(log.countContaining("video M: failed: NoAd"), 1);
    EXPECT_FALSE(DesktopRewardVideo::canShowVideoNetworkU());
    EXPECT_FALSE(DesktopRewardVideo::showVideoNetworkM());
    // Codes 0 and 8 give Unknown, and 1 gives InvalidMediaId.
    EXPECT_STREQ(RewardVideoNetworkMDelegate::reasonName(0), "Unknown");
    EXPECT_STREQ(RewardVideoNetworkMDelegate::reasonName(8), "Unknown");
    EXPECT_STREQ(RewardVideoNetworkMDelegate::reasonName(1), "InvalidMediaId");
}

TEST_F(VideoTest, ANetworkThatShowsNothingStillEndsTheOfferWithFalse)
{
    // Weights stored by an earlier run; network A is not started in this one.
    UserDefaultAccess::setInt(RemoteKeys::kStoreIncentiveRateA, 1);
    UserDefaultAccess::setInt(RemoteKeys::kStoreIncentiveRateU, 0);
    UserDefaultAccess::setInt(RemoteKeys::kStoreIncentiveRateM, 0);
    // The restart makes the stored weights take effect, so A's rate reads 1 although A was never
    // started.
    data().restart();
    ASSERT_EQ(DesktopRewardVideo::getIncentiveRateA(), 1);

    // The offer's listener: the music comes back, and a heart only for a completed video.
    TimersManager* timers = TimersManager::getInstance();
    const int hearts = timers->getSlots(TimersManager::kHearts);
    bool musicPaused = true;
    // Stands in for the offer's listener: any completion resumes the music, and only a true one
    // adds a heart.
    auto* offer = director()->getEventDispatcher()->addCustomEventListener(
        RewardVideoBridge::kVideoCompletedEvent, [&](e2d::EventCustom* event) {
            musicPaused = false;
            const auto* value = static_cast<const e2d::Value*>(event->getUserData());
            if (value != nullptr && value->asBool())
                timers->addSlots(TimersManager::kHearts, 1);
        });
    DesktopRewardVideo::showVideoNetworkA();
    EXPECT_TRUE(completions.empty()) << "not within the call";
    frames();
    // The false completion arrives only once frames run.
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    EXPECT_FALSE(musicPaused);
    // No heart is added, because the completion was false.
    EXPECT_EQ(timers->getSlots(TimersManager::kHearts), hearts);
    director()->getEventDispatcher()->removeEventListener(offer);

    // A started, but a video already up: the second request ends with false as well.
    IncentiveVideoAdManager::initIncentiveVideoAd();
    // The second show finds a video already up and ends with false on the next frame. Skipping the
    // first adds a third false.
    DesktopRewardVideo::showVideoNetworkA();
    DesktopRewardVideo::showVideoNetworkA();
    frames();
    EXPECT_EQ(completions, (std::vector<bool>{false, false}));
    press("Skip");
    EXPECT_EQ(completions, (std::vector<bool>{false, false, false}));
}

} // namespace
