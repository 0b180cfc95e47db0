// The save and load screen: rows from the slot records, one question at a time, a save that
// refreshes its row and tells the screen below, a load that stops the old game and fades into
// a new one, copies that fail, and the screen id reported on closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/UserDefault.h"
#include "scene/MenuItemSprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/AlertLayerEx.h"
#include "screens/ModalSheet.h"
#include "screens/SaveLoadLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/TempDir.h"
#include "support/game/GameSeams.h"
#include "support/game/RefusedSave.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/** 2016-03-04 05:06:07 UTC. */
constexpr std::int64_t kMarch2016 = 1457067967;
/** 2041-07-08 09:10:00 UTC, beyond a signed 32-bit date. */
constexpr std::int64_t kJuly2041 = 2256887400;

/** The local zone of the test: TZ set and read for its life, the old zone back afterwards. */
class LocalZone
{
public:
    // Sets TZ through ScopedEnv and calls tzset, so the C library's local-time conversions use the
    // new zone at once.
    explicit LocalZone(const char* zone) : _env("TZ", zone) { tzset(); }
    ~LocalZone() = default;

private:
    // Members are destroyed in reverse order. _env, declared last, restores TZ first, and then
    // Reread calls tzset on the restored value; declaring them the other way round would leave the
    // test's zone in effect.
    struct Reread
    {
        ~Reread() { tzset(); }
    };
    Reread _reread; // destroyed after the variable is put back
    ScopedEnv _env;
};

/** A slot's records as one text, to compare two slots. */
std::string records(int slot)
{
    // Joins the names, date, act, branch, route, position and the three route points with '|', so
    // equal texts mean equal records; the backlog is compared separately.
    std::string out = SaveDataManager::getPlayerFirstName(slot) + "|" +
                      SaveDataManager::getPlayerLastName(slot) + "|" +
                      std::to_string(SaveDataManager::getSaveDataDate(slot)) + "|" +
                      std::to_string(SaveDataManager::getAct(slot)) + "|" +
                      std::to_string(SaveDataManager::getActBranch(slot)) + "|" +
                      SaveDataManager::getActBranchRoute(slot) + "|" +
                      std::to_string(SaveDataManager::getConversationID(slot)) + "|" +
                      std::to_string(SaveDataManager::getConversationBranchID(slot));
    for (int route = 1; route <= 3; ++route)
        out += "|" + std::to_string(SaveDataManager::getAlternativePoint(slot, route));
    return out;
}

/** A game in a slot: names, act, route, position, points, date and a backlog of two lines. */
void writeGame(int slot, int act, int branch, int pointsBase, std::int64_t date)
{
    // The first name carries the slot number, so a copied slot can be told from its source.
    SaveDataManager::setPlayerFirstName(slot, "花子" + std::to_string(slot));
    SaveDataManager::setPlayerLastName(slot, "山田");
    SaveDataManager::setAct(slot, act);
    SaveDataManager::setActBranch(slot, branch);
    // The route text is "a" for any nonzero branch and empty otherwise.
    SaveDataManager::setActBranchRoute(slot, branch ? "a" : "");
    // The position is 20 + slot with branch slot: slot 2 stands at 22, branch 2.
    SaveDataManager::setConversationPosition(slot, 20 + slot, slot);
    for (int route = 1; route <= 3; ++route)
        SaveDataManager::setAlternativePoint(slot, route, pointsBase + route);
    SaveDataManager::setSaveDataDate(slot, date);
    ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(slot);
    // An ASSERT in a void helper only returns from the helper; the calling test keeps running with
    // the records written so far.
    ASSERT_NE(log, nullptr);
    ConversationLogPlist::PlistRoot::appendMessage(log->getLogArray(), 1, 10, 0, "Horus",
                                                   "槽" + std::to_string(slot) + "的第一行");
    // Two lines go into conversation 10 of act 1, the second with an empty speaker; the plist is
    // then saved and its reference released.
    ConversationLogPlist::PlistRoot::appendMessage(log->getLogArray(), 1, 10, 1, "",
                                                   "槽" + std::to_string(slot) + "的第二行");
    EXPECT_TRUE(log->save());
    log->release();
}

