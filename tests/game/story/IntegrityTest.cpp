// Writers of records that belong together, killed at varying moments, and the slot copy with a
// failure at each step of its writes: what is on disk afterwards is always one whole state.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "StoryTestSupport.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/WrittenStates.h"

namespace e2d {
/** Test names and messages show the step by name. */
void PrintTo(AtomicWriteStep step, std::ostream* out)
{
    static const char* const names[] = {"None", "Create", "Write", "Sync", "Rename", "SyncDir"};
    *out << names[static_cast<int>(step)];
}
} // namespace e2d

using ConversationLogPlist::LogArrayData;
using ConversationLogPlist::PlistRoot;
using SDM = SaveDataManager;

namespace {

using namespace e2d_test;

/** A slot state numbered g: every record says g, so a mix of two states shows. */
void writeGeneration(int slot, int g)
{
    SDM::Batch batch;
    SDM::setPlayerFirstName(slot, "名" + std::to_string(g));
    SDM::setPlayerLastName(slot, "姓" + std::to_string(g));
    SDM::setSaveDataDate(slot, 1600000000 + g);
    SDM::setAct(slot, 2 + g % 15);
    SDM::setActBranch(slot, 1 + g % 3);
    SDM::setActBranchRoute(slot, g % 2 ? "a" : "b");
    SDM::setConversationID(slot, 10 * g);
    SDM::setConversationBranchID(slot, g);
    for (int route = 1; route <= 3; ++route)
        SDM::setAlternativePoint(slot, route, route * g);
}

/** The generation the slot holds whole, or -1 (with the reason) when its records are mixed. */
int generationOf(int slot, std::string& why)
{
    const int g = SDM::getConversationBranchID(slot);
    const bool whole = SDM::getPlayerFirstName(slot) == "名" + std::to_string(g) &&
                       SDM::getPlayerLastName(slot) == "姓" + std::to_string(g) &&
                       SDM::getSaveDataDate(slot) == 1600000000 + g && SDM::getAct(slot) == 2 + g % 15 &&
                       SDM::getActBranch(slot) == 1 + g % 3 &&
                       SDM::getActBranchRoute(slot) == (g % 2 ? "a" : "b") &&
                       SDM::getConversationID(slot) == 10 * g &&
                       SDM::getAlternativePoint(slot, 1) == g && SDM::getAlternativePoint(slot, 2) == 2 * g &&
                       SDM::getAlternativePoint(slot, 3) == 3 * g;
    if (!whole)
        why = "line " + std::to_string(g) + ", act " + std::to_string(SDM::getAct(slot)) + ", id " +
              std::to_string(SDM::getConversationID(slot)) + ", name " + SDM::getPlayerFirstName(slot);
    return whole ? g : -1;
}

/** The slot's backlog with one line whose text is the generation. */
void writeBacklogGeneration(int slot, int g)
{
    PlistRoot* log = PlistRoot::open(slot);
    if (!log)
        return;
    e2d::__Dictionary* entry = PlistRoot::getLastEntry(log->getLogArray());
    LogArrayData::setKind(entry, 1);
    LogArrayData::setConversationId(entry, 10 * g);
    LogArrayData::setMessageText(entry, std::to_string(g));
    log->save();
    log->release();
}

/** The generation of the slot's backlog as the game shows it (the text of its one line), or
 *  -1 when it shows none. */
int shownBacklogGeneration(int slot)
{
    std::vector<ConversationLogPlist::LogEntry> entries;
    if (!ConversationLogPlist::copyEntries(slot, entries) || entries.empty() || entries.back().kind != 1)
        return -1;
    return std::stoi(entries.back().text);
}

/** Files set aside as unreadable: a whole write never leaves one. */
int unreadableFiles(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            count += std::string(entry->d_name).find(".unreadable-") != std::string::npos ? 1 : 0;
        ::closedir(dir);
    }
    return count;
}

/** The name of the one file set aside in the folder; empty without one. */
std::string asideName(const std::string& folder)
{
    std::string name;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name).find(".unreadable-") != std::string::npos)
                name = entry->d_name;
        ::closedir(dir);
    }
    return name;
}

constexpr int kRounds = 10;

