// A data folder that refuses writes: the name entry's decide says in the message box that no new
// game starts (no heart spent, slot 0 and its backlog as they were, one log line however often
// it is tapped), and a continued game says once that it is not saved, then plays on, its lines
// kept for the backlog screen.
//
// The folder refuses in the ways a player's does (`RefusedSave`): every atomic write failing (as
// on a read-only folder: tests may run as root, whom a folder's mode does not stop), a plain file
// in the folder's place, a real read-only folder (only where the mode stops this user), and only
// the records failing after the backlog was written (a disk that fills up between the two).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "director/Director.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/UserDefault.h"
#include "screens/AlertLayerEx.h"
#include "screens/AlternativeLayer.h"
#include "screens/LogViewLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/LabelRPG.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/StoryScenes.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/RefusedSave.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;

/** The records of slot 0 that a new game would change, as one text. */
std::string slotZero()
{
    using SDM = SaveDataManager;
    return SDM::getPlayerLastName(0) + SDM::getPlayerFirstName(0) + "|act " +
           std::to_string(SDM::getAct(0)) + "|route " + std::to_string(SDM::getActBranch(0)) +
           "|conversation " + std::to_string(SDM::getConversationID(0)) + "|line " +
           std::to_string(SDM::getConversationBranchID(0)) + "|date " +
           std::to_string(SDM::getSaveDataDate(0)) + "|points " +
           std::to_string(SDM::getAlternativePoint(0, 1)) +
           std::to_string(SDM::getAlternativePoint(0, 2)) +
           std::to_string(SDM::getAlternativePoint(0, 3));
}

class UnsavedGameTest : public GameScreenFixture
{
protected:
    void TearDown() override
    {
        allowWrites();
        GameScreenFixture::TearDown();
    }

    /** Slot 0 in the middle of act 1 (conversation 10, line 0) with a backlog of two lines,
     *  written while the folder takes writes. */
    void writeGameInProgress()
    {
        SaveDataManager::writeNewGame("花子", "山田");
        SaveDataManager::setConversationPosition(0, 10, 0);
        ConversationLogPlist::logLine(20, 0, "荷鲁斯", "第一行");
        ConversationLogPlist::logLine(20, 1, "", "第二行");
        SaveDataManager::setAlternativePoint(0, 2, 4);
        // As an earlier play leaves them: a play's start writes nothing new.
        SaveDataManager::setSettingTextSkip(0);
        SaveDataManager::setSettingTextAuto(0);
    }

    /** Makes the data folder refuse writes as the case says; false when this host cannot
     *  refuse so, with the reason in `why`. */
    bool refuseWrites(SaveRefusal refusal, std::string& why)
    {
        std::string cause;
        return _refused.refuse(refusal, home.dataFolder(), readFile(home.storePath()).size(),
                               cause, why);
    }

    void allowWrites() { _refused.allow(); }

    /** The title, its menu and the name entry over it. */
    NewGameLayer* openNameEntry()
    {
        openTitleMenu();
        tap("9/9/10");
        return find<NewGameLayer>("9/20");
    }

    ScreenDoubles doubles;
    RefusedSave _refused;
};

class UnsavedNewGameTest : public UnsavedGameTest, public testing::WithParamInterface<SaveRefusalCase>
{
};

TEST_P(UnsavedNewGameTest, DecideSaysNoNewGameStartsAndSpendsAndWritesNothing)
{
    const SaveRefusalCase c = GetParam();
    writeGameInProgress();
    setHearts(3);
    const std::string records = slotZero();
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(0));
    ASSERT_FALSE(backlog.empty());
    ASSERT_NE(openNameEntry(), nullptr) << world().sceneGraph();

    std::string why;
    if (!refuseWrites(c.refusal, why))
        GTEST_SKIP() << why;
    LogLines log;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        SCOPED_TRACE(attempt);
        const size_t linesBefore = log.lines().size();
        tap("9/20/7/9");
        EXPECT_EQ(dialogText(find<e2d::Node>("9/20/16")), NewGameLayer::kCannotSave);
        EXPECT_EQ(childrenOf<AlertLayerEx>(find<NewGameLayer>("9/20")), 1);
        EXPECT_EQ(doubles.count("loading"), 0) << "no game starts";
        EXPECT_EQ(hearts(), 3) << "no heart is spent";
        EXPECT_EQ(slotZero(), records) << "slot 0 stays the game in progress";
        EXPECT_LE(log.lines().size() - linesBefore, attempt == 1 ? 1u : 0u)
            << log.joined();
        tap("9/20/16/7/5");
        EXPECT_EQ(childrenOf<AlertLayerEx>(find<NewGameLayer>("9/20")), 0);
    }
    EXPECT_EQ(log.countContaining("NewGameLayer:"), 1) << log.joined();
    EXPECT_NE(find<NewGameLayer>("9/20"), nullptr) << "the name entry stays";

    allowWrites();
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the old game's backlog stays";
    home.restart();
    EXPECT_EQ(slotZero(), records) << "after a restart";
    EXPECT_EQ(hearts(), 3) << "after a restart";

    // Once the folder takes writes again, the same tap starts the game.
    tap("9/20/7/9");
    EXPECT_EQ(SaveDataManager::getAct(0), 1);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
    EXPECT_EQ(hearts(), 2);
    EXPECT_EQ(doubles.count("loading"), 1);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedNewGameTest,
                         testing::ValuesIn(saveRefusals({WriteRefusal::EveryWriteFails,
                                                         WriteRefusal::PlainFileInTheFoldersPlace,
                                                         WriteRefusal::ReadOnlyFolder,
                                                         kOnlyTheRecordsFail})),
                         saveRefusalName);