// Story screens over the fixture's scene with a virtual wall clock; open() adds the screen, and
// the helpers find rows, labels and the dialog by tag.
class SaveLoadLayerTest : public StoryScreenFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the pack exists before the act 7 scenario is written into
        // it.
        StoryScreenFixture::SetUp();
        // The slots the tests load stand at act 7: a load asks first whether its act can be
        // played, so the pack holds a scenario for it.
        using e2d::Value;
        const Value line(e2d::ValueMap{{"MESSAGE", Value("七")}});
        const e2d::ValueMap conversations{{"10", Value(e2d::ValueVector{line})}};
        pack.writePlist("plist/act7.plist",
                        Value(e2d::ValueMap{{"CONVERSATION", Value(conversations)}}));
    }

    void TearDown() override
    {
        // Both write failures are disarmed before the base tear-down, so an assertion that stopped
        // a test midway cannot leave a failure armed for the fixture's clean-up or the next test.
        SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        StoryScreenFixture::TearDown();
    }

    /** The screen on `parent` (the scene without one). */
    SaveLoadLayer* open(bool saveMode, e2d::Node* parent = nullptr)
    {
        // Save mode adds the layer at z and tag 20, load mode at 21; one frame is stepped so the
        // screen has entered before the test looks at it.
        SaveLoadLayer* layer = SaveLoadLayer::create(saveMode);
        EXPECT_NE(layer, nullptr);
        if (layer)
            (parent ? parent : scene)->addChild(layer, saveMode ? 20 : 21, saveMode ? 20 : 21);
        step();
        return layer;
    }

    static e2d::MenuItemSprite* row(SaveLoadLayer* layer, int slot)
    {
        // Rows are tagged slot + kRowTagOffset under the menu; the result is nullptr when there is
        // no menu or the child is no MenuItemSprite.
        e2d::Node* menu = layer->getChildByTag(SaveLoadLayer::kTagMenu);
        return menu ? dynamic_cast<e2d::MenuItemSprite*>(
                          menu->getChildByTag(slot + SaveLoadLayer::kRowTagOffset))
                    : nullptr;
    }

    static std::string text(e2d::Node* row, int tag)
    {
        auto* label = dynamic_cast<e2d::Label*>(row->getChildByTag(tag));
        return label ? label->getString() : "<none>";
    }

    static bool shown(e2d::Node* row, int tag)
    {
        e2d::Node* child = row->getChildByTag(tag);
        return child && child->isVisible();
    }

    static e2d::Vec2 worldOf(e2d::Node* node)
    {
        // The position is converted through the parent, giving the node's anchor in window points,
        // which is where the taps land.
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    void tapNode(e2d::Node* node)
    {
        // The assertion ends only this helper; the test goes on with no tap made.
        ASSERT_NE(node, nullptr);
        const e2d::Vec2 at = worldOf(node);
        tap(at.x, at.y);
    }

    AlertLayerEx* dialog(SaveLoadLayer* layer) const
    {
        return dynamic_cast<AlertLayerEx*>(layer->getChildByTag(SaveLoadLayer::kTagDialog));
    }

    std::string question(SaveLoadLayer* layer) const
    {
        AlertLayerEx* open = dialog(layer);
        // "<no dialog>" stands both for no dialog and for a dialog without a message label.
        auto* label = open ? dynamic_cast<e2d::Label*>(open->getChildByTag(AlertLayerEx::kTagMessage))
                           : nullptr;
        return label ? label->getString() : "<no dialog>";
    }

    /** Taps the dialog's yes (the first button). */
    void answerYes(SaveLoadLayer* layer)
    {
        AlertLayerEx* open = dialog(layer);
        ASSERT_NE(open, nullptr);
        tapNode(open->getChildByTag(AlertLayerEx::kTagMenu)->getChildByTag(AlertLayerEx::kTagFirstButton));
    }

    /** The colour drawn at the middle of the row's route icon. */
    Rgba iconColour(SaveLoadLayer* layer, int slot)
    {
        // The icon's window position is truncated to whole pixels before sampling.
        const e2d::Vec2 at = worldOf(row(layer, slot)->getChildByTag(SaveLoadLayer::kTagIcon));
        return pixel(static_cast<int>(at.x), static_cast<int>(at.y));
    }

    // Saves take their date from this clock, so a save made in these tests shows 16/03/04 05:06 in
    // UTC.
    VirtualWallClock wallClock{kMarch2016};
};