class IntegrityTest : public StoryFixture
{
protected:
    /** Kills a child that runs `write(g)` for g = start, start + 1, ... in each round, then
     *  restarts the store and hands the round to `check`. The kills come from a third of one
     *  write's time to a few writes in, measured first, so that slow disks see every moment;
     *  every other round counts from the child's first finished write, so that some rounds see
     *  progress however loaded the machine is. */
    void killRounds(const std::function<void(int)>& write, const std::function<void(int)>& check)
    {
        const auto before = std::chrono::steady_clock::now();
        write(50000);
        const double once = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
        home.restart();
        for (int round = 0; round < kRounds; ++round)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", one write " << once << " us");
            const int start = (round + 1) * 100000;
            const auto delay = static_cast<useconds_t>(once * (0.3 + 0.35 * round));
            if (round % 2 == 0)
                ASSERT_TRUE(killChildAfter(delay, [&] {
                    for (int g = start;; ++g)
                        write(g);
                }));
            else
                ASSERT_TRUE(killChildAfterFirstMark(delay, [&](const std::function<void()>& mark) {
                    for (int g = start;; ++g)
                    {
                        write(g);
                        mark();
                    }
                }));
            home.restart();
            check(start);
        }
    }
};

TEST_F(IntegrityTest, ConversationPositionIsNeverHalfWritten)
{
    int progressed = 0;
    killRounds([](int g) { SDM::setConversationPosition(0, 10 * g, g); },
               [&](int start) {
                   const int line = SDM::getConversationBranchID(0);
                   EXPECT_EQ(SDM::getConversationID(0), 10 * line);
                   progressed += line >= start ? 1 : 0;
               });
    EXPECT_GT(progressed, 0) << "no child got as far as one write";
}

TEST_F(IntegrityTest, NewGameIsNeverHalfWritten)
{
    writeGeneration(0, 1);
    int newGames = 0;
    killRounds(
        [](int g) {
            writeGeneration(0, g);
            SDM::writeNewGame("新" + std::to_string(g), "人" + std::to_string(g));
        },
        [&](int) {
            if (SDM::getAct(0) != 1)
            {
                std::string why;
                EXPECT_GE(generationOf(0, why), 0) << why;
                return;
            }
            ++newGames;
            const std::string g = SDM::getPlayerFirstName(0).substr(3);
            EXPECT_EQ(SDM::getPlayerLastName(0), "人" + g);
            EXPECT_EQ(SDM::getActBranch(0), -1);
            EXPECT_EQ(SDM::getActBranchRoute(0), "");
            EXPECT_EQ(SDM::getConversationID(0), 0);
            EXPECT_EQ(SDM::getConversationBranchID(0), 0);
            EXPECT_EQ(SDM::getSaveDataDate(0), kTestEpoch);
            for (int route = 1; route <= 3; ++route)
                EXPECT_EQ(SDM::getAlternativePoint(0, route), 0);
        });
    RecordProperty("new_games_seen", newGames);
}

TEST_F(IntegrityTest, RunResetIsNeverHalfWritten)
{
    writeGeneration(0, 1);
    killRounds(
        [](int g) {
            writeGeneration(0, g);
            SDM::resetRun();
        },
        [&](int) {
            std::string why;
            if (SDM::getAct(0) != 0)
            {
                EXPECT_GE(generationOf(0, why), 0) << why;
                return;
            }
            const int g = SDM::getConversationBranchID(0);
            EXPECT_EQ(SDM::getPlayerFirstName(0), "名" + std::to_string(g)) << "names stay";
            EXPECT_EQ(SDM::getSaveDataDate(0), 1600000000 + g) << "the date stays";
            EXPECT_EQ(SDM::getActBranch(0), -1);
            EXPECT_EQ(SDM::getActBranchRoute(0), "");
            EXPECT_EQ(SDM::getConversationID(0), 0);
            for (int route = 1; route <= 3; ++route)
                EXPECT_EQ(SDM::getAlternativePoint(0, route), 0);
        });
}

TEST_F(IntegrityTest, SlotRecordCopyIsNeverHalfWritten)
{
    writeGeneration(2, 1);
    ASSERT_TRUE(SDM::copySlotRecords(2, 1));
    killRounds(
        [](int g) {
            writeGeneration(2, g);
            SDM::copySlotRecords(2, 1);
        },
        [&](int) {
            std::string why;
            const int g = generationOf(1, why);
            EXPECT_GE(g, 0) << why;
            EXPECT_EQ(e2d::UserDefault::getInstance()->getIntegerForKey("Sunmir1_SaveData_Partner_1", -1),
                      SDM::getRoute(1));
        });
}

