/*
 * Tests the analytics manager's records file, one JSON line per event: the order after start,
 * escaping of names, which game counts are recorded, that the client key appears nowhere, and how
 * an unwritable folder and a full disk are reported. It also checks the crash line that an
 * aborting process leaves. Each test gets its own ShellTestEnvironment, and records are read back
 * with readAnalyticsEvents from ShellRecords' "analytics.jsonl".
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "services/AnalyticsManager.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/shell/AnalyticsEvents.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

/** The "event" of every line of the analytics file. */
std::vector<std::string> events()
{
    std::vector<std::string> names;
    std::string error;
    // A failed read fails the calling test with the reader's error text.
    EXPECT_TRUE(readAnalyticsEvents(ShellRecords::pathOf("analytics.jsonl"), &names, &error))
        << error;
    return names;
}

class AnalyticsTest : public ::testing::Test
{
protected:
    // Built before each test body runs, so every test works on its own records and store.
    ShellTestEnvironment env;
};

TEST_F(AnalyticsTest, StartComesFirstThenEventsInOrder)
{
    AnalyticsManager::startAnalytics();
    AnalyticsManager::reportAnalyticsWithEvent("CHAPTER_5");
    // A null name is recorded as an event with an empty name.
    AnalyticsManager::reportAnalyticsWithEvent(static_cast<const char*>(nullptr));
    EXPECT_EQ(events(), (std::vector<std::string>{"start", "CHAPTER_5", ""}));
    const std::string contents = readFile(ShellRecords::pathOf("analytics.jsonl"));
    // The time is matched as one literal value, so the environment's clock must give that exact
    // instant.
    EXPECT_NE(contents.find("\"time\":\"2023-11-14T22:13:20Z\""), std::string::npos) << contents;
}

TEST_F(AnalyticsTest, NamesAreEscapedAndInvalidUtf8BecomesAReplacementCharacter)
{
    AnalyticsManager::startAnalytics();
    const std::string route = "CHAPTER_19b_梅杰德";
    AnalyticsManager::reportAnalyticsWithEvent(route);
    AnalyticsManager::reportAnalyticsWithEvent("quote \" back \\ line\n end");
    // The lone 0xFF byte is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
    AnalyticsManager::reportAnalyticsWithEvent(std::string("bad \xFF byte"));
    EXPECT_EQ(events(), (std::vector<std::string>{"start", route, "quote \" back \\ line\n end",
                                                  "bad \xEF\xBF\xBD byte"}));
}

TEST_F(AnalyticsTest, Milestones)
{
    AnalyticsManager::startAnalytics();
    // Only a fixed set of counts is recorded; close neighbours such as 2, 99, 110, 1100, 110000
    // and 200000 are not.
    const struct
    {
        int count;
        bool recorded;
    } cases[] = {
        {1, true},       {10, true},      {15, false},     {100, true},    {110, false},
        {200, true},     {300, true},     {1000, true},    {10000, true},  {100000, true},
        {200000, false}, {0, true},       {-10, true},     {2, false},     {1100, false},
        {20000, true},   {-1, false},     {99, false},     {5000, true},   {110000, false},
    };
    std::vector<std::string> expected = {"start"};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(AnalyticsManager::isMilestone(c.count), c.recorded);
        LogLines log;
        // Odd counts go as game over and even ones as clears; -1 % 2 is -1, not 0, so -1 goes as
        // "GAMEOVER_COUNT:-1".
        AnalyticsManager::reportAnalyticsWithGameCount(c.count, c.count % 2 != 0);
        const std::string name =
            std::string(c.count % 2 != 0 ? "GAMEOVER_COUNT:" : "CLEAR_COUNT:") + std::to_string(c.count);
        // Every count logs its name once, milestone or not; only milestones reach the file.
        EXPECT_EQ(log.countContaining(name), 1) << log.joined();
        if (c.recorded)
            expected.push_back(name);
    }
    EXPECT_EQ(events(), expected);
}

TEST_F(AnalyticsTest, TheClientKeyIsInNoFileAndNoLogLine)
{
    LogLines log;
    // The key is read from the settings before start so the same text is searched everywhere
    // below.
    const std::string key = ShellSettings::get().ids.analyticsKey;
    AnalyticsManager::startAnalytics();
    AnalyticsManager::reportAnalyticsWithEvent("x");
    AnalyticsManager::reportAnalyticsWithGameCount(10, false);
    EXPECT_EQ(log.countContaining(key), 0);
    EXPECT_EQ(readFile(ShellRecords::pathOf("analytics.jsonl")).find(key), std::string::npos);
    // The user-defaults store is searched as well as the records file.
    EXPECT_EQ(readFile(env.data().storePath()).find(key), std::string::npos);
}