TEST_F(SaveLoadLayerTest, RowsStandInTheFrameAndShowTheirSlots)
{
    SaveLoadLayer* layer = open(false);
    // The 300 × 330 frame spans y 119..449; three 90-point rows fill its middle.
    const float rowY[] = {374, 284, 194};
    for (int slot = 1; slot <= 3; ++slot)
    {
        e2d::MenuItemSprite* r = row(layer, slot);
        ASSERT_NE(r, nullptr) << slot;
        EXPECT_EQ(worldOf(r), e2d::Vec2(160, rowY[slot - 1])) << slot;
        EXPECT_TRUE(shown(r, SaveLoadLayer::kTagNoData));
        EXPECT_FALSE(shown(r, SaveLoadLayer::kTagChapter));
        EXPECT_FALSE(shown(r, SaveLoadLayer::kTagDate));
        EXPECT_FALSE(r->isEnabled()) << "an empty slot cannot be loaded";
        EXPECT_NE(r->getChildByTag(SaveLoadLayer::kTagNumber), nullptr);
    }
    e2d::Node* back = layer->getChildByTag(SaveLoadLayer::kTagMenu)->getChildByTag(SaveLoadLayer::kTagBack);
    ASSERT_NE(back, nullptr);
    // The back button sits midway between y 50 and the frame's bottom at 119, at 84.5.
    EXPECT_EQ(worldOf(back), e2d::Vec2(160, (119 + 50) * 0.5f));
    EXPECT_EQ(text(row(layer, 1), SaveLoadLayer::kTagNoData), "没有存档");
    // The point (160, 400) lies inside row 1 (centre 374, 45 points either way), which is drawn
    // grey while disabled.
    EXPECT_TRUE(pixelNear(160, 400, Rgba{156, 156, 156, 255})) << "row 1 drawn disabled: grey";
}

TEST_F(SaveLoadLayerTest, RouteIconsAndChaptersFromTheRecords)
{
    // UTC makes the expected date texts independent of the machine's zone.
    LocalZone utc("UTC");
    writeGame(1, 5, 0, 0, kMarch2016);
    for (int route = 1; route <= 3; ++route)
        SaveDataManager::setAlternativePoint(1, route, route == 3 ? 1 : 3); // 3, 3, 1: a tie
    // Slot 2's date lies past 2^31 seconds, so the row must read it as a 64-bit time.
    writeGame(2, 19, SaveDataManager::kRouteMedjed, 0, kJuly2041);
    SaveLoadLayer* layer = open(false);

    struct Row
    {
        int slot;
        const char* chapter;
        const char* date;
        Rgba icon;
        bool enabled;
    };
    // Tied top points give the yellow "allevent" icon, the Medjed branch gives green, and an empty
    // slot gives grey with no chapter or date.
    const Row rows[] = {
        {1, "第5章", "16/03/04 05:06", Rgba{255, 255, 0, 255}, true},  // allevent
        {2, "第19章", "41/07/08 09:10", Rgba{0, 255, 0, 255}, true},   // medjed
        {3, nullptr, nullptr, Rgba{128, 128, 128, 255}, false},         // nodata
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.slot);
        e2d::MenuItemSprite* item = row(layer, r.slot);
        EXPECT_EQ(iconColour(layer, r.slot), r.icon);
        EXPECT_EQ(item->isEnabled(), r.enabled);
        EXPECT_EQ(shown(item, SaveLoadLayer::kTagNoData), r.chapter == nullptr);
        if (!r.chapter)
            continue;
        EXPECT_TRUE(shown(item, SaveLoadLayer::kTagChapter));
        EXPECT_EQ(text(item, SaveLoadLayer::kTagChapter), r.chapter);
        EXPECT_EQ(text(item, SaveLoadLayer::kTagDate), r.date);
    }
}

