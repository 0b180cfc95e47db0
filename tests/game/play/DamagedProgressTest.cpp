// Damaged input never locks the game, on the generated pack: a scenario file that cannot be read
// (new game, continue, load, the chapter end's next act, and the game scene itself) and records
// that name no chapter or no conversation each cost one log line and lead to the title or to a
// line within ten seconds of game time, with the records and the hearts as the sound form
// leaves them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/io/FileUtils.h"
#include "foundation/io/UserDefault.h"
#include "screens/ChapterEndLayer.h"
#include "screens/StoryStart.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/ResourceWatch.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PackOverlay.h"
#include "PlayTestSupport.h"

namespace {

using namespace e2d_test;

/** Game time within which damaged input must have led somewhere the player can go on from. */
constexpr float kLimitSeconds = 10.0f;

// The ways a scenario file is spoiled by damage(). Missing leaves no file at all, while Folder,
// Fifo and SymlinkLoop put a directory, a named pipe or a link to itself where the file was.
enum class Damage
{
    Missing,
    Truncated,
    Garbled,
    WrongRoot,
    Folder,
    Fifo,
    SymlinkLoop,
};

const char* damageName(Damage d)
{
    switch (d)
    {
    case Damage::Missing: return "Missing";
    case Damage::Truncated: return "Truncated";
    case Damage::Garbled: return "Garbled";
    case Damage::WrongRoot: return "WrongRoot";
    case Damage::Folder: return "Folder";
    case Damage::Fifo: return "Fifo";
    case Damage::SymlinkLoop: return "SymlinkLoop";
    }
    // Reached only by a value outside the enumerators, since every enumerator returns inside the
    // switch.
    return "?";
}

/** What slot 0 and the hearts hold, to tell that nothing was written. */
struct Records
{
    // letter holds getActBranchRoute and points the alternative points 1 to 3 of slot 0; read()
    // fills them in declaration order, so the brace list must keep this order.
    int act, route, conversation, line, hearts;
    std::string letter, first, last, backlog;
    std::vector<int> points;

    // The backlog is compared as the file's text, so any rewrite that changes its bytes shows up
    // even when the game state looks the same.
    static Records read(const GameDataHome& home)
    {
        return {SaveDataManager::getAct(0),
                SaveDataManager::getActBranch(0),
                SaveDataManager::getConversationID(0),
                SaveDataManager::getConversationBranchID(0),
                TimersManager::getInstance()->getSlots(TimersManager::kHearts),
                SaveDataManager::getActBranchRoute(0),
                SaveDataManager::getPlayerFirstName(0),
                SaveDataManager::getPlayerLastName(0),
                readFile(home.backlogPath(0)),
                {SaveDataManager::getAlternativePoint(0, 1), SaveDataManager::getAlternativePoint(0, 2),
                 SaveDataManager::getAlternativePoint(0, 3)}};
    }
    // Used as EXPECT_TRUE(a == b); with no printer for Records, a mismatch reports only the
    // message, not the differing fields.
    bool operator==(const Records& o) const
    {
        return act == o.act && route == o.route && conversation == o.conversation &&
               line == o.line && hearts == o.hearts && letter == o.letter && first == o.first &&
               last == o.last && backlog == o.backlog && points == o.points;
    }
};

class DamagedProgressTest : public GameScreenFixture
{
protected:
    // damage() takes the sound bytes from generatedPack() and writes only into the overlay, so
    // each case starts from the sound file.
    DamagedProgressTest() : overlay(generatedPack()) {}

    // The game reads its resources from the overlay root. Every other option keeps its default.
    GameWorld::Options options() const override
    {
        GameWorld::Options o;
        o.resources = overlay.root();
        return o;
    }