class UnsavedContinueTest : public UnsavedGameTest, public testing::WithParamInterface<SaveRefusalCase>
{
protected:
    /** The title menu's continue, up to the act's first line on screen. */
    GameScene* continueGame()
    {
        openTitleMenu();
        tap("9/9/" + std::to_string(TitleMenuLayer::kTagContinue));
        EXPECT_TRUE(world().advanceUntil(
            [this] { return find<e2d::Node>("1/3") != nullptr; }, 5.0f))
            << world().sceneGraph();
        return dynamic_cast<GameScene*>(world().runningScene());
    }

    int messageIndex() const
    {
        auto* layer = find<GameLayer>("1");
        return layer ? layer->getMessageIndex() : -1;
    }

    int conversationId() const
    {
        auto* layer = find<GameLayer>("1");
        return layer ? layer->getConversationId() : -1;
    }

    /** A game in progress on the fixture acts, the folder refusing as the case says; false, with
     *  the reason, where this host cannot make it refuse so. */
    bool refusedGameInProgress(std::string& why)
    {
        ScriptedTestStage::installFixtureActs();
        writeGameInProgress();
        return refuseWrites(GetParam().refusal, why);
    }

    /** The whole text of the line on screen. */
    std::string shownLine() const
    {
        auto* window = find<ConversationLayer>("1/3");
        auto* label = window ? dynamic_cast<LabelRPG*>(window->getMessageLabel()) : nullptr;
        return label ? label->getRunText() : std::string("<no line on screen>");
    }

    /** Closes the save failure's box, when it is open. */
    void closeBox()
    {
        const std::string box = std::to_string(GameScene::kTagSaveFailure);
        if (find<e2d::Node>(box))
            tap(box + "/7/5");
    }

    /** Reads that many lines (closing the box when it comes), each whole; the texts read. */
    std::vector<std::string> readLines(int count)
    {
        std::vector<std::string> read;
        for (int line = 0; line < count; ++line)
        {
            closeBox();
            if (!world().advanceUntil([this] { return find<e2d::Node>("1/3") != nullptr; }, 5.0f))
            {
                ADD_FAILURE() << "no line to read: " << world().sceneGraph();
                break;
            }
            read.push_back(shownLine());
            playLine();
        }
        closeBox();
        return read;
    }

    /** Plays line after line (closing the save failure's box) until the condition holds or
     *  the story stops asking; `last` gets the last line read. */
    void playUntil(const std::function<bool()>& done, std::string* last = nullptr)
    {
        const std::string box = std::to_string(GameScene::kTagSaveFailure);
        for (int turn = 0; turn < 200 && !done(); ++turn)
        {
            if (find<e2d::Node>(box))
                closeBox();
            else if (find<e2d::Node>("1/3"))
            {
                if (last)
                    *last = shownLine();
                playLine();
            }
            else
                advance(0.25f);
        }
    }

    /** The rows of the backlog screen opened by the window's log button, as they read. */
    std::vector<std::string> backlogRows()
    {
        EXPECT_TRUE(world().advanceUntil([this] { return find<e2d::Node>("1/3") != nullptr; }, 5.0f))
            << "no message window: " << world().sceneGraph();
        tap("1/3/" + std::to_string(ConversationLayer::kTagButtons) + "/" +
            std::to_string(ConversationLayer::kTagLogButton));
        auto* screen = find<LogViewLayer>("1/3/" + std::to_string(ConversationLayer::kTagLogView));
        std::vector<std::string> rows;
        if (!screen)
        {
            ADD_FAILURE() << "no backlog screen: " << world().sceneGraph();
            return rows;
        }
        auto* table = dynamic_cast<e2d::extension::TableView*>(
            screen->getChildByTag(LogViewLayer::kTagTable));
        for (ssize_t i = 0; table && i < screen->numberOfCellsInTableView(table); ++i)
        {
            e2d::Node* cell = screen->tableCellAtIndex(table, i);
            auto* label = dynamic_cast<e2d::Label*>(cell->getChildByTag(LogViewLayer::kTagRowLabel));
            rows.push_back(label ? label->getString() : "<no label>");
        }
        return rows;
    }

