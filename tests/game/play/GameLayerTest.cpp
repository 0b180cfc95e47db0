// The game layer: which scenario an act reads, lines with the player's names and their speakers,
// the backlog, line effects, the act's end, and conversations the scenario does not hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "foundation/io/AtomicFile.h"
#include "story/StageList.h"
#include "story/GameScene.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/WrittenStates.h"
#include "PlayTestSupport.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Fixture for driving one act on the game layer. Tests call the helpers in a fixed order: write
// the scenario into the overlay, then installChapter, then atActStart, then play. After that,
// playLine and advance move the story on. _ends and _script are members rather than locals, so
// they stay alive for the whole test once installed.
class GameLayerTest : public PlayFixture
{
protected:
    /** Act 1 of three conversations: 10 (three lines), 20 (one), 30 (none). */
    void writeAct1()
    {
        // Conversation 30 holds no lines. The test for conversations without lines relies on this
        // by making the chapter lead to 30.
        overlay.writePlist("plist/act1.plist",
                           scenario({{10, {said("荷鲁斯", "一"), said("梅杰德", "二"),
                                           said("主人公", "三")}},
                                     {20, {said("荷鲁斯", "四")}},
                                     {30, {}}}));
    }

    /** A chapter whose conversation 10 leads to `next` at once, which ends the act. */
    void installChapter(int next)
    {
        // Row 0 sends the end of conversation 10 straight on to `next`, and row 1 ends the act
        // there. So after the last line of 10, `next` starts with no step in between. The answers
        // are cleared, so the chapter never asks a question.
        _ends[0] = {10, {}, script::next(next)};
        _ends[1] = {next, {}, script::actEnd()};
        _script = ScriptedTestStage::fixtureAct1();
        _script.ends = _ends;
        _script.answers = {};
        ScriptedTestStage::install("Stage1Layer", _script);
    }

    /** Act 1 played to its first line, "一" of conversation 10, after which `rest` adds the
     *  lines of 10 that follow (梅杰德's "二" among them, see `second`); 20 says "四". */
    void playToTheFirstOf(const std::function<void(e2d::ValueVector& lines)>& rest)
    {
        e2d::Value act = scenario({{10, {said("荷鲁斯", "一")}}, {20, {said("荷鲁斯", "四")}}});
        rest(act.asValueMap()["CONVERSATION"].asValueMap()["10"].asValueVector());
        overlay.writePlist("plist/act1.plist", act);
        installChapter(20);
        atActStart(1);
        play();
        ASSERT_EQ(windowText(), "一");
    }

    static e2d::Value second()
    {
        // Built by hand as a dictionary with CHARA and MESSAGE keys. This lets the callback of
        // playToTheFirstOf append it after its own lines.
        return e2d::Value(
            e2d::ValueMap{{"CHARA", e2d::Value("梅杰德")}, {"MESSAGE", e2d::Value("二")}});
    }

    /** Act 1 played, its first two lines read: "二" of conversation 10 is shown. */
    void readAct1ToItsSecondLine()
    {
        // After play shows "一", each playLine leaves one line. The two calls therefore put "一" and
        // "二" in the backlog, and the next playLine leaves the last line of 10, which starts 20.
        writeAct1();
        installChapter(20);
        atActStart(1);
        play();
        playLine();
        playLine();
    }

    // Both rows stay zero until installChapter fills them.
    EndRow _ends[2] = {{0, {}, {}}, {0, {}, {}}};
    ChapterScript _script = ScriptedTestStage::fixtureAct1();
};

// The first three fields are written to slot 0. The read* fields are what the scenario loaded from
// them reports.
struct ScenarioCase
{
    int act;
    int route;
    const char* letter;
    int readAct;
    int readRoute;
    const char* readBranch;
};

/** Its row in test names and messages. */
void PrintTo(const ScenarioCase& c, std::ostream* os)
{
    *os << "act " << c.act << ", route " << c.route << ", branch \"" << c.letter << "\"";
}

