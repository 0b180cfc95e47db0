// Saves that survive a kill at any instant: e2d_autoplay plays the game on a data folder of its
// own and is killed with SIGKILL, at random instants after its first completed write and at
// fixed points of its writes (between the sync and the rename of every atomic write of one act;
// between the backlog and the records of a new game and of a slot copy), then restarted from
// what is left. After every kill the folder is checked: the store parses and was not set aside,
// each record has its kind, hearts are not negative, every slot in use can be played, every
// backlog parses, and the game continued from the title reaches a line, a question or an act's
// start. And it is exact: the points on disk are those of the answers booked up to the saved
// position (the autoplay's journal tells what the last answer was), the backlog shown with each
// slot's records is theirs (lines of its act, up to the saved line), and a restart leaves no
// temporary file of an interrupted write behind.
//
// E2D_KILL_LOOP_KILLS sets the number of random kills (spread over the shards; 40 by default:
// each costs a start of the autoplay, a few seconds of a sanitizer build, and falls in the play).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "screens/CommonHelper.h"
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
constexpr int kDefaultRandomKills = 40;
constexpr int kRandomShards = 8;
/** Shards of the kills at every write of one act. */
constexpr int kWriteShards = 4;
constexpr int kHearts = 40;
/** The calendar time the plays start from. */
constexpr std::int64_t kEpoch = 1700000000;
/** Virtual seconds within which a continued game must show something. */
constexpr float kContinueLimit = 10.0f;
/** Seconds a run of the autoplay that should end by itself may take (a hang guard only). */
constexpr int kRunLimitSeconds = 600;
/** Seconds a run may take to complete its first write (a hang guard only). */
constexpr int kFirstWriteLimitSeconds = 120;
/** Random kills fall this many milliseconds after the first completed write, at most. */
constexpr int kRandomWindowMs = 1500;
const char* const kFirstWriteDone = "autoplay: first write done\n";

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
        {std::regex("Sunmir1_(PlayerFirstName|PlayerLastName|ActBranchRoute|ConversationLogStamp)_[0-9]+"),
         Type::STRING},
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
    return e2d::isAtomicTemporaryName(name);
}

/** Slot 0 as the autoplay's journal writes it: act, route, letter ("-" for none), conversation,
 *  line, and the points of the three routes. */
struct SlotZero
{
    int act = 0;
    int route = 0;
    std::string letter = "-";
    int conversation = 0;
    int line = 0;
    std::array<int, 3> points = {0, 0, 0};

    bool samePosition(const SlotZero& o) const
    {
        return act == o.act && route == o.route && letter == o.letter &&
               conversation == o.conversation && line == o.line;
    }
    std::string describe() const
    {
        return "act " + std::to_string(act) + " route " + std::to_string(route) + " letter " + letter +
               " at " + std::to_string(conversation) + "/" + std::to_string(line) + ", points " +
               std::to_string(points[0]) + " " + std::to_string(points[1]) + " " +
               std::to_string(points[2]);
    }
};