    /** Continues at the act's question conversation on a refused folder (its backlog file
     *  kept or removed) and plays up to the question: its window shows the last line read. */
    void questionFollowsTheLineRead(bool withFile)
    {
        ScriptedTestStage::installFixtureActs();
        writeGameInProgress();
        SaveDataManager::setConversationPosition(0, 20, 0);
        if (!withFile)
            std::remove(home.backlogPath(0).c_str());
        std::string why;
        if (!refuseWrites(GetParam().refusal, why))
            GTEST_SKIP() << why;
        ASSERT_NE(continueGame(), nullptr) << world().sceneGraph();
        std::string last;
        playUntil([this] { return find<e2d::Node>("1/4") != nullptr; }, &last);
        ASSERT_NE(find<e2d::Node>("1/4"), nullptr) << world().sceneGraph();
        auto* window =
            find<ConversationLayer>("1/4/" + std::to_string(AlternativeLayer::kTagWindow));
        ASSERT_NE(window, nullptr) << "the question's message window: " << world().sceneGraph();
        ASSERT_NE(window->getMessageLabel(), nullptr);
        EXPECT_EQ(window->getMessageLabel()->getString(), last);
    }

    /** The log lines of the game and its writers (the bridge's scene reports left out). */
    static size_t gameLines(const LogLines& log)
    {
        size_t count = 0;
        for (const std::string& line : log.lines())
            count += line.find("bridge: ") == std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_P(UnsavedContinueTest, TheBoxSaysOnceThatNothingIsSavedAndPlayGoesOn)
{
    const SaveRefusalCase c = GetParam();
    ScriptedTestStage::installFixtureActs();
    writeGameInProgress();
    setHearts(3);
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(0));
    std::string why;
    if (!refuseWrites(c.refusal, why))
        GTEST_SKIP() << why;
    LogLines log;

    GameScene* scene = continueGame();
    ASSERT_NE(scene, nullptr) << world().sceneGraph();
    // The line shown was saved before; the first line left is the first write.
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 0);
    playLine();
    const std::string box = std::to_string(GameScene::kTagSaveFailure);
    ASSERT_EQ(childrenOf<AlertLayerEx>(scene), 1) << world().sceneGraph();
    EXPECT_EQ(dialogText(find<e2d::Node>(box)), GameScene::kCannotSave);
    EXPECT_EQ(messageIndex(), 1) << "the next line is shown under the box";

    // The box takes the taps until it is closed; then the act plays on, unsaved and untold.
    playLine();
    EXPECT_EQ(messageIndex(), 1);
    tap(box + "/7/5");
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 0);
    playLine();
    EXPECT_EQ(messageIndex(), 2);
    // Past the conversation's last line the chapter starts the next one: still unsaved, untold.
    playLine();
    ASSERT_TRUE(world().advanceUntil(
        [this] { return conversationId() == 20 && find<e2d::Node>("1/3") != nullptr; }, 10.0f))
        << world().sceneGraph();
    playLine();
    EXPECT_EQ(messageIndex(), 1);
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 0) << "once a play";
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 1) << log.joined();
    EXPECT_EQ(gameLines(log), 2u) << "the game's line and the backlog's first failure, not one "
                                     "a line: "
                                  << log.joined();
    EXPECT_EQ(hearts(), 3);

    allowWrites();
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog);
}

TEST_P(UnsavedContinueTest, ChangesLeftUnwrittenBeforeTellAsThePlayStarts)
{
    std::string why;
    if (!refusedGameInProgress(why))
        GTEST_SKIP() << why;
    // A setting changed at the title could not be written: the store still holds it to write.
    SaveDataManager::setSettingTextSpeed(3);
    LogLines log;

    GameScene* scene = continueGame();
    ASSERT_NE(scene, nullptr) << world().sceneGraph();
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 1) << "before the first line is left";
    EXPECT_EQ(dialogText(find<e2d::Node>(std::to_string(GameScene::kTagSaveFailure))),
              GameScene::kCannotSave);
    tap(std::to_string(GameScene::kTagSaveFailure) + "/7/5");
    playLine();
    playLine();
    EXPECT_EQ(messageIndex(), 2);
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 0);
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 1) << log.joined();
}

