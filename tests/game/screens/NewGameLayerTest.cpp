// The name entry: names cut to three characters wherever they come from, the empty-name
// dialogs, a new game written for one heart (backlog first, then the records and the heart
// together), nothing written without a heart, back, and the end of loading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "foundation/io/UserDefault.h"
#include "ui/controls/EditBox.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/NewGameLayer.h"
#include "screens/ScreenMetrics.h"
#include "screens/TitleMenuLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/ScopedRetain.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/RefusedSave.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;
using e2d::extension::EditBox;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Cutting names ----

struct CutCase
{
    // Shown as the case's name in test output.
    const char* name;
    std::string text;
    // The count utf8Length gives for the whole text.
    int characters;
    // The bytes kept when the text is cut to three characters.
    std::string firstThree;
};

/** Its row in test names and messages. */
void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The UTF-8 byte-order mark; the cases expect it to count as no character and to stay ahead of the
// kept text.
const std::string kBom = "\xEF\xBB\xBF";

class Utf8CutTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(Utf8CutTest, CountsAndCutsWithoutReadingPastTheText)
{
    const CutCase c = GetParam();
    // A buffer of exactly the text's bytes: a read past its end is a sanitizer error.
    std::unique_ptr<char[]> exact(new char[c.text.size() ? c.text.size() : 1]);
    std::copy(c.text.begin(), c.text.end(), exact.get());
    // Empty text is passed as a null pointer with size 0, so both pointer forms must take null.
    const char* data = c.text.empty() ? nullptr : exact.get();
    EXPECT_EQ(NewGameLayer::utf8Length(data, c.text.size()), c.characters) << c.name;
    // truncatedSize gives a byte count, read here as the length of the kept prefix.
    EXPECT_EQ(std::string(data ? data : "", NewGameLayer::truncatedSize(data, c.text.size(), 3)),
              c.firstThree)
        << c.name;
    // The std::string overloads must agree with the pointer forms on every case.
    EXPECT_EQ(NewGameLayer::utf8Length(c.text), c.characters) << c.name;
    EXPECT_EQ(NewGameLayer::truncateUtf8(c.text, 3), c.firstThree) << c.name;
}

// Ill-formed bytes are still counted: a cut three-byte character counts as one and is kept whole,
// each of the bytes F8 to FF counts as one (so with "z" the text is 5 and the first three bytes
// are kept), and each stray continuation byte counts as one.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8CutTest,
    ::testing::Values(CutCase{"empty", "", 0, ""},
                      CutCase{"byte-order mark only", kBom, 0, kBom},
                      CutCase{"mark and text", kBom + "ab", 2, kBom + "ab"},
                      CutCase{"ascii", "abcdef", 6, "abc"},
                      CutCase{"four characters", "郁田奈奈", 4, "郁田奈"},
                      CutCase{"mixed", "a郁b田", 4, "a郁b"},
                      CutCase{"cut three-byte character", "\xE9\x83", 1, "\xE9\x83"},
                      CutCase{"cut after a character", "a\xF0\x9F", 2, "a\xF0\x9F"},
                      CutCase{"byte 0xFF", "\xFF", 1, "\xFF"},
                      CutCase{"bytes 0xF8 to 0xFF one each", "\xF8\xFC\xFE\xFFz", 5, "\xF8\xFC\xFE"},
                      CutCase{"stray continuation bytes", "\x80\xBF" "a", 3, "\x80\xBF" "a"},
                      CutCase{"four-byte characters", "😀😀😀😀", 4, "😀😀😀"}));

// ---- The screen ----

/** Slot 0 in the middle of act 5 with a backlog of two lines. */
void writeGameInProgress()
{
    // Act 5 at conversation 30: a later test reads 30 back to show an unspent new game left the
    // old game in place.
    SaveDataManager::writeNewGame("花子", "山田");
    SaveDataManager::setAct(0, 5);
    SaveDataManager::setConversationPosition(0, 30, 2);
    // Two backlog lines, so the test of a written new game can see the backlog cut back to one
    // entry.
    ConversationLogPlist::logLine(20, 0, "荷鲁斯", "第一行");
    ConversationLogPlist::logLine(20, 1, "", "第二行");
}