TEST_F(SaveLoadLayerTest, TheDateIsShownInTheLocalZone)
{
    {
        LocalZone utc("UTC");
        EXPECT_EQ(SaveLoadLayer::dateText(kMarch2016), "16/03/04 05:06");
        EXPECT_EQ(SaveLoadLayer::dateText(kJuly2041), "41/07/08 09:10");
        // Time 0 in UTC is the first minute of the epoch.
        EXPECT_EQ(SaveLoadLayer::dateText(0), "70/01/01 00:00");
    }
    // In the POSIX zone JST-9 local time is nine hours ahead, so 05:06 UTC reads 14:06.
    LocalZone tokyo("JST-9");
    EXPECT_EQ(SaveLoadLayer::dateText(kMarch2016), "16/03/04 14:06");
    EXPECT_EQ(SaveLoadLayer::chapterText(12), "第12章");
}

TEST_F(SaveLoadLayerTest, TheQuestionFollowsTheModeAndTheSlot)
{
    writeGame(1, 3, 0, 0, kMarch2016);
    struct Case
    {
        bool saveMode;
        int slot;
        const char* question;
    };
    // Saving onto a filled slot asks to overwrite, saving onto an empty one asks to create, and
    // loading asks to read; loading an empty slot is no case because its row is disabled.
    const Case cases[] = {
        {true, 1, "要覆盖存档吗？"},
        {true, 2, "要创建存档吗？"},
        {false, 1, "要读取存档吗？"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.question);
        SaveLoadLayer* layer = open(c.saveMode);
        audio.clear();
        tapNode(row(layer, c.slot));
        EXPECT_EQ(question(layer), c.question);
        EXPECT_EQ(layer->getSelectedSlot(), c.slot);
        EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
        // The dialog's z-order equals kTagDialog, the same number as its tag.
        EXPECT_EQ(dialog(layer)->getLocalZOrder(), SaveLoadLayer::kTagDialog);
        // Removed and stepped so that the next case opens a fresh screen.
        layer->removeFromParent();
        step();
    }
}

TEST_F(SaveLoadLayerTest, OneDialogAtATimeAndItKeepsItsSlot)
{
    SaveLoadLayer* layer = open(true);
    tapNode(row(layer, 1));
    AlertLayerEx* first = dialog(layer);
    ASSERT_NE(first, nullptr);
    // While a question is open, neither a tap on row 3 nor a direct call for row 2 opens a second
    // question or changes the selected slot.
    tapNode(row(layer, 3));
    layer->slotTouched(row(layer, 2));
    EXPECT_EQ(dialog(layer), first);
    int dialogs = 0;
    for (e2d::Node* child : layer->getChildren())
        dialogs += dynamic_cast<AlertLayerEx*>(child) != nullptr;
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(layer->getSelectedSlot(), 1) << "the open question still names slot 1";
}