TEST_P(UnsavedContinueTest, TheNextActIsNotToldAgainUntilALineIsSavedOnceMore)
{
    const SaveRefusalCase c = GetParam();
    std::string why;
    if (!refusedGameInProgress(why))
        GTEST_SKIP() << why;
    LogLines log;
    const std::string box = std::to_string(GameScene::kTagSaveFailure);
    GameScene* scene = continueGame();
    ASSERT_NE(scene, nullptr) << world().sceneGraph();
    playLine();
    ASSERT_EQ(childrenOf<AlertLayerEx>(scene), 1) << world().sceneGraph();
    tap(box + "/7/5");

    // The next act is a scene of its own; the folder is the same, and so is the run of failures.
    world().director()->replaceScene(StoryScenes::createGameScene(0));
    ASSERT_TRUE(world().advanceUntil(
        [&] { return world().runningScene() != scene && find<e2d::Node>("1/3") != nullptr; }, 5.0f))
        << world().sceneGraph();
    scene = dynamic_cast<GameScene*>(world().runningScene());
    ASSERT_NE(scene, nullptr);
    playLine();
    playLine();
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 0) << "told once, not at every act";
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 1) << log.joined();

    // A line saved whole ends the run: the next failure is a new one, and is told.
    allowWrites();
    auto nextLine = [this] {
        ASSERT_TRUE(world().advanceUntil([this] { return find<e2d::Node>("1/3") != nullptr; }, 10.0f))
            << world().sceneGraph();
        playLine();
    };
    nextLine();
    nextLine();
    ASSERT_TRUE(refuseWrites(c.refusal, why)) << why;
    nextLine();
    EXPECT_EQ(childrenOf<AlertLayerEx>(scene), 1) << world().sceneGraph();
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 2) << log.joined();
}

// A player who plays on unsaved still finds this run's lines in the backlog: kept in memory,
// nothing written.
TEST_P(UnsavedContinueTest, TheBacklogShowsTheLinesReadWhileUnsaved)
{
    std::string why;
    if (!refusedGameInProgress(why))
        GTEST_SKIP() << why;
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(0));
    GameScene* scene = continueGame();
    ASSERT_NE(scene, nullptr) << world().sceneGraph();
    const std::vector<std::string> read = readLines(3);

    const std::vector<std::string> rows = backlogRows();
    ASSERT_EQ(rows.size(), 5u) << "the two lines saved before and the three read: "
                               << testing::PrintToString(rows) << testing::PrintToString(read);
    EXPECT_EQ(rows[0], "<<荷鲁斯>>\n第一行");
    EXPECT_EQ(rows[1], "第二行");
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_THAT(rows[2 + i], testing::EndsWith(read[i])) << i;
    allowWrites();
    EXPECT_EQ(readFile(home.storePath()), store) << "nothing is written while unsaved";
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "nothing is written while unsaved";
}

// An act's end the folder refuses leaves the act its backlog on disk and the next act plays
// unsaved: the backlog shows the next act's lines read, not the act before's.
TEST_P(UnsavedContinueTest, AfterARefusedActsEndTheBacklogShowsTheNextActsLinesRead)
{
    ScriptedTestStage::installFixtureActs();
    writeGameInProgress();
    SaveDataManager::setConversationPosition(0, 10000, 0);
    const std::string backlog = readFile(home.backlogPath(0));
    std::string why;
    if (!refuseWrites(GetParam().refusal, why))
        GTEST_SKIP() << why;
    GameScene* scene = continueGame();
    ASSERT_NE(scene, nullptr) << world().sceneGraph();
    playUntil([] { return SaveDataManager::getAct(0) == 2; });
    ASSERT_EQ(SaveDataManager::getAct(0), 2) << world().sceneGraph();
    ASSERT_TRUE(e2d::UserDefault::getInstance()->isBehind()) << "the act's end is not saved";

    world().director()->replaceScene(StoryScenes::createGameScene(0));
    ASSERT_TRUE(world().advanceUntil(
        [&] { return world().runningScene() != scene && find<e2d::Node>("1/3") != nullptr; }, 5.0f))
        << world().sceneGraph();
    const std::vector<std::string> read = readLines(2);

    const std::vector<std::string> rows = backlogRows();
    ASSERT_EQ(rows.size(), read.size()) << testing::PrintToString(rows);
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_THAT(rows[i], testing::EndsWith(read[i])) << i;
    allowWrites();
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog) << "the act before keeps its backlog";
}

// A question shows the line it follows in its own message window. While unsaved that line is
// in memory only: a backlog file that cannot be opened (missing on a folder that refuses a new
// one) left the question without its window, and one that can be opened showed an older line.
TEST_P(UnsavedContinueTest, AQuestionShowsTheLineItFollowsWhileUnsaved)
{
    questionFollowsTheLineRead(true);
}

TEST_P(UnsavedContinueTest, AQuestionShowsTheLineItFollowsWhileUnsavedWithoutABacklogFile)
{
    questionFollowsTheLineRead(false);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedContinueTest,
                         testing::ValuesIn(saveRefusals({WriteRefusal::EveryWriteFails,
                                                         WriteRefusal::ReadOnlyFolder})),
                         saveRefusalName);

} // namespace