bool parseSlotZero(const std::string& text, SlotZero* slot)
{
    std::istringstream in(text);
    return static_cast<bool>(in >> slot->act >> slot->route >> slot->letter >> slot->conversation >>
                             slot->line >> slot->points[0] >> slot->points[1] >> slot->points[2]);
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

    /** Makes the autoplay's data folder a copy of `from`, with a new journal. */
    void resetKillFolder(const std::string& from)
    {
        copyFolder(from, killFolder());
        std::error_code error;
        fs::remove(journal, error);
    }

    /** Starts the autoplay on killHome; with `killAfterMs` >= 0 it is killed that long after
     *  its first completed write, else it runs until it ends by itself (a hang guard kills it). */
    AutoplayRun runAutoplay(std::vector<std::string> arguments,
                            const std::map<std::string, const char*>& kill, int killAfterMs)
    {
        arguments.push_back("--journal");
        arguments.push_back(journal);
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
            // However slow the start, the kill falls after the first write: the wait for it is
            // only a hang guard.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kFirstWriteLimitSeconds);
            bool exited = false;
            while (readFile(errPath).find(kFirstWriteDone) == std::string::npos)
            {
                if (::waitpid(pid, &run.status, WNOHANG) == pid)
                {
                    exited = true;
                    break;
                }
                if (std::chrono::steady_clock::now() > end)
                {
                    ADD_FAILURE() << "no first write within " << kFirstWriteLimitSeconds << " s";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!exited)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &run.status, 0);
            }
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
        resetKillFolder(start);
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
        checkAnswerBooked();

        // The rest is checked on a copy: continuing writes.
        home.restart();
        copyFolder(folder, home.dataFolder());
        home.restart();
        for (int slot = 0; slot <= 3; ++slot)
        {
            if (slot == 0 || SaveDataManager::getAct(slot) >= 1)
            {
                checkSlotPlayable(slot);
                checkBacklogBelongs(slot);
            }
        }
        // The store has started on the copy: nothing of an interrupted write is left.
        for (const std::string& name : entries(home.dataFolder()))
            EXPECT_FALSE(isTemporary(name)) << "left after a restart: " << name;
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

    /** A copy killed before its records were written leaves the target's old backlog waiting
     *  beside the new one: a game started on the folder shows it with the slot's records, line
     *  for line. Returns how many old backlogs with lines the kill left. */
    int checkOldBacklogsComeBack()
    {
        int withLines = 0;
        for (const std::string& name : entries(killFolder()))
        {
            std::smatch match;
            if (!std::regex_match(name, match, std::regex("conversationLog_([0-9]+)\\.plist\\.previous")))
                continue;
            const int slot = std::stoi(match[1]);
            SCOPED_TRACE("the old backlog of slot " + std::to_string(slot));
            const std::string bytes = readFile(killFolder() + "/" + name);
            const e2d::ValueMap old = e2d::plist::readMap(bytes.data(), bytes.size());
            EXPECT_TRUE(old.count("LOG")) << name << " is not a backlog";
            if (!old.count("LOG"))
                continue;
            std::vector<std::string> kept;
            for (const e2d::Value& entry : old.at("LOG").asValueVector())
                if (entry.asValueMap().at("KIND").asString() != "0")
                    kept.push_back(entry.asValueMap().at("MESSAGE_TEXT").asString());
            withLines += kept.empty() ? 0 : 1;

            home.restart();
            copyFolder(killFolder(), home.dataFolder());
            home.restart();
            std::vector<ConversationLogPlist::LogEntry> shown;
            EXPECT_TRUE(ConversationLogPlist::copyEntries(slot, shown));
            std::vector<std::string> texts;
            for (const ConversationLogPlist::LogEntry& entry : shown)
                if (entry.kind != 0)
                    texts.push_back(entry.text);
            EXPECT_EQ(texts, kept);
            EXPECT_FALSE(fs::exists(home.dataFolder() + name)) << "settled when opened";
        }
        return withLines;
    }

    /** The records of the store the autoplay left, read from its file. */
    e2d::ValueMap storedRecords() const
    {
        const std::string bytes = readFile(killFolder() + "/" + kStore);
        return e2d::plist::readMap(bytes.data(), bytes.size());
    }

    /** A record of the store the autoplay left; `otherwise` when absent. */
    int storedInt(const std::string& key, int otherwise) const
    {
        const e2d::ValueMap map = storedRecords();
        const auto found = map.find(key);
        return found == map.end() ? otherwise : found->second.asInt();
    }

    /** Slot 0 as the store the autoplay left has it, with the game's defaults for what is
     *  missing. */
    SlotZero storedSlotZero() const
    {
        const e2d::ValueMap map = storedRecords();
        auto number = [&](const std::string& name) {
            const auto found = map.find("Sunmir1_" + name);
            return found == map.end() ? 0 : found->second.asInt();
        };
        SlotZero slot;
        slot.act = number("Act_0");
        slot.route = number("ActBranch_0");
        const auto letter = map.find("Sunmir1_ActBranchRoute_0");
        if (letter != map.end() && !letter->second.asString().empty())
            slot.letter = letter->second.asString();
        slot.conversation = number("ConversationID_0");
        slot.line = number("ConversationBranchID_0");
        for (int route = 1; route <= 3; ++route)
            slot.points[route - 1] = number("AlternativePoint_0_" + std::to_string(route));
        return slot;
    }

    /** The journal's whole lines. */
    std::vector<std::string> journalLines() const
    {
        std::vector<std::string> lines;
        const std::string text = readFile(journal);
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
        {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    /** The points on disk are those of the answers booked up to the saved position: after the
     *  journal's last question (with no load or new game since, and the run not ended), its
     *  points while the position is still the question's, the answer's once it has moved on. */
    void checkAnswerBooked()
    {
        const std::vector<std::string> lines = journalLines();
        size_t ask = lines.size();
        for (size_t i = lines.size(); i-- > 0;)
        {
            if (lines[i].rfind("ask ", 0) == 0)
            {
                ask = i;
                break;
            }
        }
        if (ask == lines.size())
            return;
        SlotZero asked;
        ASSERT_TRUE(parseSlotZero(lines[ask].substr(4), &asked)) << lines[ask];
        SlotZero answered;
        bool done = false;
        for (size_t i = ask + 1; i < lines.size(); ++i)
        {
            if (lines[i] == "jump")
                return;
            if (lines[i].rfind("done ", 0) == 0)
                done = parseSlotZero(lines[i].substr(5), &answered);
        }
        const SlotZero disk = storedSlotZero();
        if (disk.act == 0)
            return; // the run has ended since: its points are gone
        if (disk.samePosition(asked))
        {
            EXPECT_EQ(disk.points, asked.points)
                << "the answer is booked at its question's line, where a resumed game books it "
                   "again: on disk "
                << disk.describe() << "; asked at " << asked.describe();
        }
        else if (done)
        {
            EXPECT_EQ(disk.points, answered.points)
                << "the position moved on without the answer's points: on disk " << disk.describe()
                << "; answered " << answered.describe();
        }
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

    /** The scenario of the slot's act, as the game layer reads it. */
    static StageList::PlistRoot* scenarioOf(int slot)
    {
        const int act = SaveDataManager::getAct(slot);
        return act >= 18 ? StageList::PlistRoot::create(SaveDataManager::getActBranch(slot), act,
                                                        SaveDataManager::getActBranchRoute(slot))
                         : StageList::PlistRoot::create(act);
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
        StageList::PlistRoot* scenario = scenarioOf(slot);
        ASSERT_NE(scenario, nullptr) << "act " << act;
        e2d::__Array* lines = scenario->getConversation(std::to_string(conversation));
        ASSERT_NE(lines, nullptr) << "act " << act << " has no conversation " << conversation;
        const int line = SaveDataManager::getConversationBranchID(slot);
        EXPECT_GE(line, 0);
        EXPECT_LT(line, static_cast<int>(lines->count())) << "conversation " << conversation;
    }

    /** The backlog the game shows with the slot's records is theirs: empty before the act's
     *  first line; otherwise (unless it was dropped as not theirs, which leaves it empty) lines
     *  of the slot's act as its scenario has them, the last of them the saved line or the one
     *  read before it. */
    void checkBacklogBelongs(int slot)
    {
        SCOPED_TRACE("the backlog of slot " + std::to_string(slot));
        struct Logged
        {
            int conversation;
            int line;
            std::string text;
        };
        std::vector<Logged> lines;
        int answers = 0;
        ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(slot);
        ASSERT_NE(log, nullptr);
        e2d::__Array* array = log->getLogArray();
        for (int i = 0; array && i < static_cast<int>(array->count()); ++i)
        {
            using ConversationLogPlist::LogArrayData;
            e2d::__Dictionary* entry = ConversationLogPlist::PlistRoot::getEntry(array, i);
            const int kind = LogArrayData::toInt(LogArrayData::getKind(entry));
            if (kind == 1)
                lines.push_back({LogArrayData::toInt(LogArrayData::getConversationId(entry)),
                                 LogArrayData::toInt(LogArrayData::getMessageId(entry)),
                                 LogArrayData::toText(LogArrayData::getMessageText(entry))});
            answers += kind == 2 ? 1 : 0;
        }
        log->release();

        const int conversation = SaveDataManager::getConversationID(slot);
        const int saved = SaveDataManager::getConversationBranchID(slot);
        if (SaveDataManager::getAct(slot) == 0 || conversation <= 0)
        {
            EXPECT_TRUE(lines.empty() && answers == 0)
                << lines.size() << " lines and " << answers << " answers before the act's first line";
            return;
        }
        if (lines.empty())
            return;
        StageList::PlistRoot* scenario = scenarioOf(slot);
        ASSERT_NE(scenario, nullptr);
        const std::string surname = SaveDataManager::getPlayerLastName(slot);
        const std::string givenName = SaveDataManager::getPlayerFirstName(slot);
        auto textOf = [&](int id, int index, bool* found) {
            e2d::__Dictionary* entry = StageList::getEntry(scenario->getConversation(std::to_string(id)), index);
            *found = entry != nullptr;
            return entry ? CommonHelper::replaceNamePlaceholders(StageList::getMessage(entry), surname, givenName)
                         : std::string();
        };
        for (const Logged& logged : lines)
        {
            bool found = false;
            const std::string text = textOf(logged.conversation, logged.line, &found);
            EXPECT_TRUE(found && text == logged.text)
                << "line " << logged.conversation << "/" << logged.line << " \"" << logged.text
                << "\" is not that line of act " << SaveDataManager::getAct(slot);
        }
        // Lines without text are never logged: the saved line may follow some.
        auto silentUpTo = [&](int from, int to) {
            for (int i = from; i < to; ++i)
            {
                bool found = false;
                if (!textOf(conversation, i, &found).empty())
                    return false;
            }
            return true;
        };
        const Logged& last = lines.back();
        if (last.conversation == conversation)
            EXPECT_TRUE(last.line <= saved && silentUpTo(last.line + 1, saved))
                << "the last line logged is " << last.line << " of conversation " << conversation
                << ", the saved line " << saved;
        else
            EXPECT_TRUE(silentUpTo(0, saved))
                << "the saved line " << conversation << "/" << saved << " follows lines the backlog "
                << "lacks; its last is " << last.conversation << "/" << last.line;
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
    /** The autoplay's journal, kept over the runs on one data folder. */
    std::string journal = output.file("journal");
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
    std::uniform_int_distribution<int> after(0, kRandomWindowMs);
    int inside = 0;
    for (int i = 0; i < kills && !HasFatalFailure(); ++i)
    {
        const std::string seed = std::to_string(random());
        const std::string epoch = std::to_string(kEpoch + 3600 * i);
        const int ms = after(random);
        const AutoplayRun run = runAutoplay({"--seed", seed, "--epoch", epoch}, {}, ms);
        ASSERT_TRUE(run.killed()) << "kill " << i << " " << ms << " ms after the first write: "
                                  << run.describe();
        inside += checkAfterKill("kill " + std::to_string(i) + ", " + std::to_string(ms) +
                                 " ms after the first write, seed " + seed) > 0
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
        resetKillFolder(start);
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
 *  progress (which keeps its records and its backlog). Then the autoplay goes on from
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
            resetKillFolder(start);
            arguments.push_back("--new-game");
        }
        else
        {
            resetKillFolder(seedHome.file("none"));
        }
        storeSeen = false;
        const AutoplayRun run = runAutoplay(arguments, {{"E2D_KILL_BETWEEN", "newgame:1"}}, -1);
        ASSERT_TRUE(run.killed()) << run.describe();
        EXPECT_NE(run.err.find("killed between the backlog and the records of new game 1"),
                  std::string::npos)
            << run.err;
        // Over a game, its records stand, with its backlog when it had one; else no game is in
        // progress yet.
        EXPECT_EQ(storedInt("Sunmir1_Act_0", 0), overAGame ? 3 : 0);
        checkOldBacklogsComeBack();
        checkAfterKill("new game");
        const AutoplayRun again = runAutoplay({"--seed", "6", "--epoch", std::to_string(kEpoch), "--seconds", "20"},
                                      {}, -1);
        EXPECT_TRUE(again.exitedCleanly()) << again.describe();
        checkAfterKill("after the restart");
    }
}

/** Between the backlog and the records of each of the first slot copies of a play (saves into
 *  slots 1 to 3 and loads into slot 0), each from the same start: the target's old backlog comes
 *  back with its records. Then the play goes on. */
TEST_F(KillLoopTest, KilledBetweenTheTwoFilesOfASlotCopy)
{
    AutoplayRun count;
    playOneAct(&count);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string>& arguments = oneActArguments();
    const long copies = count.summary("slot-copies");
    ASSERT_GT(count.summary("loads"), 0) << count.out;
    int keptWithLines = 0;
    for (long n = 1; n <= copies && !HasFatalFailure(); ++n)
    {
        resetKillFolder(start);
        const std::string between = "copy:" + std::to_string(n);
        const AutoplayRun run = runAutoplay(arguments, {{"E2D_KILL_BETWEEN", between.c_str()}}, -1);
        ASSERT_TRUE(run.killed()) << between << ": " << run.describe();
        EXPECT_NE(run.err.find("killed between the backlog and the records of slot copy " +
                               std::to_string(n)),
                  std::string::npos)
            << run.err;
        keptWithLines += checkOldBacklogsComeBack();
        checkAfterKill(between);
        const AutoplayRun again = runAutoplay(arguments, {}, -1);
        EXPECT_TRUE(again.exitedCleanly()) << between << ", restarted: " << again.describe();
    }
    std::printf("kills between the files of a slot copy: %ld\n", copies);
    EXPECT_GT(keptWithLines, 0) << "no copy was killed over a backlog with lines";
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