TEST_F(SaveLoadLayerTest, ASaveRefreshesItsRowInPlaceAndTellsTheParent)
{
    LocalZone utc("UTC");
    // Slot 0 holds the game in play: act 5, date 0 and points 3, 3, 1.
    writeGame(0, 5, 0, 0, 0);
    for (int route = 1; route <= 3; ++route)
        SaveDataManager::setAlternativePoint(0, route, route == 3 ? 1 : 3);
    // The parent is given scene id 4 and counts the saves the screen tells it of.
    TestSaveLoadParent* menu = TestSaveLoadParent::create(4);
    scene->addChild(menu);
    SaveLoadLayer* layer = open(true, menu);
    EXPECT_EQ(iconColour(layer, 2), (Rgba{128, 128, 128, 255}));

    tapNode(row(layer, 2));
    answerYes(layer);
    step();
    e2d::MenuItemSprite* saved = row(layer, 2);
    EXPECT_EQ(text(saved, SaveLoadLayer::kTagChapter), "第5章");
    EXPECT_EQ(text(saved, SaveLoadLayer::kTagDate), "16/03/04 05:06") << "now, from the wall clock";
    EXPECT_TRUE(shown(saved, SaveLoadLayer::kTagChapter));
    EXPECT_TRUE(shown(saved, SaveLoadLayer::kTagDate));
    EXPECT_FALSE(shown(saved, SaveLoadLayer::kTagNoData));
    EXPECT_EQ(iconColour(layer, 2), (Rgba{255, 255, 0, 255})) << "the running game's route";
    EXPECT_EQ(menu->saves, 1);
    EXPECT_EQ(dialog(layer), nullptr);
    EXPECT_EQ(layer->getParent(), menu) << "the screen stays open";
    EXPECT_EQ(SaveDataManager::getAct(2), 5);
    // The copied backlog matches slot 0's entry for entry.
    EXPECT_EQ(home.backlogEntries(2), home.backlogEntries(0));

    // The saved row now asks to overwrite.
    tapNode(row(layer, 2));
    EXPECT_EQ(question(layer), "要覆盖存档吗？");
}

TEST_F(SaveLoadLayerTest, AFailedSaveLeavesTheRowAndTheSlotAsTheyWere)
{
    writeGame(0, 5, 0, 0, 0);
    // Slot 2 holds act 9, a different game from slot 0's act 5, so any partial copy would show in
    // its chapter or records.
    writeGame(2, 9, 0, 10, kMarch2016);
    TestSaveLoadParent* menu = TestSaveLoadParent::create(4);
    scene->addChild(menu);
    SaveLoadLayer* layer = open(true, menu);
    const std::string chapter = text(row(layer, 2), SaveLoadLayer::kTagChapter);
    const std::string before = records(2);
    const std::string backlog = readFile(home.backlogPath(2));

    LogLines log;
    // Failing the records' commit at the rename step makes the whole copy fail; it is disarmed
    // straight after the answer.
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::Rename);
    tapNode(row(layer, 2));
    answerYes(layer);
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(text(row(layer, 2), SaveLoadLayer::kTagChapter), chapter);
    EXPECT_EQ(chapter, "第9章");
    EXPECT_EQ(menu->saves, 0) << "nothing saved, nothing to load";
    EXPECT_EQ(records(2), before);
    EXPECT_EQ(readFile(home.backlogPath(2)), backlog);
    // The single log line names the source and target slots.
    EXPECT_EQ(log.countContaining("SaveSlots: slot 0 was not copied to slot 2"), 1) << log.joined();
    // The player is told why the row did not change; the box's one button closes it.
    step();
    // The failure box appears after one frame and shows kSaveFailed; its one button closes it.
    EXPECT_EQ(question(layer), SaveLoadLayer::kSaveFailed);
    answerYes(layer);
    step();
    EXPECT_EQ(dialog(layer), nullptr);
}

// ---- A save the data folder refuses ----

class RefusedSaveTest : public SaveLoadLayerTest, public testing::WithParamInterface<SaveRefusalCase>
{
protected:
    // The folder is allowed again before the base tear-down, which writes and removes files in it.
    void TearDown() override
    {
        refused.allow();
        SaveLoadLayerTest::TearDown();
    }

