/*
 * Exercises the native and reward-video bridges against a recording backend that
 * ScopedRecordingBridge installs for each test. Every static call is stored as a formatted string
 * and echoed as one "bridge: " log line, with string arguments escaped. Notifications are kept per
 * label until cancelled, and null texts are refused with a log line and no record. Scripted rates
 * and show flags change the video answers. A custom backend takes the calls until install(nullptr)
 * hands them back. The video-completed event travels through the director with a boolean Value as
 * user data, or is only logged when no director exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "foundation/events/EventListenerCustom.h"
#include "engine/director/DirectorFixture.h"
#include "story/NativeBridge.h"
#include "story/RewardVideoBridge.h"
#include "support/LogLines.h"
#include "support/game/ScopedRecordingBridge.h"

namespace {

using namespace e2d_test;

class BridgeTest : public ::testing::Test
{
protected:
    ScopedRecordingBridge recording;
    // Refers to the recorder held by the scoped guard, so it is valid only while recording lives.
    // recording is declared first, so it is constructed before this reference binds.
    RecordingBridge& bridge = recording.bridge();
};

TEST_F(BridgeTest, EveryCallIsRecordedWithOneLogLine)
{
    LogLines log;
    NativeBridge::setScene(NativeBridge::kSceneFullScreen);
    NativeBridge::tweetMessage("分享 \"quoted\"\n", true);
    NativeBridge::tweetImage("text", "/tmp/share_image.jpg", false);
    NativeBridge::showReview();
    NativeBridge::reportGameCount(3, true);
    NativeBridge::reportEvent("CHAPTER_1\x01\xFF");
    RewardVideoBridge::showVideoNetworkA();
    // Expected formatting: quotes, newlines and control or invalid bytes are escaped C-style
    // (\x01, \xFF as hex), non-ASCII UTF-8 passes through, and booleans print as true or false.
    // kSceneFullScreen records as 4.
    const std::vector<std::string> expected = {
        "setScene(4)",
        "tweetMessage(\"分享 \\\"quoted\\\"\\n\", true)",
        "tweetImage(\"text\", \"/tmp/share_image.jpg\", false)",
        "showReview()",
        "reportGameCount(3, true)",
        "reportEvent(\"CHAPTER_1\\x01\\xFF\")",
        "showVideoNetworkA()",
    };
    // The recorded calls and the log must agree one to one and in the same order, so a call that
    // skipped the log or logged twice would show up here.
    EXPECT_EQ(bridge.getCalls(), expected);
    ASSERT_EQ(log.lines().size(), expected.size()) << log.joined();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log.lines()[i], "bridge: " + expected[i] + "\n");
}

TEST_F(BridgeTest, NotificationsArePendingByLabelUntilCancelled)
{
    NativeBridge::showLocalNotification("体力已恢复", 3600, "hearts_max");
    // This repeats the label of the previous call, so the later message and delay replace the
    // earlier ones and only two labels remain.
    NativeBridge::showLocalNotification("again", 1800, "hearts_max");
    NativeBridge::showLocalNotification("other", 60, "daily");
    ASSERT_EQ(bridge.getPendingNotifications().size(), 2u);
    EXPECT_EQ(bridge.getPendingNotifications().at("hearts_max").message, "again");
    EXPECT_EQ(bridge.getPendingNotifications().at("hearts_max").seconds, 1800);
    NativeBridge::cancelLocalNotification("hearts_max");
    // Cancelling a label that was never shown is accepted quietly and leaves the map as it was.
    NativeBridge::cancelLocalNotification("never");
    ASSERT_EQ(bridge.getPendingNotifications().size(), 1u);
    EXPECT_EQ(bridge.getPendingNotifications().count("daily"), 1u);
}

TEST_F(BridgeTest, NullTextsAreRefused)
{
    LogLines log;
    NativeBridge::tweetMessage(nullptr, true);
    NativeBridge::tweetImage("text", nullptr, true);
    NativeBridge::reportEvent(nullptr);
    NativeBridge::showLocalNotification(nullptr, 5, "label");
    NativeBridge::showLocalNotification("message", 5, nullptr);
    NativeBridge::cancelLocalNotification(nullptr);
    EXPECT_TRUE(bridge.getCalls().empty());
    EXPECT_TRUE(bridge.getPendingNotifications().empty());
    // Each of the six refused calls logs exactly one refusal line, and none of them is recorded as
    // a call or adds a notification.
    EXPECT_EQ(log.countContaining("NativeBridge:"), 6) << log.joined();
    EXPECT_EQ(log.countContaining("refused"), 6);
}

TEST_F(BridgeTest, VideoNetworksAnswerAsBeforeTheyStartUnlessScripted)
{
    // With nothing scripted, every rate reads 0 and no network can show or be shown.
    EXPECT_EQ(RewardVideoBridge::getIncentiveRateA(), 0);
    EXPECT_EQ(RewardVideoBridge::getIncentiveRateU(), 0);
    EXPECT_EQ(RewardVideoBridge::getIncentiveRateM(), 0);
    EXPECT_FALSE(RewardVideoBridge::canShowVideoNetworkU());
    EXPECT_FALSE(RewardVideoBridge::canShowVideoNetworkM());
    EXPECT_FALSE(RewardVideoBridge::showVideoNetworkU());
    EXPECT_FALSE(RewardVideoBridge::showVideoNetworkM());

    // The rates are passed in the order A, U, M and the show flags in the order U, M, as the
    // checks below read them.
    bridge.setIncentiveRates(1, 5, 0);
    bridge.setCanShowVideo(true, false);
    EXPECT_EQ(RewardVideoBridge::getIncentiveRateU(), 5);
    EXPECT_TRUE(RewardVideoBridge::canShowVideoNetworkU());
    EXPECT_TRUE(RewardVideoBridge::showVideoNetworkU());
    EXPECT_FALSE(RewardVideoBridge::showVideoNetworkM());
    // Scripted answers are recorded with " -> " and the result. The rate read sits four calls from
    // the end because canShow, showU and showM follow it.
    EXPECT_EQ(bridge.getCalls().back(), "showVideoNetworkM() -> false");
    EXPECT_EQ(bridge.getCalls().at(bridge.getCalls().size() - 4), "getIncentiveRateU() -> 5");
}

/** A backend of the test's own: installing it takes the calls from the recording one. */
class CountingBackend : public RecordingBridge
{
public:
    // Counts only setScene calls, and does not record them into getCalls.
    void setScene(int) override { ++scenes; }
    int scenes = 0;
};

