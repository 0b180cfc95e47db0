// Saves that survive a kill at any instant: e2d_autoplay plays the game on a data folder of its
// own and is killed with SIGKILL, at random instants and at fixed points of its writes (between
// the sync and the rename of every atomic write of one act; between the backlog and the records
// of a new game and of a slot copy), then restarted from what is left. After every kill the
// folder is checked: the store parses and was not set aside, each record has its kind, hearts
// are not negative, every slot in use can be played, every backlog parses, and the game
// continued from the title reaches a line, a question or an act's start.
//
// E2D_KILL_LOOP_KILLS sets the number of random kills (spread over the shards; 100 by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/io/Plist.h"
#include "screens/TitleLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/StageFactory.h"
#include "story/StageList.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/game/AnswerPlans.h"
#include "support/game/BrainPlayer.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PlayBrain.h"

namespace {

using namespace e2d_test;
namespace fs = std::filesystem;

const char* const kStore = "UserDefaults.plist";
/** Random kills in all, by default, and the shards (CTest entries) that share them. */
constexpr int kDefaultRandomKills = 100;
constexpr int kRandomShards = 4;
/** Shards of the kills at every write of one act. */
constexpr int kWriteShards = 4;
constexpr int kHearts = 40;
/** The calendar time the plays start from. */
constexpr std::int64_t kEpoch = 1700000000;
/** Virtual seconds within which a continued game must show something. */
constexpr float kContinueLimit = 10.0f;
/** Seconds a run of the autoplay that should end by itself may take (a hang guard only). */
constexpr int kRunLimitSeconds = 600;

std::string autoplayProgram()
{
#ifdef VELMOR_AUTOPLAY
    return VELMOR_AUTOPLAY;
#else
    return "e2d_autoplay";
#endif
}

/** The records the game writes, by key, and the kind each is written as. */
const std::vector<std::pair<std::regex, e2d::Value::Type>>& recordKinds()
{
    using Type = e2d::Value::Type;
    static const std::vector<std::pair<std::regex, Type>> kinds = {
        {std::regex("Sunmir1_(PlayerFirstName|PlayerLastName|ActBranchRoute)_[0-9]+"), Type::STRING},
        {std::regex("Sunmir1_(SaveData_Partner|SaveData_Date|Act|ActBranch|ConversationID|"
                    "ConversationBranchID)_[0-9]+"),
         Type::INTEGER},
        {std::regex("Sunmir1_AlternativePoint_[0-9]+_[0-9]+"), Type::INTEGER},
        {std::regex("Sunmir1_Still_Removal_[0-9]+_[0-9]+"), Type::BOOLEAN},
        {std::regex("Sunmir1_(Setting_Volume_BGM|Setting_Volume_SE|Setting_Text_Speed|"
                    "Setting_Push_Notification|Setting_Effect|Energy_Item|Setting_Text_Auto|"
                    "Setting_Text_Skip|ClearCount|GameOverCount)"),
         Type::INTEGER},
        {std::regex("Sunmir1_(Is_Reviewed|ClearPopUp)"), Type::BOOLEAN},
        {std::regex("TimersManager_[a-z_]+_(max_slots|slots)"), Type::INTEGER},
        {std::regex("TimersManager_[a-z_]+_(elapsed_seconds|seconds)"), Type::STRING},
    };
    return kinds;
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isTemporary(const std::string& name)
{
    return name.size() > 1 && name[0] == '.' && name.find(".tmp-") != std::string::npos;
}

/** Replaces `to` by a copy of `from` (both data folders). */
void copyFolder(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::remove_all(to, error);
    fs::create_directories(to);
    if (fs::exists(from))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

/** How a run of the autoplay ended. */
struct AutoplayRun
{
    int status = 0;
    std::string out;
    std::string err;

    bool killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
    bool exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string describe() const
    {
        return (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                  : "signal " + std::to_string(WTERMSIG(status))) +
               "\nstderr:\n" + err.substr(err.size() > 6000 ? err.size() - 6000 : 0);
    }
    /** A number printed on the summary line after the word. */
    long summary(const std::string& word) const
    {
        const size_t at = out.rfind("autoplay: writes ");
        if (at == std::string::npos)
            return -1;
        const size_t w = out.find(" " + word + " ", at);
        return w == std::string::npos ? -1 : std::atol(out.c_str() + w + word.size() + 2);
    }
};

class KillLoopTest : public GameScreenFixture
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options o;
        o.resources = generatedPack();
        return o;
    }

    /** The autoplay's data folder ("<killHome>/velmor"). */
    std::string killFolder() const { return killHome.path() + "/velmor"; }

    /** Starts the autoplay on killHome; with `killAfterMs` >= 0 it is killed that long after
     *  its start, else it runs until it ends by itself (a hang guard kills it). */
    AutoplayRun runAutoplay(const std::vector<std::string>& arguments,
                            const std::map<std::string, const char*>& kill, int killAfterMs)
    {
        fs::create_directories(cacheHome);
        std::map<std::string, const char*> env = {
            {"XDG_DATA_HOME", killHome.path().c_str()},
            {"XDG_CACHE_HOME", cacheHome.c_str()},
            {"E2D_KILL_AT_WRITE", nullptr},
            {"E2D_KILL_BETWEEN", nullptr},
        };
        for (const auto& [name, value] : kill)
            env[name] = value;
        const std::string outPath = output.file("out");
        const std::string errPath = output.file("err");
        AutoplayRun run;
        const pid_t pid = spawnProgram(autoplayProgram(), arguments, env, outPath, errPath);
        if (pid < 0)
        {
            ADD_FAILURE() << "could not start " << autoplayProgram();
            return run;
        }
        if (killAfterMs >= 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &run.status, 0);
        }
        else
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
            while (::waitpid(pid, &run.status, WNOHANG) == 0)
            {
                if (std::chrono::steady_clock::now() > end)
                {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &run.status, 0);
                    ADD_FAILURE() << "the autoplay hung";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        run.out = readFile(outPath);
        run.err = readFile(errPath);
        return run;
    }

    /** Slot 0 at the boundary before `act` of the plan's play, with hearts, as the folder the
     *  fixed kill points start from. */
    void seedAtAct(const std::string& ending, int act, const std::string& folder)
    {
        std::vector<AnswerPlan> plans;
        std::string error;
        ASSERT_TRUE(loadAnswerPlans(&plans, &error)) << error;
        auto plan = std::find_if(plans.begin(), plans.end(),
                                 [&](const AnswerPlan& p) { return p.ending == ending; });
        ASSERT_NE(plan, plans.end()) << ending;
        PlanPosition position;
        ASSERT_TRUE(planPositionAt(*plan, act, &position, &error)) << error;
        seedSlotZero(position, SaveDataManager::kDefaultFirstName, SaveDataManager::kDefaultLastName);
        topUpHearts();
        home.restart();
        copyFolder(home.dataFolder(), folder);
    }

    /** The autoplay's arguments for the act of the fixed kill points. */
    static const std::vector<std::string>& oneActArguments()
    {
        static const std::vector<std::string> arguments = {"--seed", "11", "--epoch",
                                                           std::to_string(kEpoch), "--stop-after-act"};
        return arguments;
    }

    /** Seeds `start` before act 2 and plays that act once, unkilled, from a copy of it: `count`
     *  tells its writes and copies, which every run from the same start repeats. */
    void playOneAct(AutoplayRun* count)
    {
        seedAtAct("bad-act6", 2, start);
        ASSERT_FALSE(HasFatalFailure());
        copyFolder(start, killFolder());
        *count = runAutoplay(oneActArguments(), {}, -1);
        ASSERT_TRUE(count->exitedCleanly()) << count->describe();
    }

    /** Hearts enough that no start waits for them. */
    static void topUpHearts()
    {
        TimersManager* timers = TimersManager::getInstance();
        timers->addSlots(TimersManager::kHearts, kHearts - timers->getSlots(TimersManager::kHearts));
    }

    /** Everything a kill must leave whole (see the file's comment); the number of temporary
     *  files the kill left (more than 0: it fell inside a write). */
    int checkAfterKill(const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::string folder = killFolder();
        int newTemporaries = 0;
        for (const std::string& name : entries(folder))
        {
            EXPECT_EQ(name.find(".unreadable-"), std::string::npos) << "set aside: " << name;
            if (isTemporary(name) && temporaries.insert(name).second)
                ++newTemporaries;
        }
        checkStoreFile(folder + "/" + kStore);

        // The rest is checked on a copy: continuing writes.
        home.restart();
        copyFolder(folder, home.dataFolder());
        home.restart();
        for (int slot = 0; slot <= 3; ++slot)
        {
            if (slot == 0 || SaveDataManager::getAct(slot) >= 1)
                checkSlotPlayable(slot);
        }
        for (const std::string& name : entries(home.dataFolder()))
        {
            std::smatch match;
            if (std::regex_match(name, match, std::regex("conversationLog_([0-9]+)\\.plist")))
            {
                std::string text;
                EXPECT_TRUE(ConversationLogPlist::PlistRoot::readFileText(std::stoi(match[1]), text))
                    << name << " does not parse:\n" << readFile(home.dataFolder() + name);
            }
        }
        checkContinues();
        for (const std::string& name : entries(home.dataFolder()))
            EXPECT_EQ(name.find(".unreadable-"), std::string::npos) << "set aside on continuing: " << name;
        return newTemporaries;
    }

    /** A record of the store the autoplay left, read from its file; `otherwise` when absent. */
    int storedInt(const std::string& key, int otherwise) const
    {
        const std::string bytes = readFile(killFolder() + "/" + kStore);
        const e2d::ValueMap map = e2d::plist::readMap(bytes.data(), bytes.size());
        const auto found = map.find(key);
        return found == map.end() ? otherwise : found->second.asInt();
    }

    void checkStoreFile(const std::string& path)
    {
        std::string bytes;
        if (!fs::exists(path))
        {
            EXPECT_FALSE(storeSeen) << "the store is gone";
            return;
        }
        storeSeen = true;
        bytes = readFile(path);
        const e2d::Value root = e2d::plist::read(bytes.data(), bytes.size());
        ASSERT_EQ(root.getType(), e2d::Value::Type::MAP) << "the store does not parse:\n" << bytes;
        for (const auto& [key, value] : root.asValueMap())
        {
            if (key.rfind("Sunmir1_", 0) != 0 && key.rfind("TimersManager_", 0) != 0)
                continue;
            const auto kind = std::find_if(recordKinds().begin(), recordKinds().end(),
                                           [&](const auto& k) { return std::regex_match(key, k.first); });
            if (kind == recordKinds().end())
            {
                ADD_FAILURE() << "a record the game does not write: " << key;
                continue;
            }
            EXPECT_EQ(value.getType(), kind->second) << key;
            if (std::regex_match(key, std::regex("TimersManager_[a-z_]+_slots")) &&
                value.getType() == e2d::Value::Type::INTEGER)
            {
                EXPECT_GE(value.asInt(), 0) << key;
            }
        }
    }

    void checkSlotPlayable(int slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int act = SaveDataManager::getAct(slot);
        if (act == 0)
            return;
        const int route = SaveDataManager::getActBranch(slot);
        const std::string letter = SaveDataManager::getActBranchRoute(slot);
        ASSERT_NE(StageFactory::stageKeyFor(route, act, letter), nullptr)
            << "act " << act << " route " << route << " letter \"" << letter << "\"";
        const int conversation = SaveDataManager::getConversationID(slot);
        if (conversation == -1 || conversation == 0)
            return;
        StageList::PlistRoot* scenario = act >= 18 ? StageList::PlistRoot::create(route, act, letter)
                                                   : StageList::PlistRoot::create(act);
        ASSERT_NE(scenario, nullptr) << "act " << act;
        e2d::__Array* lines = scenario->getConversation(std::to_string(conversation));
        ASSERT_NE(lines, nullptr) << "act " << act << " has no conversation " << conversation;
        const int line = SaveDataManager::getConversationBranchID(slot);
        EXPECT_GE(line, 0);
        EXPECT_LT(line, static_cast<int>(lines->count())) << "conversation " << conversation;
    }

    /** Title, then continue (or a new game when none is in progress): a line, a question or an
     *  act's start within the limit. */
    void checkContinues()
    {
        topUpHearts();
        world().runScene(TitleLayer::createScene());
        PlayBrain::Options options;
        options.newGame = SaveDataManager::getAct(0) == 0;
        options.fallbackAnswer = 1;
        PlayBrain brain(options);
        BrainPlayer player(world(), brain);
        const double end = world().elapsed() + kContinueLimit;
        auto reached = [&] {
            if (!dynamic_cast<GameScene*>(world().runningScene()))
                return false;
            GameLayer* game = world().find<GameLayer>("GameLayer");
            return world().findNode("ConversationLayer") || world().findNode("AlternativeLayer") ||
                   (game && game->getChildByTag(GameLayer::kTagStage));
        };
        std::string failure;
        while (!reached() && world().elapsed() < end)
        {
            if (player.play(0.1, &failure) || brain.lastReason().rfind("fail:", 0) == 0)
                break;
        }
        world().layOutLabels();
        EXPECT_TRUE(reached()) << "no line, question or act start within " << kContinueLimit
                               << " s (" << brain.lastReason() << ")\n"
                               << failure << "\n" << world().sceneGraph();
    }

    TempDir killHome;
    TempDir output;
    /** The folder the fixed kill points start from. */
    TempDir seedHome;
    std::string start = seedHome.file("velmor");
    std::string cacheHome = output.file("cache");
    std::set<std::string> temporaries;
    bool storeSeen = false;
};

int randomKills()
{
    const char* env = std::getenv("E2D_KILL_LOOP_KILLS");
    const int kills = env ? std::atoi(env) : kDefaultRandomKills;
    return std::max(kills, 1);
}

class RandomKillTest : public KillLoopTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RandomKillTest, KilledAtRandomInstantsAndRestartedFromWhatIsLeft)
{
    const int shard = GetParam();
    const int total = randomKills();
    const int kills = total / kRandomShards + (shard < total % kRandomShards ? 1 : 0);
    std::mt19937 random(7919u * static_cast<unsigned>(shard + 1));
    std::uniform_int_distribution<int> after(5, 1500);
    int inside = 0;
    for (int i = 0; i < kills && !HasFatalFailure(); ++i)
    {
        const std::string seed = std::to_string(random());
        const std::string epoch = std::to_string(kEpoch + 3600 * i);
        const int ms = after(random);
        const AutoplayRun run = runAutoplay({"--seed", seed, "--epoch", epoch}, {}, ms);
        ASSERT_TRUE(run.killed()) << "kill " << i << " after " << ms << " ms: " << run.describe();
        inside += checkAfterKill("kill " + std::to_string(i) + " after " + std::to_string(ms) +
                                 " ms, seed " + seed) > 0
                      ? 1
                      : 0;
    }
    EXPECT_TRUE(storeSeen) << "no run got as far as its first write";
    std::printf("random kills: %d, inside a write: %d\n", kills, inside);
    RecordProperty("kills", kills);
    RecordProperty("inside_a_write", inside);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomKillTest, ::testing::Range(0, kRandomShards));