class NewGameLayerTest : public GameScreenFixture
{
protected:
    /** The title, its menu and the name entry over it. */
    NewGameLayer* openNameEntry()
    {
        openTitleMenu();
        // The title menu's item 10 opens the name entry as child 20 of layer 9.
        tap("9/9/10");
        // Calls and sounds from opening are cleared, so each test sees only what follows.
        bridge.bridge().clearCalls();
        audio.clear();
        return screen();
    }

    // Null once the entry has closed; the accessors below check for that.
    NewGameLayer* screen() const { return find<NewGameLayer>("9/20"); }
    EditBox* lastNameBox() const { return screen() ? screen()->getLastNameBox() : nullptr; }
    EditBox* firstNameBox() const { return screen() ? screen()->getFirstNameBox() : nullptr; }
    void tapDecide() { tap("9/20/7/9"); }
    void tapBack() { tap("9/20/7/8"); }
    std::string dialogText() const
    {
        return GameScreenFixture::dialogText(find<e2d::Node>("9/20/16"));
    }
    // Used to check that a second decide does not stack a second dialog.
    int dialogCount() const { return childrenOf<AlertLayerEx>(screen()); }
    /** Replaces a box's text by typing, as a player does: Backspace until empty, the
     *  characters, Enter. */
    void typeInto(const std::string& boxPath, const std::string& text, bool paste = false)
    {
        tap(boxPath);
        auto* box = find<EditBox>(boxPath);
        ASSERT_NE(box, nullptr);
        // Twenty Backspaces are more than the box's maximum length of 10 that the first test
        // reads, so any starting text is cleared.
        for (int i = 0; i < 20; ++i)
            world().pressKey(1);
        if (paste)
            world().view()->onPaste(text);
        else
            world().type(text);
        // Enter ends the edit; the tests read the box after it, once the box has kept at most
        // three characters.
        world().pressKey(0);
    }

    // Counts the screens the doubles stand in for, such as the loading screen.
    ScreenDoubles doubles;
};

TEST_F(NewGameLayerTest, TheBoxesStartWithTheHeroinesNamesAndStandInTheirRows)
{
    ASSERT_NE(openNameEntry(), nullptr) << world().sceneGraph();
    EXPECT_STREQ(lastNameBox()->getText(), "郁田");
    EXPECT_STREQ(firstNameBox()->getText(), "奈奈");
    EXPECT_STREQ(lastNameBox()->getPlaceHolder(), "最多3字");
    // The maximum length is set to 10 while the box itself keeps at most three characters.
    EXPECT_EQ(lastNameBox()->getMaxLength(), 10);
    EXPECT_EQ(lastNameBox()->getDelegate(), screen());
    EXPECT_FLOAT_EQ(lastNameBox()->getContentSize().width, 135.0f);
    EXPECT_FLOAT_EQ(lastNameBox()->getContentSize().height, 25.0f);

    auto* frame = find<e2d::Sprite>("9/20/5");
    ASSERT_NE(frame, nullptr);
    const e2d::Rect box = frame->getBoundingBox();
    // Each row's left edge sits at this fraction of the frame's width; its middle sits at the
    // row's fraction of the frame's height.
    const float left = box.getMinX() + box.size.width * 0.26408452f;
    struct Row
    {
        int tag;
        float share;
    };
    for (const Row& row : {Row{13, 0.34859154f}, Row{14, 0.27112675f}, Row{10, 0.18309858f},
                           Row{11, 0.1056338f}})
    {
        e2d::Node* node = screen()->getChildByTag(row.tag);
        ASSERT_NE(node, nullptr) << row.tag;
        const e2d::Rect placed = node->getBoundingBox();
        EXPECT_NEAR(placed.getMinX(), left, 0.01f) << row.tag;
        EXPECT_NEAR(placed.getMidY(), box.getMinY() + box.size.height * row.share, 0.01f) << row.tag;
    }
    auto* decide = find<e2d::Node>("9/20/7/9");
    auto* back = find<e2d::Node>("9/20/7/8");
    // Both buttons are centred between the banner's height and the frame's bottom.
    const float y = (box.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f;
    EXPECT_FLOAT_EQ(decide->getPositionY(), y);
    EXPECT_FLOAT_EQ(back->getPositionY(), y);
    // The decide button's left edge stands 5 right of x 160 and the back button's right edge 5
    // left of it.
    EXPECT_FLOAT_EQ(decide->getPositionX(), 160 + decide->getContentSize().width * 0.5f + 5);
    EXPECT_FLOAT_EQ(back->getPositionX(), 160 - (back->getContentSize().width * 0.5f + 5));
    auto* plate = find<e2d::Node>("9/20/3");
    // The title plate is centred between the screen's top at 568 and the frame's top; child 4 sits
    // on it.
    EXPECT_FLOAT_EQ(plate->getPositionY(), (568 + box.getMaxY()) * 0.5f);
    EXPECT_FLOAT_EQ(find<e2d::Node>("9/20/4")->getPositionX(), plate->getPositionX());
    EXPECT_FLOAT_EQ(find<e2d::Node>("9/20/4")->getPositionY(), plate->getPositionY());
}

TEST_F(NewGameLayerTest, NamesTypedThroughTheDesktopFieldKeepThreeCharacters)
{
    // Three hearts, so decide can write the game.
    setHearts(3);
    openNameEntry();
    // Four characters typed, three kept: the fourth is dropped.
    typeInto("9/20/14", "张三丰李");
    EXPECT_STREQ(lastNameBox()->getText(), "张三丰");
    typeInto("9/20/11", "abcdef");
    EXPECT_STREQ(firstNameBox()->getText(), "abc");
    tapDecide();
    // The stored names are the cut ones, not what was typed.
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), "张三丰");
    EXPECT_EQ(SaveDataManager::getPlayerFirstName(0), "abc");
}