TEST_F(AnalyticsTest, AnUnwritableFolderIsSaidOnceForItsRunOfRecords)
{
    AnalyticsManager::startAnalytics();
    // A plain file at "blocked" leaves no room for a folder under it, so with XDG_DATA_HOME
    // pointing there each append fails.
    writeFile(ShellRecords::pathOf("blocked"), "a file where a folder should be");
    ScopedEnv elsewhere("XDG_DATA_HOME", ShellRecords::pathOf("blocked"));
    LogLines log;
    AnalyticsManager::reportAnalyticsWithEvent("lost");
    AnalyticsManager::reportAnalyticsWithEvent("lost too");
    // Two failing appends in a row give one "shell: cannot" line, not one per event.
    EXPECT_EQ(log.countContaining("shell: cannot"), 1) << "every event appends: " << log.joined();
}

TEST_F(AnalyticsTest, AChildThatAbortsLeavesItsCrashLineAndDiesOfSigabrt)
{
    // The child starts analytics and aborts; the parent checks that it died of SIGABRT and that
    // the file holds just "start" and "crash:SIGABRT", written by the child as it died.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        AnalyticsManager::startAnalytics();
        abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> names = events();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "start");
    EXPECT_EQ(names[1], "crash:SIGABRT");
}

// On a full disk an ordinary event logs two lines about the failed append while the crash line
// logs none; in both cases the file stays byte for byte as it was.
TEST_F(AnalyticsTest, OnAFullDiskARecordIsWrittenWholeOrNotAtAll)
{
    const struct
    {
        const char* name;
        std::function<void()> append;
        int logLines;
    } cases[] = {
        {"an event", [] { AnalyticsManager::reportAnalyticsWithEvent("CHAPTER_5"); }, 1},
        {"the crash line",
         [] { EXPECT_TRUE(e2d_test::abortInAChild()); },
         0},
    };
    // dataFolder ends in a separator, since the file path is made by appending the name.
    const std::string folder = env.data().dataFolder();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "analytics.jsonl";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // runOnSmallDisk runs the body on a 64 KiB file system at the folder; Unavailable means
        // none could be mounted and the test is skipped.
        const SmallDiskRun run = runOnSmallDisk(folder, 64 * 1024, [&] {
            AnalyticsManager::startAnalytics();
            // The file ends ten bytes before its page does: the last room on the disk.
            const std::string empty = "{\"time\":\"2023-11-14T22:13:20Z\",\"event\":\"\"}\n";
            const size_t used = readFile(path).size();
            // After start the file holds `used` bytes and a record with an empty name takes
            // empty.size() bytes, so a name of 4096 − 10 − used − empty.size() characters brings
            // the file to 4086 bytes; 'x' needs no escaping, so the record is that much longer and
            // no more.
            const std::string padding(4096 - 10 - used - empty.size(), 'x');
            AnalyticsManager::reportAnalyticsWithEvent(padding);
            ASSERT_EQ(readFile(path).size(), 4096u - 10u);
            // The rest of the disk is taken, so the record that follows cannot fit.
            fillDisk(folder);

            const std::string before = readFile(path);
            LogLines log;
            c.append();
            const std::string after = readFile(path);
            EXPECT_TRUE(after == before) << "no part of the record stays; "
                                         << after.size() - before.size() << " bytes came";
            EXPECT_EQ(log.countContaining("cannot append to " + path), c.logLines) << log.joined();
            EXPECT_EQ(log.countContaining("the file is left as it was"), c.logLines);

            // Once one page is freed, "after" appends and the file holds three names (start, the
            // padding, after), proving the failed record left nothing behind.
            freeDiskPages(folder, 1);
            AnalyticsManager::reportAnalyticsWithEvent("after");
            const std::vector<std::string> names = events();
            ASSERT_EQ(names.size(), 3u);
            EXPECT_EQ(names[0], "start");
            EXPECT_EQ(names[2], "after");
        });
        if (run == SmallDiskRun::Unavailable)
            GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_EQ(run, SmallDiskRun::Passed);
    }
}

} // namespace