/** What a game started on the folder shows of the slot: its records (a generation, or a new
 *  game's names) and the line of its backlog. */
std::string shownSlot(int slot)
{
    std::string why;
    const int records = generationOf(slot, why);
    const std::string held = records >= 0 ? "records " + std::to_string(records)
                                          : "records of " + SDM::getPlayerFirstName(slot) + " at act " +
                                                std::to_string(SDM::getAct(slot));
    return held + ", backlog " + std::to_string(shownBacklogGeneration(slot));
}

struct CopyKillCase
{
    const char* name;
    int target;
    /** The copy into the target: a save, a load, a new game. */
    std::function<void(int target)> copy;
};

void PrintTo(const CopyKillCase& c, std::ostream* out)
{
    *out << c.name;
}

class CopyKillTest : public StoryFixture, public testing::WithParamInterface<CopyKillCase>
{
};

// A copy into a slot killed at any instant (after each write, rename or removal it makes) leaves
// the slot, restarted, as it was or as the copy made it: records and backlog lines together.
// A load killed once its backlog was in place left the game in progress with an empty backlog.
TEST_P(CopyKillTest, WhereverAKillFallsTheSlotIsAsItWasOrAsTheCopy)
{
    const CopyKillCase& c = GetParam();
    writeGeneration(2, 7);
    writeBacklogGeneration(2, 7);
    writeGeneration(c.target, 3);
    // Records of a stamp of their own (as an act's end leaves them) naming their backlog.
    SDM::setConversationLogStamp(c.target, PlistRoot::newStamp());
    writeBacklogGeneration(c.target, 3);
    writeGeneration(2, 8);
    writeBacklogGeneration(2, 8);
    home.restart();
    drainPool();
    const std::string before = shownSlot(c.target);
    ASSERT_EQ(before, "records 3, backlog 3");

    std::vector<WrittenStates::State> states;
    {
        WrittenStates changes(home.dataFolder());
        c.copy(c.target);
        states = changes.states();
    }
    home.restart();
    const std::string after = shownSlot(c.target);
    ASSERT_NE(after, before);
    EXPECT_FALSE(std::filesystem::exists(home.backlogPath(c.target) + ".previous"))
        << "the old backlog is gone once the copy is done";
    drainPool();

    std::set<std::string> seen;
    for (const WrittenStates::State& state : states)
    {
        SCOPED_TRACE("killed after " + state.written);
        WrittenStates::restore(home.dataFolder(), state.files);
        home.restart();
        const std::string shown = shownSlot(c.target);
        EXPECT_TRUE(shown == before || shown == after)
            << shown << "; before the copy " << before << ", after it " << after;
        seen.insert(shown);
        // Opened once, the slot stays as it is shown.
        home.restart();
        EXPECT_EQ(shownSlot(c.target), shown) << "opened a second time";
        EXPECT_FALSE(std::filesystem::exists(home.backlogPath(c.target) + ".previous"))
            << "the opening settles the old backlog";
        drainPool();
    }
    EXPECT_EQ(seen.size(), 2u) << "states before and after the records' write";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyKillTest,
    testing::Values(CopyKillCase{"Save", 1, [](int to) { ASSERT_TRUE(SaveSlots::copy(2, to)); }},
                    CopyKillCase{"Load", 0, [](int to) { ASSERT_TRUE(SaveSlots::copy(2, to)); }},
                    CopyKillCase{"NewGame", 0,
                                 [](int to) {
                                     ASSERT_EQ(SaveSlots::replace(to, PlistRoot::newFileText(),
                                                                  [] { SDM::writeNewGame("新", "人"); }),
                                               SaveSlots::Written::All);
                                 }}),
    [](const testing::TestParamInfo<CopyKillCase>& info) { return std::string(info.param.name); });

/** The claimed data folder, moved away while the store's write is under way. */
std::string s_folderToMove;

void moveTheFolderDuringTheStoresWrite(e2d::AtomicWriteStep step, const std::string& path)
{
    const std::string store = "/UserDefaults.plist";
    if (step == e2d::AtomicWriteStep::Sync && !s_folderToMove.empty() &&
        path.size() > store.size() && path.compare(path.size() - store.size(), store.size(), store) == 0)
    {
        std::filesystem::rename(s_folderToMove, s_folderToMove + ".moved");
        s_folderToMove.clear();
    }
}