class ScenarioChoiceTest : public GameScreenFixture,
                           public ::testing::WithParamInterface<ScenarioCase>
{
protected:
    GameWorld::Options options() const override
    {
        // Swaps in generatedPack() as the resources, so that each file named in the rows below
        // exists.
        GameWorld::Options options = GameScreenFixture::options();
        options.resources = generatedPack();
        return options;
    }
};

TEST_P(ScenarioChoiceTest, TheActAndRouteOfSlotZeroPickTheScenarioFile)
{
    const ScenarioCase c = GetParam();
    SaveDataManager::setAct(0, c.act);
    SaveDataManager::setActBranch(0, c.route);
    SaveDataManager::setActBranchRoute(0, c.letter);
    // The layer is created directly from slot 0, without a scene. The scenario it picked is read
    // back from it.
    GameLayer* layer = GameLayer::create();
    ASSERT_NE(layer, nullptr);
    StageList::PlistRoot* scenario = layer->getScenario();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->getAct(), c.readAct);
    EXPECT_EQ(scenario->getRoute(), c.readRoute);
    EXPECT_EQ(scenario->getBranch(), c.readBranch);
    // Every file in the rows must hold a conversation "10".
    EXPECT_NE(scenario->getConversation("10"), nullptr);
}

// Only in the second row do the read fields differ from the written ones. Act 5 written with route
// 2 and letter "b" still reads route -1 and branch "".
INSTANTIATE_TEST_SUITE_P(
    Files, ScenarioChoiceTest,
    ::testing::Values(ScenarioCase{5, -1, "", 5, -1, ""},      // act5.plist
                      ScenarioCase{5, 2, "b", 5, -1, ""},      // the route is not looked at
                      ScenarioCase{18, 2, "", 18, 2, ""},      // act_Medjed/act18.plist
                      ScenarioCase{20, 1, "b", 20, 1, "b"},    // act_Horus/act20_b.plist
                      ScenarioCase{19, 3, "a", 19, 3, "a"}));  // act_Anubis/act19_a.plist

TEST_F(GameLayerTest, LinesGetThePlayersNamesAndTheBacklogItsSpeakerRules)
{
    // INFO lists three speakers. 荷鲁斯 is given the number 1, while the others are given strings. 路人
    // and the empty speaker are not listed at all.
    overlay.writePlist("plist/INFO.plist",
                       e2d::Value(e2d::ValueMap{
                           {"CHARA", e2d::Value(e2d::ValueMap{{"主人公", e2d::Value("0")},
                                                              {"荷鲁斯", e2d::Value(1)},
                                                              {"神秘的声音", e2d::Value("101")}})}}));
    overlay.writePlist("plist/act1.plist",
                       scenario({{10,
                                  {said("主人公", "*苗字*和*苗字*，*名前*"),
                                   said("荷鲁斯", "*名前*！"), said("神秘的声音", "谁？"),
                                   said("路人", "是我。"), said("", "风。")}}}));
    // 20 is not in this scenario. The test never leaves conversation 10, so the chapter's next
    // step is not reached.
    installChapter(20);
    atActStart(1);
    play();
    // No names entered: the defaults stand there.
    EXPECT_EQ(windowText(), "郁田和郁田，奈奈");

    // The names are set after "一" is already shown but before any line is left. This lets the
    // window and the backlog be checked against different names.
    SaveDataManager::setPlayerLastName(0, "王");
    SaveDataManager::setPlayerFirstName(0, "小明");
    // Five lines, so five playLine calls leave all of them.
    for (int i = 0; i < 5; ++i)
        playLine();
    // The first line takes the new backlog's placeholder; every line is logged with the names
    // of the moment it is left.
    EXPECT_THAT(backlogEntries(), ElementsAre("1|10|0|0|小明|王和王，小明", "1|10|1||荷鲁斯|小明！",
                                              "1|10|2||？？？|谁？", "1|10|3|||是我。",
                                              "1|10|4|||风。"));
}

