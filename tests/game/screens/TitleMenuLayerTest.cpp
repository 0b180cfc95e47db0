// The title menu: which buttons are offered, continue in the middle of an act and between two
// acts (the heart check and its three dialogs), shares that give hearts, the close area, the
// sub-screens at their tags with their ad layouts, and the layout of the buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/AlbumLayer.h"
#include "screens/AlertLayerEx.h"
#include "screens/EnergyLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/HelpLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/ShareText.h"
#include "screens/TitleMenuLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tag of the title menu under the title scene. Every path in these tests begins with it.
const std::string kMenu = "9";

/** Slot 0 between two acts or in one. */
void writeGameInProgress(int act, int conversationId)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, act);
    SaveDataManager::setConversationID(0, conversationId);
}

/** The real title menu; every screen it opens is a double. */
class TitleMenuLayerTest : public GameScreenFixture
{
protected:
    /** The title with its menu open, the bridge's calls so far forgotten. */
    TitleMenuLayer* openMenu()
    {
        // Opens the title menu through the fixture, then clears the recorded bridge calls and
        // audio. Each test's expectations then count only what happens after the menu is open.
        openTitleMenu();
        bridge.bridge().clearCalls();
        audio.clear();
        return menu();
    }

    // Null once the menu has closed, which several tests check.
    TitleMenuLayer* menu() const { return find<TitleMenuLayer>(kMenu); }
    // Main-menu buttons sit under the title menu and then its main menu, as "9/<kTagMenu>/<tag>".
    e2d::MenuItem* button(int tag) const
    {
        return find<e2d::MenuItem>(kMenu + "/" + std::to_string(TitleMenuLayer::kTagMenu) + "/" +
                                   std::to_string(tag));
    }
    void tapButton(int tag)
    {
        tap(kMenu + "/" + std::to_string(TitleMenuLayer::kTagMenu) + "/" + std::to_string(tag));
    }
    AlertLayerEx* dialog() const
    {
        return find<AlertLayerEx>(kMenu + "/" + std::to_string(TitleMenuLayer::kTagDialog));
    }
    std::string dialogText() const { return GameScreenFixture::dialogText(dialog()); }
    // Taps a dialog button by its AlertLayerEx tag. The heart rows tap the second button when
    // there are two and the first when there is one.
    void tapDialog(int button)
    {
        tap(kMenu + "/" + std::to_string(TitleMenuLayer::kTagDialog) + "/" +
            std::to_string(AlertLayerEx::kTagMenu) + "/" + std::to_string(button));
    }
    // Counts the AlertLayerEx children of the menu, so a second dialog stacked over the first
    // would be seen.
    int dialogCount() const { return childrenOf<AlertLayerEx>(menu()); }
    // Sends the SharePoint custom event through the director's dispatcher. The tests read the
    // hearts right after this call, so the menu's listener must have acted before it returns.
    void postShare()
    {
        e2d::EventCustom event("SharePoint");
        e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    ScreenDoubles doubles;
};

// A slot of -1 writes nothing; any other slot gets `act` written before the menu opens.
struct EnableCase
{
    const char* name;
    int slot;
    int act;
    bool continueOn;
    bool loadOn;
};

/** Its row in test names and messages. */
void PrintTo(const EnableCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleMenuEnableTest : public TitleMenuLayerTest, public ::testing::WithParamInterface<EnableCase>
{
};

// New game, profile and album are expected enabled in every row. Continue and load follow the
// row's expectation.
TEST_P(TitleMenuEnableTest, ContinueAndLoadAreOfferedOnlyForAGameThatExists)
{
    const EnableCase c = GetParam();
    if (c.slot >= 0)
        SaveDataManager::setAct(c.slot, c.act);
    ASSERT_NE(openMenu(), nullptr) << world().sceneGraph();
    EXPECT_TRUE(button(TitleMenuLayer::kTagNewGame)->isEnabled());
    EXPECT_EQ(button(TitleMenuLayer::kTagContinue)->isEnabled(), c.continueOn) << c.name;
    EXPECT_EQ(button(TitleMenuLayer::kTagLoad)->isEnabled(), c.loadOn) << c.name;
    EXPECT_TRUE(button(TitleMenuLayer::kTagProfile)->isEnabled());
    EXPECT_TRUE(button(TitleMenuLayer::kTagAlbum)->isEnabled());
}

// Slot 0 at act 3 enables continue but not load. Slot 2 at act 1 enables load only. Slot 4 at act
// 5 enables neither.
INSTANTIATE_TEST_SUITE_P(Records, TitleMenuEnableTest,
                         ::testing::Values(EnableCase{"fresh install", -1, 0, false, false},
                                           EnableCase{"only slot 4", 4, 5, false, false},
                                           EnableCase{"slot 2 at act 1", 2, 1, false, true},
                                           EnableCase{"slot 0 at act 3", 0, 3, true, false}));

// The tap on the disabled continue lands on the close area beneath it. The menu goes, and only
// screen id 1 is reported.
TEST_F(TitleMenuLayerTest, ADisabledContinueDoesNothingButCloseTheMenu)
{
    openMenu();
    // A tap on a disabled button falls through to the close area.
    tapButton(TitleMenuLayer::kTagContinue);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)"));
}

TEST_F(TitleMenuLayerTest, ContinueInTheMiddleOfAnActStartsItWithoutAHeart)
{
    // Installed before the menu opens, as in the other tests that go on into a game scene.
    ScriptedTestStage::installFixtureActs();
    // Runs twice, with conversations 10 and 0. Both count as the middle of an act, so there is no
    // dialog, the conversation id stays as written and no heart is spent.
    for (int conversation : {10, 0})
    {
        SCOPED_TRACE(conversation);
        writeGameInProgress(1, conversation);
        setHearts(2);
        const std::string store = readFile(home.storePath());
        openMenu();
        tapButton(TitleMenuLayer::kTagContinue);
        EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
        EXPECT_EQ(dialogCount(), 0);
        EXPECT_EQ(SaveDataManager::getConversationID(0), conversation) << "nothing is written";
        // The 0.9 s limit covers the 0.8 s fade with a little to spare.
        ASSERT_TRUE(world().advanceUntil(
            [this] { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; }, 0.9f))
            << "a 0.8 s fade to the game scene";
        EXPECT_EQ(hearts(), 2);
        EXPECT_EQ(SaveDataManager::getAct(0), 1);
    }
}

// With conversation -1, continue asks first. Yes spends one heart (5 to 4), sets conversation 0
// and keeps act 2. It shows the loading double on the menu at kZLoading, stops the music and
// reports id 5.
TEST_F(TitleMenuLayerTest, ContinueBetweenActsSpendsOneHeartThenLoadsTheNextAct)
{
    ScriptedTestStage::installFixtureActs();
    writeGameInProgress(2, -1);
    setHearts(5);
    openMenu();
    tapButton(TitleMenuLayer::kTagContinue);
    EXPECT_EQ(dialogText(), TitleMenuLayer::kNextStoryQuestion);
    EXPECT_EQ(hearts(), 5) << "nothing is spent before yes";
    tapDialog(AlertLayerEx::kTagFirstButton);
    EXPECT_EQ(hearts(), 4);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
    EXPECT_EQ(SaveDataManager::getAct(0), 2);
    EXPECT_EQ(doubles.count("loading"), 1);
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 1);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(5)"));
    e2d::Node* loading = find<e2d::Node>("loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getParent(), menu());
    EXPECT_EQ(loading->getLocalZOrder(), TitleMenuLayer::kZLoading);

    // Waits up to the loading double's time plus one second for the game scene. It then waits half
    // a second more before checking that the scene plays and that no second heart was spent.
    ASSERT_TRUE(world().advanceUntil(
        [this] { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; },
        ScreenDoubles::kLoadingSeconds + 1.0f));
    advance(0.5f);
    auto* scene = dynamic_cast<GameScene*>(world().runningScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isPlaying());
    EXPECT_EQ(hearts(), 4);
}

// One heart-check row: the hearts before continue, whether the share reward is unused, the dialog
// text expected and its button count.
struct HeartCase
{
    const char* name;
    int hearts;
    bool shareLeft;
    const char* text;
    int buttons;
};

/** Its row in test names and messages. */
void PrintTo(const HeartCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleMenuHeartTest : public TitleMenuLayerTest, public ::testing::WithParamInterface<HeartCase>
{
};

// One heart gives the question. No heart with the share reward unused gives the share offer. No
// heart with the reward used gives the no-hearts text with a single button.
TEST_P(TitleMenuHeartTest, TheHeartCheckOffersOneOfThreeDialogs)
{
    const HeartCase c = GetParam();
    writeGameInProgress(3, -1);
    setHearts(c.hearts);
    // Using the reward slot first makes the share unavailable, so the third dialog comes up.
    if (!c.shareLeft)
        TimersManager::getInstance()->useSlot(TimersManager::kRewardTweet);
    openMenu();
    tapButton(TitleMenuLayer::kTagContinue);
    EXPECT_EQ(dialogText(), c.text) << c.name;
    ASSERT_NE(dialog(), nullptr);
    e2d::Node* buttons = dialog()->getChildByTag(AlertLayerEx::kTagMenu);
    // A missing button menu counts as 0, so it cannot pass for 1 or 2.
    EXPECT_EQ(buttons ? buttons->getChildrenCount() : 0u, size_t(c.buttons));
    // No, or close: the title's ad layout, nothing spent.
    tapDialog(c.buttons == 2 ? AlertLayerEx::kTagSecondButton : AlertLayerEx::kTagFirstButton);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)"));
    EXPECT_EQ(hearts(), c.hearts);
    EXPECT_EQ(SaveDataManager::getConversationID(0), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Hearts, TitleMenuHeartTest,
    ::testing::Values(HeartCase{"a heart", 1, true, TitleMenuLayer::kNextStoryQuestion, 2},
                      HeartCase{"no heart, a share left", 0, true, TitleMenuLayer::kShareOffer, 2},
                      HeartCase{"no heart, no share", 0, false, TitleMenuLayer::kNoHearts, 1}));

// The hearts drop to 0 while the question stands. Yes must then show a message box with
// kWaitMessage and kNoHearts, load nothing and report only the earlier id 1.
TEST_F(TitleMenuLayerTest, YesAfterTheHeartsRanOutWritesNothing)
{
    writeGameInProgress(3, -1);
    setHearts(1);
    openMenu();
    tapButton(TitleMenuLayer::kTagContinue);
    ASSERT_EQ(dialogText(), TitleMenuLayer::kNextStoryQuestion);
    // Spent elsewhere while the question stood.
    setHearts(0);
    const std::string store = readFile(home.storePath());
    tapDialog(AlertLayerEx::kTagFirstButton);
    ASSERT_EQ(world().messageBoxes().size(), 1u);
    EXPECT_EQ(world().messageBoxes()[0].first, TitleMenuLayer::kWaitMessage);
    EXPECT_EQ(world().messageBoxes()[0].second, TitleMenuLayer::kNoHearts);
    // Comparing the store file read before yes with the one after shows that yes wrote nothing to
    // it.
    EXPECT_EQ(readFile(home.storePath()), store);
    EXPECT_EQ(SaveDataManager::getConversationID(0), -1);
    EXPECT_EQ(doubles.count("loading"), 0);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)"));
}

// Yes on the share offer asks the bridge to tweet the share message and image. The heart comes
// only with the SharePoint event, which also shows kHeartGiven and uses up the reward slot.
TEST_F(TitleMenuLayerTest, TheShareOfferSharesAndEachCompletedShareGivesAHeart)
{
    writeGameInProgress(3, -1);
    setHearts(0);
    openMenu();
    tapButton(TitleMenuLayer::kTagContinue);
    ASSERT_EQ(dialogText(), TitleMenuLayer::kShareOffer);
    tapDialog(AlertLayerEx::kTagFirstButton);
    // The recording bridge writes a new line as "\n".
    std::string text = ShareText::message();
    // Replaces each newline with the two characters backslash and n. The search resumes at `at +
    // 2` to step past the inserted pair; for example "a\nb" becomes "a\\nb".
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.replace(at, 1, "\\n");
    EXPECT_THAT(bridge.bridge().getCalls(),
                ElementsAre("tweetImage(\"" + text + "\", \"" + ShareText::imagePath() + "\", true)"));
    EXPECT_EQ(hearts(), 0) << "the heart comes with the share's answer";
    postShare();
    EXPECT_EQ(hearts(), 1);
    EXPECT_EQ(dialogText(), TitleMenuLayer::kHeartGiven);
    EXPECT_FALSE(TimersManager::getInstance()->hasSlot(TimersManager::kRewardTweet));
}

// Two shares from 4 hearts give 6, going past the maximum. The second share does not add a second
// dialog: exactly one kHeartGiven dialog stands.
TEST_F(TitleMenuLayerTest, TwoSharesGiveTwoHeartsAboveTheMaximumAndOneDialog)
{
    setHearts(4);
    openMenu();
    postShare();
    postShare();
    EXPECT_EQ(hearts(), 6);
    EXPECT_EQ(dialogCount(), 1);
    EXPECT_EQ(dialogText(), TitleMenuLayer::kHeartGiven);
}

// Point (20, 20) lies below the frame, so only the close area catches it. One step lets the close
// run: it reports id 1 and plays the enter effect, and afterwards the title accepts taps again.
TEST_F(TitleMenuLayerTest, ATapOutsideTheButtonsClosesTheMenu)
{
    openMenu();
    // Between the frame's bottom and the window's: no button there.
    world().tapAt(20.0f, 20.0f);
    step();
    EXPECT_EQ(menu(), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)"));
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    // The title takes taps again.
    tap("2/1");
    EXPECT_NE(menu(), nullptr);
}

// buttonMenu and button form the tap path under the menu. tag is both the screen's child tag and
// its expected z-order. opened names the double to count (null skips the count), and reportsCommon
// says whether id 0 is reported.
struct ScreenCase
{
    const char* name;
    int buttonMenu;
    int button;
    int tag;
    const char* opened;
    bool reportsCommon;
};

/** Its row in test names and messages. */
void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleMenuScreenTest : public TitleMenuLayerTest, public ::testing::WithParamInterface<ScreenCase>
{
};

TEST_P(TitleMenuScreenTest, EachButtonOpensItsScreenAtItsTag)
{
    const ScreenCase c = GetParam();
    // Slot 1 at act 2 enables the load button, so the load row can open its screen.
    SaveDataManager::setAct(1, 2); // load is offered
    openMenu();
    tap(kMenu + "/" + std::to_string(c.buttonMenu) + "/" + std::to_string(c.button));
    e2d::Node* screen = menu() ? menu()->getChildByTag(c.tag) : nullptr;
    ASSERT_NE(screen, nullptr) << c.name << "\n" << world().sceneGraph();
    // Each screen is added with its tag as its local z-order.
    EXPECT_EQ(screen->getLocalZOrder(), c.tag);
    if (c.opened)
    {
        EXPECT_EQ(doubles.count(c.opened), 1) << c.name;
    }
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    if (c.reportsCommon)
    {
        EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)")) << c.name;
    }
    else
    {
        EXPECT_THAT(bridge.bridge().getCalls(), IsEmpty()) << c.name;
    }
}

