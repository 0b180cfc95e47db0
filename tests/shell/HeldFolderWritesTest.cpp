// The shell's writers under a data folder moved away while the game runs (removed, renamed,
// replaced by a copy, a link to it pointed elsewhere): the crash record, the events and the
// shell's files reach the folder the game claimed only, so nothing lands in, and no folder is
// made at, the path, where a second game may have its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <jansson.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ShellRecords.h"
#include "foundation/io/FolderClaim.h"
#include "services/AnalyticsManager.h"
#include "support/FileHelpers.h"
#include "support/FolderMoves.h"
#include "support/LogLines.h"
#include "support/shell/AnalyticsEvents.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;
namespace fs = std::filesystem;

struct Writer
{
    const char* name;
    std::function<void()> write;
    /** Its log line starts so, then names the file (below), and says why; null for a writer
     *  whose file's failures were said before. */
    const char* said;
    const char* file;
};

void writeJson(const std::string& name)
{
    json_t* value = json_object();
    json_object_set_new(value, "kept", json_true());
    EXPECT_FALSE(ShellRecords::writeJsonFile(name, value));
    json_decref(value);
}

void appendJson(const std::string& name)
{
    json_t* value = json_object();
    json_object_set_new(value, "event", json_string("mine"));
    EXPECT_FALSE(ShellRecords::appendJsonLine(name, value));
    json_decref(value);
}

const Writer kWriters[] = {
    // Its file is opened at the start, to be written from a signal handler.
    {"the_crash_record",
     [] {
         AnalyticsManager::startAnalytics();
         EXPECT_TRUE(e2d_test::abortInAChild());
     },
     "analytics: cannot open", "analytics.jsonl"},
    // Its file's failures were said at the start's record.
    {"an_event", [] { AnalyticsManager::reportAnalyticsWithEvent("CHAPTER_5"); }, nullptr, nullptr},
    {"a_whole_file_in_a_new_folder", [] { writeJson("shares/state.json"); }, "shell: cannot write",
     "shares/state.json"},
    {"a_record_two_folders_down", [] { appendJson("shares/deep/log.jsonl"); }, "shell: cannot open",
     "shares/deep/log.jsonl"},
    {"the_folders_alone",
     [] { ShellRecords::makeParents(ShellRecords::pathOf("shares/deep/x.png")); }, nullptr, nullptr},
};

class HeldFolderWritesTest : public ::testing::TestWithParam<FolderMove>
{
protected:
    ShellTestEnvironment env;
};

TEST_P(HeldFolderWritesTest, NothingIsWrittenOrMadeAtThePath)
{
    const FolderMove& move = GetParam();
    const std::string folder = env.data().dataFolder();
    const std::string base = folder.substr(0, folder.size() - std::string("/velmor/").size());
    fs::remove_all(folder);
    makeDataFolder(move, base);
    e2d::FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), e2d::FolderClaim::Result::Claimed);
    writeFile(folder + "mine", "mine");

    move.away(base);
    const auto movedAway = treeOf(base + "/velmor.moved");
    // First as the move left the path, then (where it left nothing) with a second game's folder
    // made there meanwhile.
    for (const bool secondGame : {false, true})
    {
        SCOPED_TRACE(secondGame ? "a second game's folder at the path" : "as the move left it");
        if (secondGame)
        {
            if (fs::exists(folder))
                break;
            fs::create_directory(folder);
            writeFile(folder + "theirs", "theirs");
        }
        const bool atPath = fs::exists(folder);
        const auto there = treeOf(folder);
        for (const Writer& writer : kWriters)
        {
            SCOPED_TRACE(writer.name);
            LogLines log;
            writer.write();
            EXPECT_EQ(fs::exists(folder), atPath) << "a removed data folder is not made again";
            EXPECT_EQ(treeOf(folder), there) << "the folder now at the path is not the game's";
            EXPECT_EQ(treeOf(base + "/velmor.moved"), movedAway)
                << "nor is the claimed folder changed once it is known to be elsewhere";
            if (writer.said != nullptr && !secondGame)
            {
                EXPECT_EQ(log.countContaining(std::string(writer.said) + " " + folder + writer.file +
                                              ": its folder is no longer where this game claimed it"),
                          1)
                    << log.joined();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachMove, HeldFolderWritesTest, ::testing::ValuesIn(folderMoves()),
                         folderMoveName);

TEST(HeldFolderWrites, InTheClaimedFolderTheCrashRecordIsWritten)
{
    // The same writers, with the folder where it was claimed: each lands there.
    ShellTestEnvironment env;
    const std::string folder = env.data().dataFolder();
    fs::create_directories(folder);
    e2d::FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), e2d::FolderClaim::Result::Claimed);
    AnalyticsManager::startAnalytics();
    ASSERT_TRUE(e2d_test::abortInAChild());
    const std::string records = readFile(folder + "analytics.jsonl");
    EXPECT_NE(records.find("\"event\":\"start\""), std::string::npos) << records;
    EXPECT_NE(records.find("\"event\":\"crash:SIGABRT\""), std::string::npos) << records;
    ShellRecords::makeParents(ShellRecords::pathOf("shares/deep/x.png"));
    EXPECT_TRUE(fs::is_directory(folder + "shares/deep"));
}

} // namespace