TEST_F(GameLayerTest, AResumedLineIsLoggedOnceAndAnAnswerFollowsInOrder)
{
    writeAct1();
    installChapter(20);
    atActStart(1, 10, 1);
    ConversationLogPlist::logLine(10, 1, "梅杰德", "二");
    play();
    // A resumed act shows its line only after a delay; 0.85 s passes it.
    advance(0.85f);
    ASSERT_EQ(windowText(), "二") << "the saved line again";
    // These leave "二" and then "三", which ends 10. "三" of 主人公 is logged with the default first
    // name "奈奈".
    playLine();
    playLine();
    // An AlternativeAnswerLog payload is a dictionary with subIndex and text. Its entry starts
    // with 2, where line entries start with 1.
    e2d::ValueMap answer{{"subIndex", e2d::Value(1)}, {"text", e2d::Value("去图书馆")}};
    const e2d::Value payload(answer);
    postEvent("AlternativeAnswerLog", &payload);
    // The resumed line "二" appears once even though it was logged before play and shown again. The
    // answer's entry comes after the lines.
    EXPECT_THAT(backlogEntries(), ElementsAre("1|10|1|0|梅杰德|二", "1|10|2||奈奈|三", "2|||1||去图书馆"));
}

TEST_F(GameLayerTest, ALineEffectSoundsOnlyWithoutSkip)
{
    // The SE key names the effect played when the line is shown.
    overlay.writePlist("plist/act1.plist",
                       scenario({{10,
                                  {{{"CHARA", "荷鲁斯"}, {"MESSAGE", "一"}, {"SE", "SE_Door.mp3"}},
                                   {{"CHARA", "荷鲁斯"}, {"MESSAGE", "二"}, {"SE", "SE_Bell.mp3"}},
                                   said("荷鲁斯", "三")}}}));
    installChapter(20);
    atActStart(1);
    play();
    EXPECT_EQ(audio.count("playEffect SE_Door.mp3"), 1);
    SaveDataManager::setSettingTextSkip(1);
    playLine();
    EXPECT_EQ(windowText(), "二") << "the window still comes";
    EXPECT_EQ(audio.count("playEffect SE_Bell.mp3"), 0);
}

TEST_F(GameLayerTest, ALineShownWhileAWindowIsOpenOnlySavesThePosition)
{
    writeAct1();
    installChapter(20);
    atActStart(1);
    play();
    ConversationLayer* open = window();
    ASSERT_NE(open, nullptr);
    gameLayer()->showMessage(2);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 2);
    EXPECT_EQ(window(), open);
    EXPECT_EQ(windowText(), "一");
}

TEST_F(GameLayerTest, TheLastLineEndsTheConversationAndClearsIt)
{
    // "三" is the line now shown, so one more playLine leaves the last line of 10.
    readAct1ToItsSecondLine();
    EXPECT_EQ(gameLayer()->getConversationId(), 10);
    playLine();
    // 10 leads to 20 at once.
    EXPECT_EQ(gameLayer()->getConversationId(), 20);
    EXPECT_EQ(windowText(), "四");
}

struct ActEndCase
{
    // The "next" flag of the ActEnd payload.
    bool next;
    // The act written to slot 0 just before the act ends.
    int act;
    int expectedAct;
    int expectedConversation;
};

/** Its row in test names and messages. */
void PrintTo(const ActEndCase& c, std::ostream* os)
{
    *os << (c.next ? "next after act " : "no next after act ") << c.act;
}

// Reuses GameLayerTest's helpers; the cases only vary the payload and the act written to slot 0.
class ActEndTest : public GameLayerTest, public ::testing::WithParamInterface<ActEndCase>
{
};