struct NameCase
{
    const char* name;
    std::string entered;
    bool paste;
    std::string kept;
};

/** Its row in test names and messages. */
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewGameNameTest : public NewGameLayerTest, public ::testing::WithParamInterface<NameCase>
{
};

// A name must read back unchanged both right after writing and after the store is loaded again.
TEST_P(NewGameNameTest, ANameIsStoredAsTheBoxKeptItAndReadsBackTheSame)
{
    const NameCase c = GetParam();
    setHearts(3);
    openNameEntry();
    typeInto("9/20/14", c.entered, c.paste);
    ASSERT_EQ(std::string(lastNameBox()->getText()), c.kept) << c.name;
    tapDecide();
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), c.kept) << c.name;
    // Reloading reads the names from the written files rather than from memory.
    home.restart();
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), c.kept) << c.name << " after a restart";
}

INSTANTIATE_TEST_SUITE_P(
    Names, NewGameNameTest,
    ::testing::Values(NameCase{"markup", "<&>", false, "<&>"},
                      NameCase{"section end", "]]>", false, "]]>"},
                      NameCase{"long", "abcdefgh", false, "abc"},
                      NameCase{"emoji", "😀😀😀😀", false, "😀😀😀"},
                      NameCase{"cut sequence pasted", "a\xE9\x83", true, "a"},
                      NameCase{"stray byte pasted", "\xFF张", true, "张"}));

TEST_F(NewGameLayerTest, AnEmptySurnameIsAskedForFirstAndOnlyOneDialogStands)
{
    setHearts(3);
    openNameEntry();
    lastNameBox()->setText("");
    // A first name of only the byte-order mark, which counts as no character.
    firstNameBox()->setText(kBom.c_str());
    tapDecide();
    EXPECT_EQ(dialogText(), "请输入姓。");
    // A second decide while the dialog stands must not add another dialog.
    screen()->decideTouched(nullptr);
    EXPECT_EQ(dialogCount(), 1);
    // Button 5 of the dialog's menu 7 closes it.
    tap("9/20/16/7/5");
    EXPECT_EQ(dialogCount(), 0);
    lastNameBox()->setText("林");
    tapDecide();
    EXPECT_EQ(dialogText(), "请输入名。") << "a byte-order mark alone is no name";
    // Act 0 and three hearts show that neither the game nor the heart was touched.
    EXPECT_EQ(SaveDataManager::getAct(0), 0) << "nothing is written";
    EXPECT_EQ(hearts(), 3);
}