// A load whose records cannot be written, the data folder moved meanwhile, cannot put the old
// backlog back either: the log says what the slot now is, not that it is unchanged, and the
// next start on the folder where it went puts the backlog back.
TEST_F(IntegrityTest, AnOldBacklogThatCannotBePutBackAtOnceIsPutBackAtTheNextStart)
{
    writeGeneration(2, 7);
    writeBacklogGeneration(2, 7);
    writeGeneration(0, 3);
    SDM::setConversationLogStamp(0, PlistRoot::newStamp());
    writeBacklogGeneration(0, 3);
    drainPool();
    const std::string before = shownSlot(0);
    ASSERT_EQ(before, "records 3, backlog 3");

    std::string folder = home.dataFolder();
    folder.pop_back();
    {
        e2d::FolderClaim claim;
        ASSERT_EQ(claim.claim(folder), e2d::FolderClaim::Result::Claimed);
        LogLines log;
        s_folderToMove = folder;
        e2d::setAtomicWriteObserverForTesting(moveTheFolderDuringTheStoresWrite);
        EXPECT_FALSE(SaveSlots::copy(2, 0));
        e2d::setAtomicWriteObserverForTesting(nullptr);
        ASSERT_TRUE(s_folderToMove.empty()) << "the store's write was reached";
        EXPECT_EQ(log.countContaining("SaveSlots: slot 2 was not copied to slot 0: its records "
                                      "could not be written"),
                  1)
            << log.joined();
        EXPECT_EQ(log.countContaining("unchanged"), 0) << log.joined();
        EXPECT_EQ(log.countContaining("slot 0 keeps its records, and its old backlog waits as " +
                                      home.backlogPath(0) + ".previous"),
                  1)
            << log.joined();
        std::string why;
        EXPECT_EQ(generationOf(0, why), 3) << "the records in memory are put back: " << why;
    }
    drainPool();
    // The game is started again on the folder, found where it went.
    std::filesystem::rename(folder + ".moved", folder);
    home.restart();
    EXPECT_EQ(shownSlot(0), before);
    EXPECT_FALSE(std::filesystem::exists(home.backlogPath(0) + ".previous"));
}

TEST_F(IntegrityTest, SlotCopyLeavesWholeFilesAndNeverABacklogOlderThanTheRecords)
{
    writeGeneration(2, 1);
    writeBacklogGeneration(2, 1);
    ASSERT_TRUE(SaveSlots::copy(2, 1));
    int copies = 0;
    killRounds(
        [](int g) {
            writeBacklogGeneration(2, g);
            writeGeneration(2, g);
            SaveSlots::copy(2, 1);
        },
        [&](int start) {
            std::string why;
            const int records = generationOf(1, why);
            EXPECT_GE(records, 0) << why;
            const e2d::Value backlog = e2d::plist::read(readFile(home.backlogPath(1)).data(),
                                                        readFile(home.backlogPath(1)).size());
            const e2d::ValueVector& entries = backlog.asValueMap().count("LOG")
                                                  ? backlog.asValueMap().at("LOG").asValueVector()
                                                  : e2d::ValueVectorNull;
            ASSERT_EQ(entries.size(), 1u) << "the backlog file is whole";
            // An earlier round's look may have left a new, empty backlog in place of one that was
            // not the records' own.
            const e2d::ValueMap& entry = entries[0].asValueMap();
            if (entry.at("KIND").asString() != "0")
            {
                const int logged = std::stoi(entry.at("MESSAGE_TEXT").asString());
                EXPECT_GE(logged, records) << "the backlog is never older than the records";
            }
            const int shown = shownBacklogGeneration(1);
            EXPECT_TRUE(shown == records || shown == -1) << "the backlog shown is the records' own";
            copies += records >= start ? 1 : 0;
            drainPool();
        });
    EXPECT_GT(copies, 0) << "no child got as far as one whole copy";
    EXPECT_EQ(unreadableFiles(home.dataFolder()), 0);
}

// ---- Something else in the previous backlog's place ----

/** A thing in the place of a slot's previous backlog that no backlog can be read from. */
struct NotABacklogCase
{
    const char* name;
    /** Makes it at the path. */
    std::function<void(const std::string& path)> make;
    /** Whether the path holds it (the path itself, links not followed). */
    std::function<bool(const std::string& path)> is;
    /** A read limit below the thing's size, while the slot is used; 0 for none. */
    size_t readLimit = 0;
    /** Whether file modes hold while the slot is used, root's included (`FileModesForRoot`):
     *  the thing cannot be opened by the game. */
    bool modesHold = false;
};

