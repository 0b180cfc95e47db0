/*
 * Exercises the shared GameCenter against the shell test environment. Starting it logs success at
 * once, but the local player is authenticated only when the environment runs its due work. That
 * step writes an id of the form L: plus sixteen hex digits into gamecenter.json, and a later
 * authentication keeps the same id. When switched off by its environment variable, the centre
 * fails and writes nothing. Reported scores are appended to scores.jsonl and read back as the best
 * per category, and a records file above the read limit is moved aside intact and read as missing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "services/GameCenter.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

class GameCenterTest : public ::testing::Test
{
protected:
    // Declared before gameCenter, so the environment is constructed before the shared instance is
    // fetched, as members initialise in declaration order.
    ShellTestEnvironment env;
    GameCenter* gameCenter = GameCenter::sharedGameCenter();
};

TEST_F(GameCenterTest, StartAuthenticatesOnTheNextTurnWithBothLines)
{
    // Made before the calls whose lines it counts.
    LogLines log;
    EXPECT_EQ(GameCenter::sharedGameCenter(), gameCenter);
    EXPECT_TRUE(gameCenter->startGameCenter());
    EXPECT_EQ(log.countContaining("startGameCenter OK"), 1);
    // Authentication is deferred: start alone has not logged the player yet.
    EXPECT_EQ(log.countContaining("Alias : "), 0);
    env.runDue();
    ASSERT_EQ(log.countContaining("Alias : "), 1) << log.joined();
    ASSERT_EQ(log.countContaining("Player ID : L:"), 1);
    const std::string id = gameCenter->getLocalPlayer().playerID;
    // Upper-case hex only, e.g. L:0123456789ABCDEF.
    EXPECT_TRUE(std::regex_match(id, std::regex("L:[0-9A-F]{16}"))) << id;
    EXPECT_FALSE(gameCenter->getLocalPlayer().alias.empty());
    EXPECT_NE(readFile(ShellRecords::pathOf("gamecenter.json")).find(id), std::string::npos);

    // The id is made once.
    gameCenter->authenticateLocalPlayer();
    // The second authentication must reuse the id stored in the record, not make a new one.
    env.runDue();
    EXPECT_EQ(gameCenter->getLocalPlayer().playerID, id);
}

TEST_F(GameCenterTest, SwitchedOffItFailsAndAuthenticatesNothing)
{
    {
        // The variable is set only while the settings are reset, so the switch-off is taken into
        // the settings and outlasts the variable itself.
        ScopedEnv off("VELMOR_GAMECENTER", "0");
        ShellSettings::resetToDefaults();
    }
    LogLines log;
    EXPECT_FALSE(gameCenter->isGameCenterAPIAvailable());
    EXPECT_FALSE(gameCenter->startGameCenter());
    env.runDue();
    // Counted by the prefix of the failure line.
    EXPECT_EQ(log.countContaining("startGameCenter Faile"), 1);
    EXPECT_EQ(log.countContaining("Alias"), 0);
    // Authentication never ran, so the player's record stays empty.
    EXPECT_EQ(readFile(ShellRecords::pathOf("gamecenter.json")), "");
}

TEST_F(GameCenterTest, ScoresAreRecordedAndTheBestOfEachCategoryKept)
{
    // Per category the highest score wins: high_score sees 120, 300 and 90 and keeps 300; other
    // has only -5.
    gameCenter->reportScore(120, "high_score");
    gameCenter->reportScore(300, "high_score");
    gameCenter->reportScore(-5, "other");
    gameCenter->reportScore(90, "high_score");
    const std::string file = readFile(ShellRecords::pathOf("scores.jsonl"));
    // A record line carries the category before its score.
    EXPECT_NE(file.find("\"category\":\"high_score\",\"score\":300"), std::string::npos) << file;
    const auto best = GameCenter::bestScores();
    // One entry per category, however many scores were reported in it.
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best.at("high_score"), 300);
    EXPECT_EQ(best.at("other"), -5);
}

TEST_F(GameCenterTest, RecordsOverTheReadLimitAreSetAsideUnreadAndStartAfresh)
{
    // Whole records, only larger than the limit: their size alone makes them damaged.
    std::string scores;
    // Each line is about 70 bytes, so 40 of them are well past the 1024-byte limit set below.
    for (int i = 0; i < 40; ++i)
        scores += "{\"time\":\"2024-01-01T00:00:00Z\",\"category\":\"high_score\",\"score\":999}\n";
    // 2000 padding bytes alone pass the limit, though the id inside is well formed.
    const std::string player = "{\"playerID\": \"L:0123456789ABCDEF\", \"padding\": \"" +
                               std::string(2000, 'p') + "\"}\n";
    // The limit holds for this test's scope only.
    ScopedReadLimit limit(1024);
    const struct
    {
        const char* name;
        std::string bytes;
        // True when reading the file behaves as if it were not there.
        std::function<bool()> readsAsMissing;
    } cases[] = {
        {"scores.jsonl", scores, [] { return GameCenter::bestScores().empty(); }},
        {"gamecenter.json", player,
         [this] {
             gameCenter->authenticateLocalPlayer();
             env.runDue();
             const std::string id = gameCenter->getLocalPlayer().playerID;
             // A fresh id is made rather than the oversized record's L:0123456789ABCDEF.
             return std::regex_match(id, std::regex("L:[0-9A-F]{16}")) && id != "L:0123456789ABCDEF";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = ShellRecords::pathOf(c.name);
        // Written before LogLines is made, so only the read's lines are counted.
        writeFile(path, c.bytes);
        LogLines log;
        EXPECT_TRUE(c.readsAsMissing());
        // The set-aside path follows this prefix in the same log line.
        const std::string prefix =
            "shell: " + path + " is larger than the read limit (1024 bytes); set aside as ";
        ASSERT_EQ(log.countContaining(prefix), 1) << log.joined();
        for (const std::string& line : log.lines())
        {
            // rfind from position 0 tests whether the line starts with the prefix.
            if (line.rfind(prefix, 0) == 0)
            {
                // The path runs to the newline; with none, find gives npos, and substr then takes
                // the rest of the line.
                const std::string aside = line.substr(prefix.size(), line.find('\n') - prefix.size());
                // The moved-aside file keeps every original byte.
                EXPECT_EQ(readFile(aside), c.bytes) << "nothing is deleted";
            }
        }
    }
}

} // namespace