TEST_F(NewGameLayerTest, DecideWritesTheNewGameSpendsAHeartAndOpensLoading)
{
    writeGameInProgress();
    setHearts(3);
    openNameEntry();
    tapDecide();
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), "郁田");
    EXPECT_EQ(SaveDataManager::getPlayerFirstName(0), "奈奈");
    // A new game starts on the all-event route, with no branch and every alternative point at 0.
    EXPECT_EQ(SaveDataManager::getRoute(0), SaveDataManager::kRouteKeyAllEvent);
    EXPECT_EQ(SaveDataManager::getSaveDataDate(0), wallClock.now());
    EXPECT_EQ(SaveDataManager::getAct(0), 1);
    EXPECT_EQ(SaveDataManager::getActBranch(0), -1);
    EXPECT_EQ(SaveDataManager::getActBranchRoute(0), "");
    EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
    for (int route = 1; route <= 3; ++route)
        EXPECT_EQ(SaveDataManager::getAlternativePoint(0, route), 0) << route;

    std::vector<ConversationLogPlist::LogEntry> entries;
    ASSERT_TRUE(ConversationLogPlist::copyEntries(0, entries));
    // The two-line backlog is replaced by a single entry of kind 0 with empty text.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 0);
    EXPECT_EQ(entries[0].text, "");

    // One of the three hearts is spent.
    EXPECT_EQ(hearts(), 2);
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 1);
    EXPECT_EQ(doubles.count("loading"), 1);
    // The scene reported to the bridge is 5 while loading.
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(5)"));
    e2d::Node* loading = find<e2d::Node>("loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getParent(), screen());
    // The loading screen is added to the name entry itself at its own z order.
    EXPECT_EQ(loading->getLocalZOrder(), NewGameLayer::kZLoading);
}

TEST_F(NewGameLayerTest, ANewGameStartsWithAnEmptyBacklogWhateverSlotFivesFileHolds)
{
    writeGameInProgress();
    // Slot 5's file stands for the empty backlog; edited by hand it holds two lines.
    ASSERT_TRUE(ConversationLogPlist::PlistRoot::replaceFile(5, readFile(home.backlogPath(0))));
    // And its stamp is not the one slot 5's records name: opened as a backlog, it would be
    // replaced by an empty one.
    SaveDataManager::setConversationLogStamp(5, "a stamp of another state of slot 5");
    const std::string slotFive = readFile(home.backlogPath(5));
    openNameEntry();
    LogLines log;
    tapDecide();
    // The new game still starts although slot 5's file is not empty.
    ASSERT_EQ(SaveDataManager::getAct(0), 1) << "the new game started";
    std::vector<ConversationLogPlist::LogEntry> entries;
    ASSERT_TRUE(ConversationLogPlist::copyEntries(0, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 0);
    // One log line reports slot 5's unexpected entries.
    EXPECT_EQ(log.countContaining("the backlog of slot 5 holds entries"), 1) << log.joined();
    // The unexpected file is reported but not rewritten.
    EXPECT_EQ(readFile(home.backlogPath(5)), slotFive) << "its file is left as it is";
}

// ---- A new game the data folder refuses ----

class RefusedNewGameTest : public NewGameLayerTest, public testing::WithParamInterface<SaveRefusalCase>
{
protected:
    void TearDown() override
    {
        // Writes are allowed again before the base teardown, which may itself write.
        refused.allow();
        NewGameLayerTest::TearDown();
    }

    RefusedSave refused;
};

// A new game that cannot be written is said once, in one line that tells what failed and why:
// the name entry's. The store says nothing of the records it took back.
TEST_P(RefusedNewGameTest, IsSaidInOneLineThatTellsWhatAndWhy)
{
    const SaveRefusalCase c = GetParam();
    // A first game: its records grow the store. A store of some size, as saved slots make it:
    // they take it past the limit.
    setHearts(3);
    // A large padding value grows the store so that refusals by size can apply.
    e2d::UserDefault::getInstance()->setStringForKey("Sunmir1_Padding", std::string(8000, 'p'));
    e2d::UserDefault::getInstance()->flush();
    openNameEntry();
    // The message box's font is read before a read limit holds: a dialog kept alive holds it.
    lastNameBox()->setText("");
    // An empty surname brings up the message box once, so its font is read now.
    tapDecide();
    // The dialog is kept alive while closed, holding the font for the refused run below.
    ScopedRetain keepsTheFont(find<e2d::Node>("9/20/16"));
    tap("9/20/16/7/5");
    // The surname is restored, so the next decide gets past the name checks.
    lastNameBox()->setText("郁田");
    // Bytes taken before the refused decide, to show it changed neither file.
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(0));

    // run applies the refusal, performs the decide and returns the lines logged and whether the
    // write was refused.
    const RefusedStep said = refused.run(c.refusal, home, 0, [this] { tapDecide(); });
    if (!said.refused)
        GTEST_SKIP() << said.skip;

    // Exactly one line, naming the slot, the part that failed and its cause.
    EXPECT_THAT(said.lines, ElementsAre("NewGameLayer: slot 0's " + said.part +
                                        " cannot be written (" + said.cause +
                                        "); no new game is started and no heart is spent\n"));
    EXPECT_EQ(dialogText(), NewGameLayer::kCannotSave);
    EXPECT_EQ(SaveDataManager::getAct(0), 0) << "no game is written";
    // The heart count is read from the timers directly: no heart is spent.
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 3);
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog);
}