TEST_P(ActEndTest, TheActsEndMovesSlotZeroOnOrEndsTheRun)
{
    const ActEndCase c = GetParam();
    writeAct1();
    installChapter(20);
    atActStart(1);
    play();
    // "一" is left, so the backlog is on disk before the act ends.
    playLine();
    {
        // The braces end the batch before ActEnd is posted. The alternative points written for
        // routes 1 to 3 are 7, 14 and 21.
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, c.act);
        SaveDataManager::setActBranch(0, 2);
        SaveDataManager::setActBranchRoute(0, "a");
        for (int route = 1; route <= 3; ++route)
            SaveDataManager::setAlternativePoint(0, route, 7 * route);
    }
    // Makes sure the backlog holds "一" at the moment ActEnd arrives, so the loop below has a line
    // to look for.
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "荷鲁斯", "一"));
    const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(c.next)}});
    std::vector<WrittenStates::State> states;
    {
        // WrittenStates records each state the data folder passes through while ActEnd is handled.
        // The states are read out before the recorder goes out of scope.
        WrittenStates writes(home.dataFolder());
        postEvent("ActEnd", &payload);
        states = writes.states();
    }

    // With next, the act goes one up, the conversation is -1, and the line is 0, while route,
    // letter and points are kept. Without next, everything is cleared: act 0, conversation 0,
    // route -1, letter "" and points 0. The rows below give the expected act and conversation.
    EXPECT_EQ(SaveDataManager::getAct(0), c.expectedAct);
    EXPECT_EQ(SaveDataManager::getConversationID(0), c.expectedConversation);
    if (c.next)
    {
        EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
    }
    EXPECT_EQ(SaveDataManager::getActBranch(0), c.next ? 2 : -1);
    EXPECT_EQ(SaveDataManager::getActBranchRoute(0), c.next ? "a" : "");
    for (int route = 1; route <= 3; ++route)
        EXPECT_EQ(SaveDataManager::getAlternativePoint(0, route), c.next ? 7 * route : 0);
    EXPECT_TRUE(scene()->isEnded());

    // The act's end removes the backlog. Ten more frames must not bring it back.
    EXPECT_FALSE(fileExists(home.backlogPath(0)));
    step(10);
    EXPECT_FALSE(fileExists(home.backlogPath(0))) << "nothing writes it back";

    // Wherever a kill falls (before the first write, after each write, rename or removal, the
    // removal that ends the act among them), the game started again shows this act with its
    // line, or the next act (or the run's end) without it: never one act with another act's
    // lines.
    ASSERT_FALSE(states.back().has("conversationLog_0.plist")) << "the last state is the end";
    int moved = 0;
    // Each recorded state is put back on disk and read by a restarted game. The act must still be
    // the old one exactly when "一" is found.
    for (const WrittenStates::State& state : states)
    {
        WrittenStates::restore(home.dataFolder(), state.files);
        home.restart();
        std::vector<ConversationLogPlist::LogEntry> shown;
        ConversationLogPlist::copyEntries(0, shown);
        const bool actsLine = std::any_of(shown.begin(), shown.end(),
                                          [](const auto& entry) { return entry.text == "一"; });
        const bool actMoved = SaveDataManager::getAct(0) != c.act;
        moved += actMoved ? 1 : 0;
        EXPECT_EQ(actsLine, !actMoved) << "after " << state.written;
    }
    // Together these show that both sides of the act's end were recorded. At least one state holds
    // the moved act, and at least one holds the old act.
    EXPECT_GE(moved, 1) << "the act's end reached the disk";
    EXPECT_LT(moved, static_cast<int>(states.size())) << "a kill before it is seen too";
}

// Acts 17 and 1 with next move to 18 and 2. Act 20 without next resets slot 0 to act 0,
// conversation 0.
INSTANTIATE_TEST_SUITE_P(NextOrNot, ActEndTest,
                         ::testing::Values(ActEndCase{true, 17, 18, -1},
                                           ActEndCase{true, 1, 2, -1},
                                           ActEndCase{false, 20, 0, 0}));

TEST_F(GameLayerTest, TheNextActIsSavedWholeOrNotAtAll)
{
    writeAct1();
    installChapter(20);
    atActStart(1, 10, 2);
    play();
    advance(0.85f);
    ASSERT_EQ(SaveDataManager::getConversationBranchID(0), 2);
    const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(true)}});
    // The atomic write is made to fail at its rename. The restart then reads only what reached the
    // disk, and the failure is switched off before the checks.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Rename);
    postEvent("ActEnd", &payload);
    home.restart();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    // The act, conversation and line are all the old ones: none of the next act's values got
    // through on its own.
    EXPECT_EQ(SaveDataManager::getAct(0), 1);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 10);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 2);
}