    /** The scenario file in the overlay damaged in the given way. */
    void damage(const std::string& scenario, Damage kind)
    {
        const std::string relative = "plist/" + scenario;
        const std::string path = overlay.root() + "/" + relative;
        const std::string bytes = readFile(generatedPack() + "/" + relative);
        // More than 200 bytes, so that the half kept by Truncated and the flipped bytes of Garbled
        // leave a file that differs from the sound one.
        ASSERT_GT(bytes.size(), 200u) << relative;
        // The overlay's copy goes first so that each kind can put something new at the path;
        // Missing stops here.
        ASSERT_TRUE(overlay.remove(relative));
        switch (kind)
        {
        case Damage::Missing: break;
        // For example, 1000 bytes leave the first 500.
        case Damage::Truncated: ASSERT_TRUE(overlay.writeFile(relative, bytes.substr(0, bytes.size() / 2))); break;
        case Damage::Garbled:
        {
            std::string garbled = bytes;
            // Bytes 0, 7, 14, ... are XORed with 0x5A, which changes each of them; a 210-byte file
            // gets 30 bytes changed.
            for (size_t i = 0; i < garbled.size(); i += 7)
                garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
            ASSERT_TRUE(overlay.writeFile(relative, garbled));
            break;
        }
        case Damage::WrongRoot:
            // A readable plist whose root is an array of one string, not the contents of the sound
            // file.
            ASSERT_TRUE(overlay.writePlist(relative, e2d::Value(e2d::ValueVector{e2d::Value("act")})));
            break;
        case Damage::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
        // A named pipe holds no bytes, and a blocking open of it for reading waits for a writer.
        case Damage::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        // The target is the bare scenario name, relative to the link's own folder, so the link
        // names itself and resolving it fails with a loop.
        case Damage::SymlinkLoop: ASSERT_EQ(::symlink(scenario.c_str(), path.c_str()), 0); break;
        }
    }

    /** Slot 0 in the middle of an act, with names, points and a backlog of its own. */
    void seedGame(int act, int conversation = 20, int line = 1)
    {
        // The names and the setters below override the new game's values. Point 2 set to 7 and the
        // one backlog line make any reset or rewrite visible in Records.
        SaveDataManager::writeNewGame("乙", "甲");
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, act);
        SaveDataManager::setConversationID(0, conversation);
        SaveDataManager::setConversationBranchID(0, line);
        SaveDataManager::setAlternativePoint(0, 2, 7);
        ConversationLogPlist::logLine(10, 0, "甲", "一行");
    }

    void openTitleMenu()
    {
        world().runScene(TitleLayer::createScene());
        tap("2/1");
        // The title menu is found by tag 9 under the title scene.
        ASSERT_NE(find<TitleMenuLayer>("9"), nullptr);
    }

    /** A title without its menu runs and answers a tap, within the limit. */
    void expectFreshTitle()
    {
        // Waits until a running TitleLayer with no child tagged 9, that is with its menu closed,
        // is on screen. The tap after that proves the title still reacts.
        ASSERT_TRUE(world().advanceUntil(
            [this] {
                auto* title = dynamic_cast<TitleLayer*>(world().runningScene());
                return title && title->isRunning() && !title->getChildByTag(9);
            },
            kLimitSeconds))
            << world().sceneGraph();
        tap("2/1");
        EXPECT_NE(find<TitleMenuLayer>("9"), nullptr) << "the title takes taps";
    }

    /** Since `log` began: a fresh title within the limit, one line naming the act's scenario,
     *  and slot 0, its backlog and the hearts as `before`. */
    void expectTitleWithRecordsKept(const LogLines& log, int act, const Records& before)
    {
        expectFreshTitle();
        // For act 4 the expected line contains "\"act4.plist\" of act 4 is missing or damaged",
        // exactly once.
        const std::string file = "act" + std::to_string(act) + ".plist";
        EXPECT_EQ(log.countContaining("\"" + file + "\" of act " + std::to_string(act) +
                                      " is missing or damaged"),
                  1)
            << log.joined();
        // A single story verdict, so the damaged file is reported once and not once per screen
        // that met it.
        EXPECT_EQ(storyVerdictLines(log), 1) << log.joined();
        EXPECT_TRUE(Records::read(home) == before) << "slot 0, its backlog and the hearts as they were";
    }

    PackOverlay overlay;
};

class DamagedScenarioTest : public DamagedProgressTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(DamagedScenarioTest, ANewGameGoesBackToTheTitleWithNothingWrittenOrSpent)
{
    // Slot 0 sits in act 3 while act 1 is damaged, so only the new game, which needs act 1, meets
    // the damage; the records must still match afterwards.
    seedGame(3);
    damage("act1.plist", GetParam());
    const Records before = Records::read(home);
    openTitleMenu();
    tap("9/9/10");
    // Made after the earlier taps, so only lines from the last tap on are counted.
    LogLines log;
    tap("9/20/7/9");
    expectTitleWithRecordsKept(log, 1, before);
}

