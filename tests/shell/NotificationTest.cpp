/*
 * Tests local notifications scheduled by label on the shell's virtual clock. Requests go through
 * LocalNotificationManager into the DesktopPushClient singleton, whose pending list the fixture
 * reads. Each request is saved to notifications.json. A due request writes a "notification:" log
 * line and leaves both the list and the file. restartForTesting reloads the singleton from that
 * file, so tests can show what survives a restart and how a damaged file is handled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/ShellRecords.h"
#include "services/DesktopPushClient.h"
#include "services/LocalNotificationManager.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

class NotificationTest : public ::testing::Test
{
protected:
    // Returns a reference into the singleton, so each check calls it again instead of keeping the
    // vector across a change.
    const std::vector<DesktopPushClient::Pending>& pending()
    {
        return DesktopPushClient::getInstance()->getPending();
    }

    ShellTestEnvironment env;
    // Due times are absolute seconds, checked as now plus the interval. The saved 1700007200 for a
    // 7200 s request puts this epoch at 1700000000.
    const std::int64_t now = ShellTestEnvironment::kEpoch;
};

TEST_F(NotificationTest, ScheduleReplaceAndCancelByLabel)
{
    LocalNotificationManager::showLocalNotification("体力全部回复！", 3600, "hearts_max");
    LocalNotificationManager::showLocalNotification("daily", 60, "daily");
    // Reusing a label replaces the earlier request instead of adding one. The replacement goes
    // after "daily" and takes its due time from the new interval, 1800 rather than 3600.
    LocalNotificationManager::showLocalNotification("sooner", 1800, "hearts_max");
    ASSERT_EQ(pending().size(), 2u);
    EXPECT_EQ(pending()[1].label, "hearts_max");
    EXPECT_EQ(pending()[1].message, "sooner");
    EXPECT_EQ(pending()[1].due, now + 1800);

    LocalNotificationManager::cancelLocalNotification("daily");
    // Cancelling a label that was never scheduled, or a null label, changes nothing, so only the
    // removal of "daily" shows in the count.
    LocalNotificationManager::cancelLocalNotification("never scheduled");
    LocalNotificationManager::cancelLocalNotification(nullptr);
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0].label, "hearts_max");

    LocalNotificationManager::cancelAllLocalNotifications();
    EXPECT_TRUE(pending().empty());
    // Nothing fires for what was cancelled or replaced.
    LogLines log;
    // 4000 s passes both the 3600 s and 1800 s intervals, so any leftover request would have
    // logged.
    env.advanceSeconds(4000);
    EXPECT_EQ(log.countContaining("notification:"), 0) << log.joined();
}

TEST_F(NotificationTest, ADueRequestIsLoggedAndRemovedOnTheVirtualClock)
{
    LocalNotificationManager::showLocalNotification("体力全部回复！", 90, "hearts_max");
    LocalNotificationManager::showLocalNotification("later", 600, "other");
    LogLines log;
    env.advanceSeconds(89);
    EXPECT_EQ(log.countContaining("notification:"), 0);
    // The request fires at exactly 90 s and not at 89 s, so a due time equal to the clock counts
    // as due.
    env.advanceSeconds(1);
    EXPECT_EQ(log.countContaining("notification: 体力全部回复！"), 1) << log.joined();
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0].label, "other");
    EXPECT_EQ(readFile(ShellRecords::pathOf("notifications.json")).find("hearts_max"),
              std::string::npos);
    // The clock is now at 690 s, past the 600 s due time, so "later" fires on this advance.
    env.advanceSeconds(600);
    EXPECT_EQ(log.countContaining("notification: later"), 1);
    EXPECT_TRUE(pending().empty());
}

TEST_F(NotificationTest, NegativeIntervalsAreDueNowAndHugeOnesSaturate)
{
    LogLines log;
    LocalNotificationManager::showLocalNotification("past", -500, "a");
    // INT64_MAX added to now would overflow. The test expects the due time to stop at the maximum
    // instead of wrapping.
    LocalNotificationManager::showLocalNotification("far", std::numeric_limits<std::int64_t>::max(),
                                                    "b");
    ASSERT_EQ(pending().size(), 2u);
    EXPECT_EQ(pending()[0].due, now);
    EXPECT_EQ(pending()[1].due, std::numeric_limits<std::int64_t>::max());
    env.runDue();
    EXPECT_EQ(log.countContaining("notification: past"), 1);
    // 1e9 seconds is still far short of the saturated due time, so "far" must not fire.
    env.advanceSeconds(1e9);
    EXPECT_EQ(log.countContaining("notification: far"), 0);
}

TEST_F(NotificationTest, TheFileIsReadAgainAfterARestart)
{
    LocalNotificationManager::showLocalNotification("体力全部回复！", 7200, "hearts_max");
    // A label with a byte that is not valid UTF-8 is saved anyway and comes back holding U+FFFD.
    LocalNotificationManager::showLocalNotification("x", 100, "bad \xFF label");
    const std::string file = readFile(ShellRecords::pathOf("notifications.json"));
    EXPECT_NE(file.find("\"due\": 1700007200"), std::string::npos) << file;

    DesktopPushClient::restartForTesting();
    // After reload, the request due at +100 comes first and the one due at +7200 second, the
    // reverse of the order they were shown.
    ASSERT_EQ(pending().size(), 2u);
    EXPECT_EQ(pending()[0].label, "bad \xEF\xBF\xBD label");
    EXPECT_EQ(pending()[1].message, "体力全部回复！");
    EXPECT_EQ(pending()[1].due, now + 7200);
    LogLines log;
    env.advanceSeconds(7200);
    EXPECT_EQ(log.countContaining("notification: 体力全部回复！"), 1) << log.joined();
}

TEST_F(NotificationTest, ADamagedFileReadsAsEmpty)
{
    // An unparsable file must yield an empty list and exactly one "is not JSON" log line. The next
    // request rewrites the file, so a second restart reads one entry.
    writeFile(ShellRecords::pathOf("notifications.json"), "{not json");
    LogLines log;
    DesktopPushClient::restartForTesting();
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(log.countContaining("is not JSON"), 1);
    LocalNotificationManager::showLocalNotification("again", 5, "x");
    DesktopPushClient::restartForTesting();
    EXPECT_EQ(pending().size(), 1u);
}

TEST_F(NotificationTest, RemoteRegistrationAlwaysFails)
{
    std::string reason;
    // Remote registration returns false and fills in a non-empty reason.
    EXPECT_FALSE(DesktopPushClient::getInstance()->registerForRemoteNotifications(&reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