class WriteKillTest : public KillLoopTest, public ::testing::WithParamInterface<int>
{
};

/** Every atomic write of one act (its lines, its saves and loads, its end), killed between its
 *  sync and its rename, each from the same start. */
TEST_P(WriteKillTest, KilledBetweenTheSyncAndTheRenameOfEachWriteOfAnAct)
{
    const int shard = GetParam();
    AutoplayRun count;
    playOneAct(&count);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string>& arguments = oneActArguments();
    const long writes = count.summary("writes");
    ASSERT_GT(writes, 10) << count.out;
    EXPECT_GT(count.summary("slot-copies"), 0) << "the act has saves or loads";

    int kills = 0;
    for (long k = 1 + shard; k <= writes && !HasFatalFailure(); k += kWriteShards)
    {
        copyFolder(start, killFolder());
        temporaries.clear();
        const std::string at = std::to_string(k);
        const AutoplayRun run = runAutoplay(arguments, {{"E2D_KILL_AT_WRITE", at.c_str()}}, -1);
        ASSERT_TRUE(run.killed()) << "write " << k << ": " << run.describe();
        EXPECT_NE(run.err.find("killed between the sync and the rename of write " + at + " "),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(checkAfterKill("write " + at), 1) << "the temporary file of the write is left";
        ++kills;
    }
    std::printf("kills between sync and rename: %d of the act's %ld writes\n", kills, writes);
}

INSTANTIATE_TEST_SUITE_P(Shards, WriteKillTest, ::testing::Range(0, kWriteShards));

/** Between the backlog and the records of a new game: from a fresh install, and over a game in
 *  progress (which keeps its records with an empty backlog). Then the autoplay goes on from
 *  what is left. */
TEST_F(KillLoopTest, KilledBetweenTheTwoFilesOfANewGame)
{
    seedAtAct("bad-act6", 3, start);
    ASSERT_FALSE(HasFatalFailure());
    for (bool overAGame : {false, true})
    {
        SCOPED_TRACE(overAGame ? "over a game in progress" : "fresh install");
        std::vector<std::string> arguments = {"--seed", "5", "--epoch", std::to_string(kEpoch)};
        if (overAGame)
        {
            copyFolder(start, killFolder());
            arguments.push_back("--new-game");
        }
        else
        {
            copyFolder(seedHome.file("none"), killFolder());
        }
        storeSeen = false;
        const AutoplayRun run = runAutoplay(arguments, {{"E2D_KILL_BETWEEN", "newgame:1"}}, -1);
        ASSERT_TRUE(run.killed()) << run.describe();
        EXPECT_NE(run.err.find("killed between the backlog and the records of new game 1"),
                  std::string::npos)
            << run.err;
        // Over a game, its records stand (with the new game's empty backlog); else no game is
        // in progress yet.
        EXPECT_EQ(storedInt("Sunmir1_Act_0", 0), overAGame ? 3 : 0);
        checkAfterKill("new game");
        const AutoplayRun again = runAutoplay({"--seed", "6", "--epoch", std::to_string(kEpoch), "--seconds", "20"},
                                      {}, -1);
        EXPECT_TRUE(again.exitedCleanly()) << again.describe();
        checkAfterKill("after the restart");
    }
}

/** Between the backlog and the records of each of the first slot copies of a play (saves into
 *  slots 1 to 3 and loads into slot 0), each from the same start; then the play goes on. */
TEST_F(KillLoopTest, KilledBetweenTheTwoFilesOfASlotCopy)
{
    AutoplayRun count;
    playOneAct(&count);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string>& arguments = oneActArguments();
    const long copies = count.summary("slot-copies");
    ASSERT_GT(count.summary("loads"), 0) << count.out;
    for (long n = 1; n <= copies && !HasFatalFailure(); ++n)
    {
        copyFolder(start, killFolder());
        const std::string between = "copy:" + std::to_string(n);
        const AutoplayRun run = runAutoplay(arguments, {{"E2D_KILL_BETWEEN", between.c_str()}}, -1);
        ASSERT_TRUE(run.killed()) << between << ": " << run.describe();
        EXPECT_NE(run.err.find("killed between the backlog and the records of slot copy " +
                               std::to_string(n)),
                  std::string::npos)
            << run.err;
        checkAfterKill(between);
        const AutoplayRun again = runAutoplay(arguments, {}, -1);
        EXPECT_TRUE(again.exitedCleanly()) << between << ", restarted: " << again.describe();
    }
    std::printf("kills between the files of a slot copy: %ld\n", copies);
}

/** The kill points belong to the test program: the game itself writes its store with them set
 *  and goes on. */
TEST(KillPoints, TheGameIgnoresThem)
{
    TempDir data;
    const ProgramRun run =
        runProgram(VELMOR_PROGRAM, {"--headless", "--frames", "30"},
                   {{"E2D_RESOURCES", GameScreenFixture::generatedPack().c_str()},
                    {"XDG_DATA_HOME", data.path().c_str()},
                    {"XDG_CACHE_HOME", data.file("cache").c_str()},
                    {"E2D_KILL_AT_WRITE", "1"},
                    {"E2D_KILL_BETWEEN", "newgame:1"},
                    {"DISPLAY", nullptr},
                    {"WAYLAND_DISPLAY", nullptr}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(data.file(std::string("velmor/") + kStore))) << "the store was written";
    EXPECT_EQ(run.err.find("killed"), std::string::npos);
}

} // namespace