// The settings and help rows tap the small menu rather than the main menu, and report nothing to
// the bridge. The help double records its open as "help 0".
INSTANTIATE_TEST_SUITE_P(
    Screens, TitleMenuScreenTest,
    ::testing::Values(
        ScreenCase{"new game", TitleMenuLayer::kTagMenu, TitleMenuLayer::kTagNewGame,
                   TitleMenuLayer::kTagNewGameScreen, nullptr, true},
        ScreenCase{"load", TitleMenuLayer::kTagMenu, TitleMenuLayer::kTagLoad,
                   TitleMenuLayer::kTagLoadScreen, nullptr, true},
        ScreenCase{"profile", TitleMenuLayer::kTagMenu, TitleMenuLayer::kTagProfile,
                   TitleMenuLayer::kTagProfileScreen, "profile", true},
        ScreenCase{"album", TitleMenuLayer::kTagMenu, TitleMenuLayer::kTagAlbum,
                   TitleMenuLayer::kTagAlbumScreen, "album", true},
        ScreenCase{"settings", TitleMenuLayer::kTagSmallMenu, TitleMenuLayer::kTagSetting,
                   TitleMenuLayer::kTagSettingScreen, "settings", false},
        ScreenCase{"help", TitleMenuLayer::kTagSmallMenu, TitleMenuLayer::kTagHelp,
                   TitleMenuLayer::kTagHelpScreen, "help 0", false}));