TEST_F(BridgeTest, AnInstalledBackendTakesTheCalls)
{
    CountingBackend backend;
    BridgeBackend::install(&backend);
    NativeBridge::setScene(1);
    // Installing nullptr puts the recording backend back, so the second call reaches bridge and
    // not backend.
    BridgeBackend::install(nullptr);
    NativeBridge::setScene(2);
    EXPECT_EQ(backend.scenes, 1);
    EXPECT_EQ(bridge.getCalls(), std::vector<std::string>{"setScene(2)"});
}

class VideoCompletedTest : public DirectorFixture
{
};

TEST_F(VideoCompletedTest, ListenersReadTheBooleanDuringTheDispatch)
{
    std::vector<std::string> seen;
    director->getEventDispatcher()->addCustomEventListener(
        RewardVideoBridge::kVideoCompletedEvent, [&](e2d::EventCustom* event) {
            // The user data is a pointer to a Value that the listener reads during the dispatch
            // itself, turning it into a string instead of keeping the pointer.
            const auto* value = static_cast<const e2d::Value*>(event->getUserData());
            seen.push_back(value && value->getType() == e2d::Value::Type::BOOLEAN
                               ? (value->asBool() ? "true" : "false")
                               : "no boolean");
        });
    RewardVideoBridge::notifyVideoCompleted(true);
    RewardVideoBridge::notifyVideoCompleted(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"true", "false"}));
}

TEST(VideoCompletedWithoutDirectorTest, IsLoggedAndGoesNowhere)
{
    // Precondition: no director exists outside a DirectorFixture, and the notification must not
    // create one.
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr);
    LogLines log;
    RewardVideoBridge::notifyVideoCompleted(true);
    EXPECT_EQ(log.countContaining("RewardVideoBridge: no director"), 1);
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
}

} // namespace