    RefusedSave refused;
};

// A save into a slot that the data folder refuses is said once, in one line that tells what
// failed and why: the slot copy's. The store taking the records back and writing them again,
// and the save screen, say nothing more (they made five lines of one save).
TEST_P(RefusedSaveTest, IsSaidInOneLineThatTellsWhatAndWhy)
{
    const SaveRefusalCase c = GetParam();
    writeGame(0, 5, 0, 0, 0);
    // A store of some size, as saved slots make it: the slot's records take it past the limit.
    e2d::UserDefault::getInstance()->setStringForKey("Sunmir1_Padding", std::string(4000, 'p'));
    e2d::UserDefault::getInstance()->flush();
    TestSaveLoadParent* menu = TestSaveLoadParent::create(4);
    scene->addChild(menu);
    SaveLoadLayer* layer = open(true, menu);
    const std::string before = records(2);
    const std::string store = readFile(home.storePath());
    tapNode(row(layer, 2));
    // An empty slot 2 asks to create, so the refusal meets a first save into that slot.
    ASSERT_EQ(question(layer), "要创建存档吗？");

    // run applies the case's refusal to slot 2 in the home folder around the answer and returns
    // the lines said; when it reports that nothing was refused, the test is skipped with the
    // reason it gives.
    const RefusedStep said = refused.run(c.refusal, home, 2, [&] { answerYes(layer); });
    if (!said.refused)
        GTEST_SKIP() << said.skip;

    // There is exactly one line, naming the part that failed and its cause and stating that slot 2
    // is unchanged.
    EXPECT_THAT(said.lines, ElementsAre("SaveSlots: slot 0 was not copied to slot 2: its " +
                                        said.part + " could not be written (" + said.cause +
                                        "); slot 2 is unchanged\n"));
    EXPECT_EQ(records(2), before);
    // Slot 2 had no backlog before and still has none, and the store file is byte for byte as it
    // was.
    EXPECT_EQ(readFile(home.backlogPath(2)), "");
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(menu->saves, 0);
    step();
    EXPECT_EQ(question(layer), SaveLoadLayer::kSaveFailed) << "the player is told";
}

// A plain file in the data folder's place is left out: the data paths then say too that the
// folder cannot be made.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedSaveTest,
                         testing::ValuesIn(saveRefusals({WriteRefusal::TooLarge,
                                                         kOnlyTheRecordsFail,
                                                         WriteRefusal::EveryWriteFails,
                                                         WriteRefusal::ReadOnlyFolder})),
                         saveRefusalName);

/** The old game's layer has a pending step that would write slot 0 during the fade. */
void scheduleStaleWrite(TestGameScene* game)
{
    // After 0.3 s the old game's layer would write position 999 and a backlog line to slot 0; the
    // load test checks that neither lands in slot 0.
    game->gameLayer()->runAction(e2d::Sequence::create(
        e2d::DelayTime::create(0.3f), e2d::CallFunc::create([] {
            SaveDataManager::setConversationPosition(0, 999, 9);
            ConversationLogPlist::logLine(999, 9, "Horus", "旧游戏的一行");
        }),
        nullptr));
}