TEST_P(DamagedScenarioTest, AContinueGoesBackToTheTitleWithNothingWritten)
{
    seedGame(3);
    // Continue reads the act the slot holds, here act 3.
    damage("act3.plist", GetParam());
    const Records before = Records::read(home);
    openTitleMenu();
    LogLines log;
    tap("9/9/11");
    expectTitleWithRecordsKept(log, 3, before);
}

// One instance for each Damage value, named by damageName.
INSTANTIATE_TEST_SUITE_P(Files, DamagedScenarioTest,
                         ::testing::Values(Damage::Missing, Damage::Truncated, Damage::Garbled,
                                           Damage::WrongRoot, Damage::Folder, Damage::Fifo,
                                           Damage::SymlinkLoop),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(damageName(info.param));
                         });

TEST_F(DamagedProgressTest, TheNextActBetweenTwoActsCostsNoHeartWhenItCannotBePlayed)
{
    seedGame(4, -1, 0);
    damage("act4.plist", Damage::Garbled);
    const Records before = Records::read(home);
    // From the title's continue: no question is asked.
    openTitleMenu();
    LogLines log;
    tap("9/9/11");
    expectTitleWithRecordsKept(log, 4, before);

    // From the chapter end's next story, after its question: the heart is not spent.
    world().runScene(ChapterEndLayer::createScene(false));
    e2d::Node* next = find<e2d::Node>("1/3")->getChildren().at(0);
    next->setTag(100);
    tap("1/3/100");
    // A new log, so the line from the continue above is not counted again. The unchanged before,
    // hearts included, shows that no heart was spent.
    LogLines again;
    tap("1/10/7/5");
    expectTitleWithRecordsKept(again, 4, before);
}

TEST_F(DamagedProgressTest, ALoadOfSuchAnActLoadsNothingAndGoesBackToTheTitle)
{
    seedGame(4);
    // Slot 1 gets a copy of an act-4 game before slot 0 is seeded again at act 2, so the load
    // meets the truncated act 4 while slot 0 must keep act 2.
    ASSERT_TRUE(SaveSlots::copy(0, 1));
    seedGame(2);
    damage("act4.plist", Damage::Truncated);
    const Records before = Records::read(home);
    openTitleMenu();
    tap("9/9/12");
    tap("9/21/8/9");
    LogLines log;
    tap("9/21/22/7/5");
    expectTitleWithRecordsKept(log, 4, before);
}

TEST_F(DamagedProgressTest, AGameSceneFadedInOnADamagedScenarioFadesOnToATitleThatTakesTaps)
{
    // The file goes bad after the screens looked: the game scene finds it as its fade ends.
    seedGame(3);
    // Damaged before the title runs and the fade starts, with no menu in between.
    damage("act3.plist", Damage::Fifo);
    const Records before = Records::read(home);
    world().runScene(TitleLayer::createScene());
    LogLines log;
    // Starts the fade straight away. The wait below only needs the GameScene to be running; the
    // title must follow within the limit.
    StoryStart::fadeIntoGame(0.8f);
    ASSERT_TRUE(world().advanceUntil(
        [this] { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; }, 2.0f));
    expectTitleWithRecordsKept(log, 3, before);
}

struct RecordCase
{
    const char* name;
    int act;
    int route;
    const char* letter;
    // Written raw under the slot's key, not through setConversationID, so non-numeric text can be
    // stored.
    const char* conversation; // stored as text
    // A part of the log line that must appear exactly once.
    const char* logged;
};

class DamagedRecordTest : public DamagedProgressTest,
                          public ::testing::WithParamInterface<RecordCase>
{
};