// New game opens at 20 and load at 21, the latter not in save mode. Closing the load screen, and
// the hearts panel's item screen closing, each report id 0.
TEST_F(TitleMenuLayerTest, TheScreensKindsAndTheIdsTheyReportBack)
{
    SaveDataManager::setAct(1, 2);
    openMenu();
    tapButton(TitleMenuLayer::kTagNewGame);
    EXPECT_NE(find<NewGameLayer>(kMenu + "/20"), nullptr);
    find<NewGameLayer>(kMenu + "/20")->close();
    tapButton(TitleMenuLayer::kTagLoad);
    auto* load = find<SaveLoadLayer>(kMenu + "/21");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isSaveMode());
    bridge.bridge().clearCalls();
    load->closeLayer();
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
    // The item screen of the hearts panel closing.
    bridge.bridge().clearCalls();
    menu()->energyItemClosed();
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
}

TEST_F(TitleMenuLayerTest, TheButtonsStandInAColumnCentredInTheFrameAndTheSmallMenuAtTheTop)
{
    openMenu();
    auto* frame = find<e2d::Sprite>(kMenu + "/3");
    ASSERT_NE(frame, nullptr);
    const e2d::Rect box = frame->getBoundingBox();
    const e2d::Size window = world().designSize();
    EXPECT_FLOAT_EQ(box.getMidX(), window.width * 0.5f);
    EXPECT_FLOAT_EQ(box.getMidY(), window.height * 0.5f);
    const int tags[] = {10, 11, 12, 13, 14};
    for (int i = 0; i < 5; ++i)
    {
        e2d::MenuItem* item = button(tags[i]);
        ASSERT_NE(item, nullptr);
        const float h = item->getContentSize().height;
        // Each item's x is the frame's horizontal centre.
        EXPECT_FLOAT_EQ(item->getPositionX(), box.getMinX() + box.size.width * 0.5f);
        // The y of item i is the frame top, minus half the spare height (frame height less five
        // items and four 10-point gaps), minus half an item, minus i steps of h + 10. For example,
        // with a 400-high frame and h = 40, the spare is (400 - 200 - 40) / 2 = 80, so item 0 is
        // centred at top - 100 and item 4 at top - 300.
        EXPECT_FLOAT_EQ(item->getPositionY(), box.getMinY() + box.size.height -
                                                  (box.size.height - 5 * h - 40) * 0.5f -
                                                  h * 0.5f - i * (h + 10)) << i;
    }
    // The column of five is centred: as much room above the first as below the last.
    const float top = button(10)->getBoundingBox().getMaxY();
    const float bottom = button(14)->getBoundingBox().getMinY();
    // In the example above, item 4's bottom lies at top - 320, which leaves 80 below it, matching
    // the 80 above item 0.
    EXPECT_NEAR(box.getMaxY() - top, bottom - box.getMinY(), 0.01f);

    e2d::Node* small = find<e2d::Node>(kMenu + "/18");
    e2d::Node* setting = find<e2d::Node>(kMenu + "/18/16");
    ASSERT_NE(setting, nullptr);
    const e2d::Size size = setting->getContentSize();
    // The small menu's x is the left edge plus 10, plus half the width of two buttons of the
    // setting button's size with a 10-point gap between them.
    EXPECT_FLOAT_EQ(small->getPositionX(),
                    menu()->getLeftEdge() + 10 + (2 * (size.width + 10) - 10) * 0.5f);
    // Its y puts the buttons' tops 10 points below the window's top.
    EXPECT_FLOAT_EQ(small->getPositionY(), window.height - size.height * 0.5f - 10);
    EXPECT_FLOAT_EQ(menu()->getLeftEdge(), 0.0f) << "the column fills a 320-point window";

    // The close area covers the window, unseen.
    auto* area = find<e2d::MenuItemSprite>(kMenu + "/7/8");
    // The item at 7/8 is the close area. It must span the window to within 0.01 and have opacity
    // 0.
    ASSERT_NE(area, nullptr);
    const e2d::Rect covered = area->getBoundingBox();
    EXPECT_NEAR(covered.size.width, window.width, 0.01f);
    EXPECT_NEAR(covered.size.height, window.height, 0.01f);
    EXPECT_EQ(area->getOpacity(), 0);
    // The hearts panel sits under the menu at tag 19.
    EXPECT_NE(find<EnergyLayer>(kMenu + "/19"), nullptr);
}