/** What the game started again on the folder would show: slot 0's act and the texts of its
 *  backlog. */
struct Restored
{
    int act;
    std::vector<std::string> texts;
};

// Restarts the game on the data folder and then reads slot 0 and its backlog as that game would
// show them. Entries with empty text are dropped, so only shown texts are compared.
Restored restoredGame(GameDataHome& home)
{
    home.restart();
    std::vector<ConversationLogPlist::LogEntry> shown;
    ConversationLogPlist::copyEntries(0, shown);
    Restored restored{SaveDataManager::getAct(0), {}};
    for (const ConversationLogPlist::LogEntry& entry : shown)
    {
        if (!entry.text.empty())
            restored.texts.push_back(entry.text);
    }
    return restored;
}

/** Slot 0's act as the store file on disk holds it. */
int actOnDisk(GameDataHome& home)
{
    // Reads the store file from the folder's files directly rather than through SaveDataManager.
    // It gives -1 when the key is absent.
    return WrittenStates::State{"", WrittenStates::filesOf(home.dataFolder())}.storedInt(
        "Sunmir1_Act_0", -1);
}

/** The store of a game whose records outgrow what may be written while its backlog does not
 *  (a disk with room for the small file and not for the large one). */
class ActEndUnsavedTest : public GameLayerTest
{
protected:
    void TearDown() override
    {
        // The cap is lifted before the base TearDown, so a failing test does not leave it for the
        // next one.
        e2d::setReadLimitForTesting(0);
        GameLayerTest::TearDown();
    }

    /** Act 1 read to "二", then its end refused by the store; the backlog as it stood. */
    std::string endTheActUnsaved()
    {
        readAct1ToItsSecondLine();
        // 6000 characters in slot 2's first name make the store large. The backlog must stay under
        // half of it.
        SaveDataManager::setPlayerFirstName(2, std::string(6000, 'x'));
        const std::string backlog = readFile(home.backlogPath(0));
        const size_t store = readFile(home.storePath()).size();
        EXPECT_LT(backlog.size(), store / 2);
        // The cap is set to the store's present size. The records written at the act's end are
        // refused, while a write as small as the backlog stays within the cap.
        e2d::setReadLimitForTesting(store);
        const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(true)}});
        postEvent("ActEnd", &payload);
        // In memory, the act has moved on even though the disk still holds act 1.
        EXPECT_EQ(SaveDataManager::getAct(0), 2) << "the game plays on, unsaved";
        return backlog;
    }
};

TEST_F(ActEndUnsavedTest, TheActKeepsItsBacklogAndTheNextActWritesNoneOverIt)
{
    LogLines log;
    const std::string backlog = endTheActUnsaved();
    EXPECT_EQ(actOnDisk(home), 1);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the act's backlog is kept";
    EXPECT_EQ(log.countContaining("GameLayer: the next act could not be saved"), 1) << log.joined();

    // The next act plays on, said once, and its lines stay off the disk.
    step(200);
    play();
    ASSERT_EQ(gameLayer()->getScenario()->getAct(), 2);
    playLine();
    playLine();
    // Act 2's lines fail to save, and this is logged once in total rather than once per line.
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 1) << log.joined();
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "no line of act 2 beside act 1's records";

    // Only once the cap is lifted does the restart read the folder as it was left.
    e2d::setReadLimitForTesting(0);
    const Restored restored = restoredGame(home);
    EXPECT_EQ(restored.act, 1);
    EXPECT_THAT(restored.texts, ElementsAre("一", "二"));
}