TEST_P(DamagedRecordTest, AProgressWithoutAChapterStartsANewGameAtTheTitle)
{
    const RecordCase c = GetParam();
    seedGame(1);
    {
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, c.act);
        SaveDataManager::setActBranch(0, c.route);
        SaveDataManager::setActBranchRoute(0, c.letter);
        // The key comes from makeSlotKey, the same one a numeric id would use, so the reader meets
        // this text where it expects the id.
        e2d::UserDefault::getInstance()->setStringForKey(
            SaveDataManager::makeSlotKey("ConversationID_%d", 0).c_str(), c.conversation);
    }
    const int hearts = TimersManager::getInstance()->getSlots(TimersManager::kHearts);
    openTitleMenu();
    // Made before the continue, so misses() covers only lookups from then on.
    ResourceWatch watch;
    LogLines log;
    tap("9/9/11");
    expectFreshTitle();
    EXPECT_EQ(log.countContaining(c.logged), 1) << log.joined();
    EXPECT_EQ(storyVerdictLines(log), 1) << log.joined();
    // A new game's state, the names kept, an empty backlog.
    EXPECT_EQ(SaveDataManager::getAct(0), 1);
    EXPECT_EQ(SaveDataManager::getActBranch(0), -1);
    EXPECT_EQ(SaveDataManager::getActBranchRoute(0), "");
    EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
    EXPECT_EQ(SaveDataManager::getAlternativePoint(0, 2), 0);
    EXPECT_EQ(SaveDataManager::getPlayerFirstName(0), "乙");
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), "甲");
    // A fresh backlog file with the slot's stamp, so the line logged in seedGame is gone.
    EXPECT_EQ(readFile(home.backlogPath(0)),
              ConversationLogPlist::PlistRoot::newFileText(SaveDataManager::getConversationLogStamp(0)));
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), hearts);
    // No scenario was looked for: a letter never reaches a file name.
    for (const std::string& miss : watch.misses())
        EXPECT_EQ(miss.find("act_"), std::string::npos) << miss;
    // Besides the missed files, the FileUtils cache of resolved paths is checked, which covers
    // lookups that did succeed.
    for (const auto& looked : e2d::FileUtils::getInstance()->getFullPathCache())
        EXPECT_EQ(looked.first.find("act_"), std::string::npos) << looked.first;

    // And the game goes on from there: continue plays act 1 from its start.
    tap("9/9/11");
    ASSERT_TRUE(world().advanceUntil(
        [this] {
            auto* layer = find<GameLayer>("1");
            return layer && layer->getConversationLayer() != nullptr;
        },
        kLimitSeconds));
    // Conversation 10 is where act 1 begins in the generated pack.
    EXPECT_EQ(find<GameLayer>("1")->getConversationId(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecordTest,
    ::testing::Values(RecordCase{"Act99", 99, -1, "", "20", "act 99 of route -1"},
                      RecordCase{"ActMinus3", -3, -1, "", "20", "act -3 of route -1"},
                      RecordCase{"Route7", 18, 7, "", "20", "act 18 of route 7"},
                      RecordCase{"LetterC", 19, 1, "c", "20", "letter \"c\" names no chapter"},
                      RecordCase{"LetterUp", 19, 2, "../../act1", "20",
                                 "letter \"../../act1\" names no chapter"},
                      RecordCase{"LetterPath", 20, 3, "a/../../etc/x", "20",
                                 "letter \"a/../../etc/x\" names no chapter"},
                      RecordCase{"RouteLetterPath", 18, 1, "../../act1", "20",
                                 "letter \"../../act1\" names no chapter"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

class UnknownConversationTest : public DamagedProgressTest,
                                public ::testing::WithParamInterface<const char*>
{
};

TEST_P(UnknownConversationTest, AConversationTheActLacksStartsTheActFromItsBeginning)
{
    seedGame(1);
    // Stored as text, like the record cases, so both a non-number and a number act 1 lacks reach
    // the reader.
    e2d::UserDefault::getInstance()->setStringForKey(
        SaveDataManager::makeSlotKey("ConversationID_%d", 0).c_str(), GetParam());
    const int hearts = TimersManager::getInstance()->getSlots(TimersManager::kHearts);
    openTitleMenu();
    LogLines log;
    tap("9/9/11");
    ASSERT_TRUE(world().advanceUntil(
        [this] {
            auto* layer = find<GameLayer>("1");
            return layer && layer->getConversationLayer() != nullptr;
        },
        kLimitSeconds))
        << world().sceneGraph();
    EXPECT_EQ(find<GameLayer>("1")->getConversationId(), 10);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 10);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
    EXPECT_EQ(log.countContaining("is not in act 1; the act starts from its beginning"), 1)
        << log.joined();
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), hearts);
}

INSTANTIATE_TEST_SUITE_P(Ids, UnknownConversationTest, ::testing::Values("12abc", "55555"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Named by the first character: "12abc" begins with '1' and becomes
                             // NotANumber, "55555" becomes NotInTheAct.
                             return std::string(info.param[0] == '1' ? "NotANumber" : "NotInTheAct");
                         });

} // namespace
