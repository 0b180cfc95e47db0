// The shell's records in the data folder never grow past the read limit: what would take a file
// there is not written, so every record already kept stays readable, and a file over it (left
// by an older version, or planted) is set aside without being read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <jansson.h>
#include <string>
#include <unistd.h>

#include "base/ShellRecords.h"
#include "services/GameCenter.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

class ShellRecordsTest : public ::testing::Test
{
protected:
    ShellTestEnvironment env;
};

TEST_F(ShellRecordsTest, AppendedRecordsStopShortOfTheReadLimit)
{
    const std::string path = ShellRecords::pathOf("scores.jsonl");
    GameCenter* gameCenter = GameCenter::sharedGameCenter();
    ScopedReadLimit limit(2000);
    // Each record is some 70 bytes: the file fills up to the limit, never past it, whatever
    // more comes.
    LogLines log;
    size_t size = 0;
    for (int score = 1; score <= 60; ++score)
    {
        gameCenter->reportScore(score, "high_score");
        const size_t now = readFile(path).size();
        EXPECT_LE(now, 2000u);
        EXPECT_TRUE(now > size || size > 2000u - 100u) << "refused only near the limit: " << now;
        size = now;
    }
    const std::string full = readFile(path);
    ASSERT_GT(full.size(), 2000u - 100u);
    EXPECT_EQ(full.back(), '\n') << "no part of a record";
    EXPECT_EQ(log.countContaining("shell: cannot append to " + path +
                                  ": it would be larger than the read limit (2000 bytes); the "
                                  "file is left as it was"),
              1)
        << log.joined();
    EXPECT_EQ(log.lines().size(), 1u) << "said once for the run: " << log.joined();

    // The leaderboard still reads every score kept (a file past the limit would be set aside,
    // and every score with it).
    const auto records = std::count(full.begin(), full.end(), '\n');
    const auto best = GameCenter::bestScores();
    ASSERT_EQ(best.count("high_score"), 1u);
    EXPECT_EQ(best.at("high_score"), records) << "scores 1 to " << records << " were kept";
    EXPECT_EQ(readFile(path), full) << "not set aside";

    // The crash handler's append keeps the same bound.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string line(100, 'c');
    int error = 0;
    long long kept = -1;
    EXPECT_FALSE(ShellRecords::appendWhole(fd, line.data(), line.size(), &error, &kept));
    ::close(fd);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(readFile(path), full);
}

TEST_F(ShellRecordsTest, AWholeFileOverTheReadLimitIsNotWrittenAndTheOldOneIsKept)
{
    const std::string path = ShellRecords::pathOf("notifications.json");
    auto valueOf = [](size_t size) {
        json_t* value = json_object();
        json_object_set_new(value, "text", json_string(std::string(size, 'n').c_str()));
        return value;
    };
    json_t* small = valueOf(10);
    ASSERT_TRUE(ShellRecords::writeJsonFile("notifications.json", small));
    const std::string before = readFile(path);
    ScopedReadLimit limit(1024);

    LogLines log;
    json_t* big = valueOf(2000);
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_FALSE(ShellRecords::writeJsonFile("notifications.json", big));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(log.countContaining("shell: cannot write " + path +
                                  ": it would be larger than the read limit (1024 bytes); the old "
                                  "file is kept"),
              1)
        << log.joined();
    EXPECT_TRUE(ShellRecords::writeJsonFile("notifications.json", small));
    EXPECT_EQ(log.countContaining("shell: " + path + " is written again"), 1) << log.joined();
    EXPECT_EQ(log.lines().size(), 2u) << log.joined();
    json_decref(big);
    json_decref(small);
}

// Refused by their size: not even the limit's worth of a gibibyte record file is read.
TEST_F(ShellRecordsTest, AGibibyteRecordFileIsSetAsideWithoutReadingIt)
{
    const struct
    {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"scores.jsonl", [] { EXPECT_TRUE(GameCenter::bestScores().empty()); }},
        {"gamecenter.json",
         [] {
             json_t* value = ShellRecords::readJsonFile("gamecenter.json");
             EXPECT_EQ(value, nullptr);
             json_decref(value);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = ShellRecords::pathOf(c.name);
        writeSparseFile(path, 1LL << 30);
        ReadMeter meter;
        if (!meter.available())
            GTEST_SKIP() << ReadMeter::kNoReadCount;
        LogLines log;
        c.read();
        EXPECT_LT(meter.bytes(), kUnreadBytes);
        EXPECT_EQ(log.countContaining("shell: " + path + " is larger than the read limit"), 1)
            << log.joined();
        EXPECT_EQ(::access(path.c_str(), F_OK), -1) << "set aside";
    }
}

} // namespace