TEST_F(TitleMenuLayerTest, TheEndOfLoadingTakesTheMenusOwnListenersOnly)
{
    ScriptedTestStage::installFixtureActs();
    writeGameInProgress(1, 0);
    setHearts(3);
    TitleMenuLayer* layer = openMenu();
    ASSERT_NE(layer, nullptr);
    // The retain keeps the layer valid through loadingCompleted and the scene change; it is
    // released at the end.
    layer->retain();
    layer->loadingCompleted();
    // The share listener is gone with the menu's own listeners: a share gives nothing now.
    postShare();
    EXPECT_EQ(hearts(), 3);
    // The fade to the game scene still arrives after the listeners are gone.
    ASSERT_TRUE(world().advanceUntil(
        [this] { return dynamic_cast<GameScene*>(world().runningScene()) != nullptr; }, 0.9f));
    layer->release();
}

} // namespace

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

/** The title menu with the product's screens behind every button. */
class TitleMenuRealScreensTest : public GameScreenFixture
{
protected:
    // Unlike the other fixture, this one leaves the audio log alone. These tests check only bridge
    // calls.
    TitleMenuLayer* openMenu()
    {
        TitleMenuLayer* menu = openTitleMenu();
        bridge.bridge().clearCalls();
        return menu;
    }
};