/** The use of the slot whose previous backlog it is. */
struct SlotUseCase
{
    const char* name;
    int slot;
    /** Uses the slot; false when the use failed. */
    std::function<bool(int slot)> use;
    /** What the slot shows afterwards (`shownSlot`). */
    const char* shown;
};

void PrintTo(const NotABacklogCase& c, std::ostream* out)
{
    *out << c.name;
}

void PrintTo(const SlotUseCase& c, std::ostream* out)
{
    *out << c.name;
}

namespace fs = std::filesystem;

const NotABacklogCase kNotABacklog[] = {
    {"Folder", [](const std::string& path) { fs::create_directory(path); },
     [](const std::string& path) { return fs::is_directory(fs::symlink_status(path)); }},
    {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     [](const std::string& path) { return fs::is_fifo(fs::symlink_status(path)); }},
    {"LinkToAFolder",
     [](const std::string& path) {
         fs::create_directory(path + "-folder");
         fs::create_symlink(path + "-folder", path);
     },
     [](const std::string& path) { return fs::read_symlink(path).string().find("-folder") != std::string::npos; }},
    {"LinkToItself",
     [](const std::string& path) { fs::create_symlink(fs::path(path).filename(), path); },
     [](const std::string& path) {
         // Set aside, it names the place it stood in.
         return fs::is_symlink(fs::symlink_status(path)) &&
                fs::read_symlink(path).string().rfind(".plist.previous") != std::string::npos;
     }},
    {"FileOverTheReadLimit", [](const std::string& path) { writeFile(path, std::string(64 * 1024, 'x')); },
     [](const std::string& path) { return readFile(path) == std::string(64 * 1024, 'x'); }, 32 * 1024},
    // What the game may not open there is looked at: anything but a regular file is set aside
    // too (a regular file it may not read just now is kept, as a read error keeps it).
    {"FolderOfMode000",
     [](const std::string& path) {
         fs::create_directory(path);
         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
     },
     [](const std::string& path) {
         return fs::is_directory(fs::symlink_status(path)) &&
                fs::symlink_status(path).permissions() == fs::perms::none;
     },
     0, true},
    {"FifoOfMode000", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0), 0); },
     [](const std::string& path) {
         return fs::is_fifo(fs::symlink_status(path)) &&
                fs::symlink_status(path).permissions() == fs::perms::none;
     },
     0, true},
    {"AnotherUsersFolder",
     [](const std::string& path) {
         if (::geteuid() != 0)
             GTEST_SKIP() << "a folder of another user's is made by root only";
         fs::create_directory(path);
         ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
     },
     [](const std::string& path) {
         struct stat st;
         return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 65534;
     },
     0, true},
    {"LinkToAFileNotReadable",
     [](const std::string& path) {
         writeFile(path + "-file", "kept");
         ASSERT_EQ(::chmod((path + "-file").c_str(), 0), 0);
         fs::create_symlink(path + "-file", path);
     },
     [](const std::string& path) {
         return fs::is_symlink(fs::symlink_status(path)) &&
                fs::read_symlink(path).string().find("-file") != std::string::npos &&
                readFile(fs::read_symlink(path).string()) == "kept";
     },
     0, true},
};

const SlotUseCase kSlotUses[] = {
    {"Save", 1, [](int slot) { return SaveSlots::copy(2, slot); }, "records 7, backlog 7"},
    {"Load", 0, [](int slot) { return SaveSlots::copy(2, slot); }, "records 7, backlog 7"},
    {"Opening", 1,
     [](int slot) {
         std::vector<ConversationLogPlist::LogEntry> entries;
         return ConversationLogPlist::copyEntries(slot, entries);
     },
     "records 3, backlog 3"},
};

class NotABacklogTest : public StoryFixture,
                        public testing::WithParamInterface<std::tuple<NotABacklogCase, SlotUseCase>>
{
};