TEST_F(ActEndUnsavedTest, OnceTheRecordsAreWrittenTheNextActsBacklogFollows)
{
    endTheActUnsaved();
    step(200);
    play();
    ASSERT_EQ(gameLayer()->getScenario()->getAct(), 2);
    playLine();
    // Room again: the next line's records go first, then a backlog of the next act alone.
    e2d::setReadLimitForTesting(0);
    playLine();
    playLine();
    const Restored restored = restoredGame(home);
    EXPECT_EQ(restored.act, 2);
    EXPECT_FALSE(restored.texts.empty()) << "the lines read once the records were written";
    for (const std::string& text : restored.texts)
    {
        EXPECT_NE(text, "一");
        EXPECT_NE(text, "二");
    }
}

TEST_F(GameLayerTest, TheNextActOnAFullDiskKeepsTheActsBacklog)
{
    readAct1ToItsSecondLine();
    const std::string folder = home.dataFolder();
    // runOnSmallDisk mounts a 64 KiB file system on the folder and runs the body there. The
    // ASSERTs inside only leave the lambda.
    const SmallDiskRun run = runOnSmallDisk(folder, 64 * 1024, [&] {
        // The small disk starts empty: this act's records and backlog are written onto it, the
        // records larger than a page, the backlog within one. Nothing here draws.
        SaveDataManager::setPlayerFirstName(2, std::string(6000, 'x'));
        ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "荷鲁斯", "一"));
        ASSERT_TRUE(ConversationLogPlist::logLine(10, 1, "梅杰德", "二"));
        const std::string backlog = readFile(home.backlogPath(0));
        ASSERT_LT(backlog.size(), 4096u);
        // The disk is filled and then one page is freed. That is room for a file the backlog's
        // size, which is under 4096 bytes, but not for the records.
        fillDisk(folder);
        freeDiskPages(folder, 1);

        const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(true)}});
        postEvent("ActEnd", &payload);
        EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the act's backlog is kept";
        EXPECT_EQ(actOnDisk(home), 1);
        // logLine returns false for a line of the next act, and the file stays byte for byte the
        // same.
        EXPECT_FALSE(ConversationLogPlist::logLine(10, 0, "荷鲁斯", "次の幕"));
        EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the next act's line stays off";

        const Restored restored = restoredGame(home);
        EXPECT_EQ(restored.act, 1);
        EXPECT_THAT(restored.texts, ElementsAre("一", "二"));
    });
    // When no small file system can be mounted, the body has not run and the test is skipped.
    if (run == SmallDiskRun::Unavailable)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(run, SmallDiskRun::Passed);
}

TEST_F(GameLayerTest, TheNextActIsSavedWhole)
{
    writeAct1();
    installChapter(20);
    atActStart(1, 10, 2);
    play();
    advance(0.85f);
    const e2d::Value payload(e2d::ValueMap{{"next", e2d::Value(true)}});
    postEvent("ActEnd", &payload);
    home.restart();
    EXPECT_EQ(SaveDataManager::getAct(0), 2);
    EXPECT_EQ(SaveDataManager::getConversationID(0), -1);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
}

TEST_F(GameLayerTest, EventsWithoutOrWithAWrongPayloadAreIgnored)
{
    writeAct1();
    installChapter(20);
    atActStart(1);
    play();
    const e2d::Value wrong(42);
    // Each event is posted once with no payload and once with a number, where a dictionary is
    // expected.
    for (const char* name : {"ActEnd", "AlternativeQuestion", "AlternativeAnswerLog"})
    {
        postEvent(name, nullptr);
        postEvent(name, &wrong);
    }
    // Nothing moved: the act and the scene are unchanged, no node sits at "1/4", and the backlog
    // holds only its placeholder.
    EXPECT_EQ(SaveDataManager::getAct(0), 1);
    EXPECT_FALSE(scene()->isEnded());
    EXPECT_EQ(find<e2d::Node>("1/4"), nullptr);
    EXPECT_EQ(backlogEntries().size(), 1u) << "the placeholder only";
}