TEST_F(SaveLoadLayerTest, LoadingCopiesTheSlotStopsTheOldGameAndFadesIntoANewOne)
{
    // Slot 0 is the game in play with an older date; slot 2 is at act 7, for which SetUp wrote a
    // scenario.
    writeGame(0, 3, 0, 0, kMarch2016 - 5000);
    writeGame(2, 7, 0, 20, kMarch2016 - 86400);
    const std::string slot2 = records(2);
    const std::string backlog2 = home.backlogEntries(2);
    std::vector<int> modes;
    TestGameScene* made = nullptr;
    // Records each mode the screen asks for and keeps the scene made.
    StoryScenes::setGameSceneFactory([&](int mode) {
        modes.push_back(mode);
        made = TestGameScene::create(mode);
        return made;
    });
    TestGameScene* old = runGameScene();
    scheduleStaleWrite(old);
    // The director is paused first; after the load it is no longer paused (checked below).
    director()->pause();

    SaveLoadLayer* layer = open(false, old);
    tapNode(row(layer, 2));
    answerYes(layer);
    // The old game has been stopped once and has ended by the time the answer returns.
    EXPECT_EQ(old->loadStops, 1) << "stopped before slot 0 changed";
    EXPECT_TRUE(old->isEnded());
    // Slot 0 now equals slot 2 field by field, its date included.
    EXPECT_EQ(records(0), slot2) << "slot 2's date included";
    EXPECT_EQ(home.backlogEntries(0), backlog2);
    std::vector<ConversationLogPlist::LogEntry> shown;
    EXPECT_TRUE(ConversationLogPlist::copyEntries(0, shown));
    EXPECT_EQ(shown.size(), 3u) << "the loaded backlog is the one shown with the loaded records";
    EXPECT_FALSE(director()->isPaused());
    EXPECT_THAT(modes, ElementsAre(0));
    ASSERT_NE(made, nullptr);

    // After 0.75 s the new scene is not yet running; by 0.85 s and two more frames it is.
    stepSeconds(0.75f);
    EXPECT_NE(director()->getRunningScene(), made) << "still fading";
    stepSeconds(0.1f);
    step(2);
    EXPECT_EQ(director()->getRunningScene(), made);
    // The stale write scheduled at 0.3 s never reached slot 0.
    EXPECT_EQ(records(0), slot2) << "the old game wrote nothing during the fade";
    EXPECT_EQ(home.backlogEntries(0), backlog2);
}

TEST_F(SaveLoadLayerTest, AFailedLoadChangesNoScene)
{
    writeGame(2, 7, 0, 20, kMarch2016);
    int made = 0;
    StoryScenes::setGameSceneFactory([&](int mode) {
        ++made;
        return TestGameScene::create(mode);
    });
    SaveLoadLayer* layer = open(false);
    const std::string slot0 = records(0);
    // Every atomic write now fails at its write step, so the backlog copy fails.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Write);
    tapNode(row(layer, 2));
    // TerminalLines collects what is printed from here until stop().
    TerminalLines said;
    answerYes(layer);
    const std::vector<std::string> lines = said.stop();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    // Sixty frames give any scene change time to show; none comes, the factory is never called and
    // slot 0 keeps its records.
    step(60);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_EQ(records(0), slot0);
    // One line says what could not be written and why; the screen adds none.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("SaveSlots: slot 2 was not copied to slot 0: its backlog could not be "
                            "written"),
              std::string::npos)
        << lines[0];
}

// The copy comes before the old game stops: a load that cannot be written (a full disk, a
// read-only folder) leaves the game in progress playing, and says so in a dialog.
TEST_F(SaveLoadLayerTest, AFailedLoadLeavesTheGameInProgressPlayingAndSaysSo)
{
    writeGame(0, 3, 0, 0, kMarch2016 - 5000);
    writeGame(2, 7, 0, 20, kMarch2016);
    int made = 0;
    StoryScenes::setGameSceneFactory([&](int mode) {
        ++made;
        return TestGameScene::create(mode);
    });
    TestGameScene* game = runGameScene();
    const std::string slot0 = records(0);
    const std::string backlog0 = readFile(home.backlogPath(0));
    SaveLoadLayer* layer = open(false, game);
    // Both the create and the rename steps are tried, each armed only around the answer, so the
    // tap and the box are unaffected.
    for (const e2d::AtomicWriteStep failing : {e2d::AtomicWriteStep::Create, e2d::AtomicWriteStep::Rename})
    {
        SCOPED_TRACE(static_cast<int>(failing));
        tapNode(row(layer, 2));
        e2d::setAtomicWriteFailureForTesting(failing);
        answerYes(layer);
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        // Because the copy comes first, a failed copy leaves the old game neither stopped nor
        // ended.
        EXPECT_EQ(game->loadStops, 0) << "the game in progress was not stopped";
        EXPECT_FALSE(game->isEnded());
        step();
        // It was the write that failed: the box says so, not that the slot could not be read.
        EXPECT_EQ(question(layer), "没能保存游戏。\n无法读取存档。");
        answerYes(layer); // its one button
        step();
        EXPECT_EQ(dialog(layer), nullptr);
    }
    // After both failures no scene was made, and slot 0 and its backlog are unchanged.
    step(60);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(director()->getRunningScene(), game);
    EXPECT_EQ(records(0), slot0);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog0);
}