// A folder in the previous backlog's place made every save or load into the slot fail ("Is a
// directory"). Whatever no backlog can be read from is set aside there, as the backlog itself
// is, and the slot works; the thing is kept for the user.
TEST_P(NotABacklogTest, IsSetAsideAndTheSlotWorks)
{
    const NotABacklogCase& thing = std::get<0>(GetParam());
    const SlotUseCase& use = std::get<1>(GetParam());
    writeGeneration(2, 7);
    writeBacklogGeneration(2, 7);
    writeGeneration(use.slot, 3);
    writeBacklogGeneration(use.slot, 3);
    const std::string previous = home.backlogPath(use.slot) + ".previous";
    thing.make(previous);
    if (IsSkipped())
        return;
    home.restart();

    LogLines log;
    {
        std::optional<ScopedReadLimit> limit;
        if (thing.readLimit)
            limit.emplace(thing.readLimit);
        std::optional<FileModesForRoot> modes;
        if (thing.modesHold)
        {
            modes.emplace();
            if (!modes->holds())
                GTEST_SKIP() << modes->why();
        }
        EXPECT_TRUE(use.use(use.slot)) << log.joined();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(previous))) << "nothing is left in its place";
    const std::string aside = asideName(home.dataFolder());
    EXPECT_EQ(aside.find(fs::path(previous).filename().string() + ".unreadable-"), 0u) << aside;
    EXPECT_EQ(unreadableFiles(home.dataFolder()), 1);
    EXPECT_TRUE(thing.is(home.dataFolder() + aside)) << "kept as it was";
    EXPECT_EQ(log.countContaining("ConversationLogPlist: " + previous), 1) << log.joined();
    EXPECT_EQ(log.countContaining("set aside as " + home.dataFolder() + aside), 1) << log.joined();
    home.restart();
    EXPECT_EQ(shownSlot(use.slot), use.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Things, NotABacklogTest,
    testing::Combine(testing::ValuesIn(kNotABacklog), testing::ValuesIn(kSlotUses)),
    [](const testing::TestParamInfo<std::tuple<NotABacklogCase, SlotUseCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- Failures at each step ----

struct TargetSnapshot
{
    std::string backlog;
    bool backlogExists;
    std::string store;
    std::string records;
};

std::string describeSlot(int slot)
{
    std::string why;
    return std::to_string(generationOf(slot, why)) + "|" + SDM::getPlayerFirstName(slot) + "|" +
           std::to_string(SDM::getAct(slot)) + "|" + std::to_string(SDM::getSaveDataDate(slot));
}

class SlotCopyFailureTest : public StoryFixture, public testing::WithParamInterface<e2d::AtomicWriteStep>
{
protected:
    void SetUp() override
    {
        writeGeneration(2, 7);
        writeBacklogGeneration(2, 7);
        writeGeneration(1, 3);
        writeBacklogGeneration(1, 3);
    }

    void TearDown() override
    {
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
        StoryFixture::TearDown();
    }

    TargetSnapshot snapshot()
    {
        return {readFile(home.backlogPath(1)), !readFile(home.backlogPath(1)).empty(),
                readFile(home.storePath()), describeSlot(1)};
    }

    void expectUnchanged(const TargetSnapshot& before)
    {
        EXPECT_EQ(readFile(home.backlogPath(1)), before.backlog) << "the target's backlog";
        EXPECT_FALSE(std::filesystem::exists(home.backlogPath(1) + ".previous"))
            << "nothing of the copy is left beside it";
        EXPECT_EQ(readFile(home.storePath()), before.store) << "the store file";
        EXPECT_EQ(describeSlot(1), before.records) << "the records in memory";
        home.restart();
        EXPECT_EQ(describeSlot(1), before.records) << "the records after a restart";
        // And nothing left pending that a later flush would write.
        SDM::setEnergyItem(1);
        home.restart();
        EXPECT_EQ(describeSlot(1), before.records) << "the records after a later flush";
    }
};

TEST_P(SlotCopyFailureTest, AFailedBacklogWriteLeavesTheTargetAsItWas)
{
    const TargetSnapshot before = snapshot();
    LogLines log;
    e2d::setAtomicWriteFailureForTesting(GetParam());
    EXPECT_FALSE(SaveSlots::copy(2, 1));
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(log.countContaining("SaveSlots:"), 1) << log.joined();
    expectUnchanged(before);
}

TEST_P(SlotCopyFailureTest, AFailedRecordsCommitLeavesTheTargetAsItWas)
{
    const TargetSnapshot before = snapshot();
    LogLines log;
    SaveSlots::setRecordsCommitFailureForTesting(GetParam());
    EXPECT_FALSE(SaveSlots::copy(2, 1));
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(log.countContaining("SaveSlots:"), 1) << log.joined();
    expectUnchanged(before);
}

std::string stepName(const testing::TestParamInfo<e2d::AtomicWriteStep>& info)
{
    return testing::PrintToString(info.param);
}

INSTANTIATE_TEST_SUITE_P(EachStep, SlotCopyFailureTest,
                         testing::Values(e2d::AtomicWriteStep::Create, e2d::AtomicWriteStep::Write,
                                         e2d::AtomicWriteStep::Sync, e2d::AtomicWriteStep::Rename),
                         stepName);

/** The one write that is to fail (the others go through). */
std::string s_failingWrite;

void failOnlyThatWrite(e2d::AtomicWriteStep step, const std::string& path)
{
    if (step == e2d::AtomicWriteStep::Create)
        e2d::setAtomicWriteFailureForTesting(path == s_failingWrite ? e2d::AtomicWriteStep::Write
                                                                    : e2d::AtomicWriteStep::None);
}

// The target's old backlog is kept before the new one is written: a new one that cannot be
// written leaves the old one in place, and nothing beside it.
TEST_F(IntegrityTest, ANewBacklogThatCannotBeWrittenLeavesTheTargetWithItsOwn)
{
    writeGeneration(2, 7);
    writeBacklogGeneration(2, 7);
    writeGeneration(1, 3);
    writeBacklogGeneration(1, 3);
    const std::string target = readFile(home.backlogPath(1));

    LogLines log;
    s_failingWrite = home.backlogPath(1);
    e2d::setAtomicWriteObserverForTesting(failOnlyThatWrite);
    EXPECT_FALSE(SaveSlots::copy(2, 1));
    e2d::setAtomicWriteObserverForTesting(nullptr);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(log.countContaining("SaveSlots: slot 2 was not copied to slot 1: its backlog could not "
                                  "be written"),
              1)
        << log.joined();
    EXPECT_EQ(log.countContaining("slot 1 is unchanged"), 1) << log.joined();
    EXPECT_EQ(readFile(home.backlogPath(1)), target);
    EXPECT_FALSE(std::filesystem::exists(home.backlogPath(1) + ".previous"));
    home.restart();
    EXPECT_EQ(shownSlot(1), "records 3, backlog 3");
}

TEST_F(IntegrityTest, ANewBacklogThatFitsOnAFullDiskWhereTheRecordsDoNotIsPutBack)
{
    // A disk with room for a new backlog but not for the records after it: both files and the
    // records in memory end as they were, so the old game never keeps an emptied backlog.
    const std::string folder = home.dataFolder();
    std::filesystem::create_directories(folder);
    const SmallDiskRun run = runOnSmallDisk(folder, 64 * 1024, [&] {
        home.restart();
        writeGeneration(0, 4);
        writeBacklogGeneration(0, 4);
        // The store outgrows a page; the backlog stays within one.
        SDM::setPlayerFirstName(2, std::string(6000, 'x'));
        const std::string backlog = readFile(home.backlogPath(0));
        const std::string store = readFile(home.storePath());
        ASSERT_LT(backlog.size(), 4096u);
        ASSERT_GT(store.size(), 4096u);
        const std::string records = describeSlot(0);
        fillDisk(folder);
        // One page for the old backlog, kept until the records are written; one for the new.
        freeDiskPages(folder, 2);

        EXPECT_EQ(SaveSlots::replace(0, PlistRoot::newFileText(), [] { writeGeneration(0, 9); }),
                  SaveSlots::Written::NoRecords);
        EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the old game's backlog is back";
        EXPECT_EQ(readFile(home.storePath()), store);
        EXPECT_EQ(describeSlot(0), records) << "the records in memory";
        home.restart();
        EXPECT_EQ(describeSlot(0), records) << "the records after a restart";
        EXPECT_EQ(shownBacklogGeneration(0), 4);
    });
    if (run == SmallDiskRun::Unavailable)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(run, SmallDiskRun::Passed);
}

TEST_F(IntegrityTest, ACopyTakesRecordsAndBacklogWhole)
{
    writeGeneration(0, 5);
    writeBacklogGeneration(0, 5);
    wallClock.advance(60);
    ASSERT_TRUE(SaveSlots::copy(0, 3));
    home.restart();
    std::string why;
    EXPECT_EQ(SDM::getPlayerFirstName(3), "名5");
    EXPECT_EQ(SDM::getSaveDataDate(3), kTestEpoch + 60) << "saving from slot 0 dates the slot now";
    EXPECT_EQ(SDM::getConversationID(3), 50);
    EXPECT_EQ(home.backlogEntries(3), home.backlogEntries(0));
    EXPECT_EQ(shownBacklogGeneration(3), 5) << "shown with the slot's records";

    // Loading back keeps the slot's date.
    writeGeneration(0, 9);
    ASSERT_TRUE(SaveSlots::copy(3, 0));
    EXPECT_EQ(SDM::getSaveDataDate(0), kTestEpoch + 60);
    EXPECT_EQ(SDM::getConversationBranchID(0), 5);
}

TEST_F(IntegrityTest, AnUnreadableSourceBacklogGivesTheTargetANewOne)
{
    writeGeneration(2, 4);
    writeBacklogGeneration(1, 8);
    // Written by the game first: a file changed behind its back is not trusted.
    writeBacklogGeneration(2, 4);
    writeFile(home.backlogPath(2), "not a property list");
    LogLines log;
    ASSERT_TRUE(SaveSlots::copy(2, 1));
    EXPECT_EQ(readFile(home.backlogPath(1)), PlistRoot::newFileText(SDM::getConversationLogStamp(1)));
    EXPECT_EQ(log.countContaining("set aside"), 1) << log.joined();
    EXPECT_EQ(unreadableFiles(home.dataFolder()), 1) << "the unreadable file is kept";
    std::string why;
    EXPECT_EQ(generationOf(1, why), 4);
}

TEST_F(IntegrityTest, ATargetBacklogOverTheReadLimitIsSetAsideNotOverwritten)
{
    writeGeneration(2, 4);
    writeBacklogGeneration(2, 4);
    writeGeneration(1, 8);
    // Slot 1's backlog is larger than any the game writes; slot 2's is of the usual size.
    const std::string huge(64 * 1024, 'x');
    writeFile(home.backlogPath(1), huge);
    ScopedReadLimit limit(32 * 1024);

    LogLines log;
    ASSERT_TRUE(SaveSlots::copy(2, 1));
    EXPECT_EQ(log.countContaining("SaveSlots: " + home.backlogPath(1) +
                                  " is larger than the read limit (32768 bytes); set aside as"),
              1)
        << log.joined();
    EXPECT_EQ(unreadableFiles(home.dataFolder()), 1) << "the old file is kept, not replaced";
    EXPECT_EQ(readFile(home.dataFolder() + asideName(home.dataFolder())), huge);
    std::string why;
    EXPECT_EQ(generationOf(1, why), 4) << why;
    EXPECT_EQ(shownBacklogGeneration(1), 4);
}

// A save whose records would take the store past the read limit would have the next start
// set the whole store aside, every slot with it: the save fails instead, the slot keeps what it
// held, and the store on disk stays one the next start reads.
TEST_F(IntegrityTest, ASaveThatWouldTakeTheStorePastTheReadLimitLeavesEverySlotAsItWas)
{
    writeGeneration(2, 4);
    writeBacklogGeneration(2, 4);
    writeGeneration(1, 8);
    writeBacklogGeneration(1, 8);
    e2d::UserDefault::getInstance()->setStringForKey("padding", std::string(5000, 'p'));
    e2d::UserDefault::getInstance()->flush();
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(1));
    // The store is exactly at the limit: whatever the copy adds takes it over.
    ScopedReadLimit limit(store.size());

    LogLines log;
    EXPECT_FALSE(SaveSlots::copy(2, 1));
    EXPECT_EQ(log.countContaining("SaveSlots: slot 2 was not copied to slot 1: its records could "
                                  "not be written (" +
                                  home.storePath() + ": " + e2d::unwritableReason(EFBIG) +
                                  "); slot 1 is unchanged"),
              1)
        << log.joined();
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(1)), backlog);

    home.restart();
    std::string why;
    EXPECT_EQ(generationOf(1, why), 8) << why;
    EXPECT_EQ(generationOf(2, why), 4) << why;
    EXPECT_EQ(shownBacklogGeneration(1), 8);
    EXPECT_EQ(unreadableFiles(home.dataFolder()), 0);
}

} // namespace