TEST_F(GameLayerTest, AConversationWithoutLinesEndsOneFrameLaterWithOneLogLine)
{
    writeAct1();
    // 30 is a conversation without lines, and 40 is one the scenario does not hold. Both must
    // behave the same.
    for (int missing : {30, 40})
    {
        SCOPED_TRACE(missing);
        installChapter(missing);
        atActStart(1);
        play();
        playLine();
        playLine();
        LogLines log;
        EventRecorder events({"ActEnd"});
        playLine(); // 10 ends: the chapter starts `missing`, which has no line
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(log.countContaining("conversation " + std::to_string(missing) + " has no lines"),
                  1)
            << log.joined();
        // The missing conversation ends only one frame later, so ActEnd is not yet heard within
        // the frame of the tap.
        EXPECT_EQ(events.events.size(), 0u) << "not within the same frame";
        step();
        EXPECT_EQ(events.count("ActEnd"), 1) << "the chapter heard of its end";
    }
}

TEST_F(GameLayerTest, LinesThatAreNoDictionariesAreLeftOutWithOneLogLineForTheirConversation)
{
    e2d::Value act = scenario({{10, {said("荷鲁斯", "一"), said("梅杰德", "二")}},
                               {20, {said("荷鲁斯", "四")}}});
    // Between the two lines of 10 a text and a list stand; a number ends it.
    e2d::ValueVector& lines = act.asValueMap()["CONVERSATION"].asValueMap()["10"].asValueVector();
    // A text at index 1 and a list at index 2 push "二" to index 3. The number pushed at the end
    // becomes index 4.
    lines.insert(lines.begin() + 1, e2d::Value("壊れた行"));
    lines.insert(lines.begin() + 2, e2d::Value(e2d::ValueVector{e2d::Value("x")}));
    lines.push_back(e2d::Value(7));
    overlay.writePlist("plist/act1.plist", act);
    installChapter(20);
    atActStart(1);
    play();
    EXPECT_EQ(windowText(), "一");
    LogLines log;
    playLine();
    EXPECT_EQ(windowText(), "二");
    // The tap skips indices 1 and 2 and shows index 3.
    EXPECT_EQ(gameLayer()->getMessageIndex(), 3);
    const std::string said = "GameLayer: conversation 10 holds 3 lines that are not dictionaries "
                             "(the first: line 1); they are left out and the story goes on";
    EXPECT_EQ(log.countContaining(said), 1) << log.joined();
    // Leaving "二" skips the number at index 4, and 10 ends. The count of "dictionar" stays at 1
    // because the message is not said again.
    playLine();
    EXPECT_EQ(log.countContaining("dictionar"), 1) << "said once for the conversation: " << log.joined();
    EXPECT_EQ(gameLayer()->getConversationId(), 20) << "the conversation ended and the next began";
    EXPECT_EQ(windowText(), "四");
    // Entries that are not dictionaries never reach the backlog.
    EXPECT_EQ(backlogEntries().size(), 2u) << "only the two lines read";
}

TEST_F(GameLayerTest, ManySkippedLinesInARowAreLeftOutWithoutRunningOutOfStack)
{
    // Far more lines without text (empty ones, ones with a speaker but no text, and a few that
    // are no dictionary) than a call per line could nest on the stack.
    constexpr int kSkipped = 200000;
    // With i from 0, numbers stand where i % 50000 == 1, which is at 1, 50001, 100001 and 150001:
    // four of them. Lines with a speaker but empty text stand at each multiple of 1000, and empty
    // dictionaries fill the rest. "二" lands at index 200001, since index 0 holds "一".
    playToTheFirstOf([&](e2d::ValueVector& lines) {
        const e2d::Value silent{e2d::ValueMap{}};
        const e2d::Value speakerOnly(
            e2d::ValueMap{{"CHARA", e2d::Value("荷鲁斯")}, {"MESSAGE", e2d::Value("")}});
        lines.reserve(kSkipped + 5);
        for (int i = 0; i < kSkipped; ++i)
            lines.push_back(i % 50000 == 1 ? e2d::Value(i) : i % 1000 == 0 ? speakerOnly : silent);
        lines.push_back(second());
        // The conversation ends on skipped lines too.
        lines.insert(lines.end(), 3, silent);
    });
    // The ASSERT in playToTheFirstOf only ended that helper, so the test stops here itself.
    if (HasFatalFailure())
        return;

    LogLines log;
    // One tap must walk all 200000 skipped lines to reach "二".
    playLine();
    EXPECT_EQ(windowText(), "二");
    EXPECT_EQ(gameLayer()->getMessageIndex(), kSkipped + 1);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), kSkipped + 1)
        << "the line shown is saved";
    // The four numbers are reported in one line, and no other line mentions dictionaries.
    EXPECT_EQ(log.countContaining("conversation 10 holds 4 lines that are not dictionaries"), 1)
        << log.joined();
    EXPECT_EQ(log.countContaining("dictionar"), 1) << log.joined();

    // The three empty lines after "二" are skipped as well, and 10 ends on them.
    playLine();
    EXPECT_EQ(gameLayer()->getConversationId(), 20) << "the conversation ended and the next began";
    EXPECT_EQ(windowText(), "四");
    // Lines with a speaker but no text are not logged. The backlog holds "一" and then "二" at index
    // 200001.
    EXPECT_THAT(backlogEntries(),
                ElementsAre("1|10|0|0|荷鲁斯|一",
                            "1|10|" + std::to_string(kSkipped + 1) + "||梅杰德|二"));
}