TEST_F(SaveLoadLayerTest, ALoadWithoutAGameSceneFactoryStaysPut)
{
    writeGame(2, 7, 0, 20, kMarch2016);
    SaveLoadLayer* layer = open(false);
    LogLines log;
    tapNode(row(layer, 2));
    answerYes(layer);
    step(60);
    EXPECT_EQ(director()->getRunningScene(), scene);
    // With no factory registered the screen logs once and stays put, yet slot 0 already holds the
    // loaded act 7.
    EXPECT_EQ(log.countContaining("StoryScenes: no game scene is registered"), 1) << log.joined();
    EXPECT_EQ(SaveDataManager::getAct(0), 7) << "the slot was loaded all the same";
}

TEST_F(SaveLoadLayerTest, ClosingReportsTheParentsScreen)
{
    struct Case
    {
        const char* name;
        int sceneId; // -1: a parent that is no save-load parent
        std::vector<std::string> calls;
    };
    // A title-menu parent (0) and an in-game parent (4) are reported on closing; a plain layer
    // reports nothing, though the click still plays.
    const Case cases[] = {
        {"title menu", 0, {"setScene(0)"}},
        {"in-game menu", 4, {"setScene(4)"}},
        {"anything else", -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridge.bridge().clearCalls();
        audio.clear();
        // The cast gives both arms of the conditional the same type.
        e2d::Node* parent = c.sceneId < 0 ? static_cast<e2d::Node*>(e2d::Layer::create())
                                          : TestSaveLoadParent::create(c.sceneId);
        scene->addChild(parent);
        SaveLoadLayer* layer = open(false, parent);
        tapNode(layer->getChildByTag(SaveLoadLayer::kTagMenu)->getChildByTag(SaveLoadLayer::kTagBack));
        EXPECT_EQ(bridge.bridge().getCalls(), c.calls);
        EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
        // Load mode added the screen at tag 21, so an absent child means it closed.
        EXPECT_EQ(parent->getChildByTag(21), nullptr) << "closed";
        parent->removeFromParent();
        step();
    }
}

TEST_F(SaveLoadLayerTest, TheLoadingSheetIsAddedAndTheCacheForgetsItsSheetsAfterwards)
{
    // Registers a sheet under ModalSheet::kName with one white 8 × 8 frame.
    loadSheet(ModalSheet::kName, {{"loading_dot.png", 8, 8, e2d::Color4B::WHITE}});
    e2d::SpriteFrameCache* frames = e2d::SpriteFrameCache::getInstance();
    SaveLoadLayer* layer = open(true);
    // Opening the screen leaves the cache marking the sheet's file as loaded.
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(ModalSheet::kName));
    layer->removeFromParent();
    step();
    // After removal the file is no longer marked loaded, but its frame and the frames of other
    // sheets stay in the cache.
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(ModalSheet::kName));
    EXPECT_NE(frames->getSpriteFrameByName("loading_dot.png"), nullptr) << "no frame goes";
    EXPECT_NE(frames->getSpriteFrameByName("main_talk_window.png"), nullptr);
}

} // namespace