// A plain file in the data folder's place is left out: the data paths then say too that the
// folder cannot be made.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedNewGameTest,
                         testing::ValuesIn(saveRefusals({WriteRefusal::TooLarge,
                                                         kOnlyTheRecordsFail,
                                                         WriteRefusal::EveryWriteFails,
                                                         WriteRefusal::ReadOnlyFolder})),
                         saveRefusalName);

TEST_F(NewGameLayerTest, AfterLoadingOnlyTheNewScenesListenersAreLeft)
{
    ScriptedTestStage::installFixtureActs();
    setHearts(3);
    openNameEntry();
    int probed = 0;
    // A listener added while the old screens still run; after loading it must be gone with them.
    world().director()->getEventDispatcher()->addCustomEventListener(
        "Probe", [&probed](e2d::EventCustom*) { ++probed; });
    tapDecide();
    // Loading may take up to the double's loading time; one second more is allowed.
    ASSERT_TRUE(world().advanceUntil(
        [this] { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; },
        ScreenDoubles::kLoadingSeconds + 1.0f));
    world().director()->getEventDispatcher()->dispatchCustomEvent("Probe");
    EXPECT_EQ(probed, 0) << "every listener of the old screens is gone";
    // The game scene's own listeners work: its message window takes taps.
    auto* gameLayer = find<GameLayer>("1");
    // The message window, child 3 of the game layer, may take up to 3 s to appear.
    ASSERT_TRUE(world().advanceUntil([this] { return find<e2d::Node>("1/3") != nullptr; }, 3.0f))
        << world().sceneGraph();
    playLine();
    // One tap on the window moves the game from message 0 to message 1.
    EXPECT_EQ(gameLayer->getMessageIndex(), 1);
}

TEST_F(NewGameLayerTest, WithoutAHeartDecideWritesNothingAndOffersTheWayBack)
{
    writeGameInProgress();
    setHearts(0);
    const std::string store = readFile(home.storePath());
    const std::string backlog = readFile(home.backlogPath(0));
    // A backlog on file, so an unchanged file shows the decide left it alone.
    ASSERT_FALSE(backlog.empty());
    openNameEntry();
    typeInto("9/20/14", "林");
    tapDecide();
    // Without a heart the dialog asks whether to go back; nothing is written.
    EXPECT_EQ(dialogText(), NewGameLayer::kNoHeartsQuestion);
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog);
    EXPECT_EQ(doubles.count("loading"), 0);

    // No: nothing changes, the entry stays.
    tap("9/20/16/7/6");
    EXPECT_NE(screen(), nullptr);
    EXPECT_EQ(readFile(home.storePath()), store);
    // Yes: the entry closes 0.2 s later, the title menu's layout again.
    tapDecide();
    // Button 5 answers yes; the entry stays until its delay has passed.
    tap("9/20/16/7/5");
    EXPECT_NE(screen(), nullptr);
    advance(0.25f);
    EXPECT_EQ(screen(), nullptr);
    EXPECT_NE(find<TitleMenuLayer>("9"), nullptr);
    // Going back reports the title's scene, 0, to the bridge.
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(readFile(home.backlogPath(0)), backlog);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 30) << "continue still resumes the old game";
}

TEST_F(NewGameLayerTest, BackClosesAndReportsTheFullScreenLayoutOnlyWhilePaused)
{
    openNameEntry();
    // Back while running closes the entry with no scene report, only the enter sound.
    tapBack();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), IsEmpty());
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);

    tap("9/9/10");
    bridge.bridge().clearCalls();
    // While the director is paused, back reports scene 4 to the bridge.
    world().director()->pause();
    tapBack();
    world().director()->resume();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(4)"));
}

} // namespace