// A scenario damaged throughout: its lines are left out with one log line naming how many,
// not a line each.
TEST_F(GameLayerTest, ManyLinesThatAreNoDictionariesAreCountedInOneLogLine)
{
    constexpr int kBad = 200000;
    // Indices 1 to 200000 are all numbers, so "二" stands at 200001.
    playToTheFirstOf([&](e2d::ValueVector& lines) {
        lines.reserve(kBad + 2);
        for (int i = 0; i < kBad; ++i)
            lines.push_back(e2d::Value(i));
        lines.push_back(second());
    });
    if (HasFatalFailure())
        return;

    LogLines log;
    playLine();
    EXPECT_EQ(windowText(), "二");
    EXPECT_EQ(gameLayer()->getMessageIndex(), kBad + 1);
    EXPECT_EQ(log.countContaining("GameLayer: conversation 10 holds 200000 lines that are not "
                                  "dictionaries (the first: line 1); they are left out and the "
                                  "story goes on"),
              1)
        << log.joined();
    // Only this one line is logged while the 200000 are skipped.
    EXPECT_EQ(log.lines().size(), 1u) << log.lines().size() << " lines";
}

TEST_F(GameLayerTest, ASavedLinePastTheConversationsEndPlaysFromItsFirstLine)
{
    writeAct1();
    installChapter(20);
    atActStart(1, 10, 7);
    LogLines log;
    play();
    advance(0.85f);
    // After the resumption delay, the act plays from index 0 instead, and this is logged once.
    EXPECT_EQ(windowText(), "一");
    EXPECT_EQ(gameLayer()->getMessageIndex(), 0);
    EXPECT_EQ(log.countContaining("line 7 is outside conversation 10"), 1) << log.joined();
}

TEST_F(GameLayerTest, NamesWithMarkupSurviveALineTheBacklogAndAReload)
{
    writeAct1();
    // This second write replaces the act1.plist that writeAct1 just wrote.
    overlay.writePlist("plist/act1.plist",
                       scenario({{10, {said("主人公", "*苗字* *名前*"), said("荷鲁斯", "二")}}}));
    installChapter(20);
    atActStart(1);
    // Both names hold markup characters. The first name is what the backlog shows as the speaker
    // of 主人公.
    SaveDataManager::setPlayerLastName(0, "<&>");
    SaveDataManager::setPlayerFirstName(0, "]]>");
    play();
    EXPECT_EQ(windowText(), "<&> ]]>");
    playLine();
    // The restart makes the backlog and the store be read back from disk before they are checked.
    home.restart();
    EXPECT_THAT(backlogEntries(), ElementsAre("1|10|0|0|]]>|<&> ]]>"));
    EXPECT_EQ(SaveDataManager::getPlayerFirstName(0), "]]>");
}

} // namespace