TEST_F(TitleMenuRealScreensTest, EachButtonOpensTheRealScreenAtItsTag)
{
    struct Case
    {
        // The path of the button under the menu; the test puts "9/" in front of it.
        std::string button;
        int tag;
        std::function<bool(e2d::Node*)> isKind;
        std::vector<std::string> calls;
    };
    // Profile and album report id 0 and settings reports nothing. Help reports id 3 when it opens.
    const Case cases[] = {
        {"9/13", TitleMenuLayer::kTagProfileScreen,
         [](e2d::Node* n) { return dynamic_cast<ProfileLayer*>(n) != nullptr; }, {"setScene(0)"}},
        {"9/14", TitleMenuLayer::kTagAlbumScreen,
         [](e2d::Node* n) { return dynamic_cast<AlbumLayer*>(n) != nullptr; }, {"setScene(0)"}},
        {"18/16", TitleMenuLayer::kTagSettingScreen,
         [](e2d::Node* n) { return dynamic_cast<GameSettingLayer*>(n) != nullptr; }, {}},
        // The help screen reports its own id on opening.
        {"18/17", TitleMenuLayer::kTagHelpScreen,
         [](e2d::Node* n) { return dynamic_cast<HelpLayer*>(n) != nullptr; }, {"setScene(3)"}},
    };
    TitleMenuLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        bridge.bridge().clearCalls();
        tap("9/" + c.button);
        e2d::Node* screen = menu->getChildByTag(c.tag);
        ASSERT_NE(screen, nullptr) << world().sceneGraph();
        EXPECT_TRUE(c.isKind(screen));
        EXPECT_EQ(bridge.bridge().getCalls(), c.calls);
        // Removes the screen so that the next case's tap reaches the menu, with no screen covering
        // it.
        screen->removeFromParentAndCleanup(true);
    }
}

// Opening the real settings screen reports nothing. Closing it removes it from its tag and reports
// id 0.
TEST_F(TitleMenuRealScreensTest, TheSettingsScreenClosingOverTheTitleMenuReportsTheCommonLayout)
{
    TitleMenuLayer* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    tap("9/18/16");
    auto* settings = dynamic_cast<GameSettingLayer*>(menu->getChildByTag(TitleMenuLayer::kTagSettingScreen));
    ASSERT_NE(settings, nullptr);
    bridge.bridge().clearCalls();
    settings->closeTouched(nullptr);
    EXPECT_EQ(menu->getChildByTag(TitleMenuLayer::kTagSettingScreen), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(0)"));
}

} // namespace
