// The in-game menu: the load button against the save slots, a save enabling it at once, the
// title button pressed once, the menu that going to the background opens over a typing line, and
// its figure, which at every window size leaves the play's hearts panel uncovered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "scene/Scene.h"
#include "scene/MenuItem.h"
#include "screens/BackMarginLayer.h"
#include "screens/EnergyLayer.h"
#include "screens/GameMenuDelegate.h"
#include "screens/GameMenuLayer.h"
#include "screens/TitleLayer.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/GameScene.h"
#include "story/LabelRPG.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

// Records delegate callbacks in order, so a test can tell a single "title" from a "closed" call,
// or from both.
class MenuOwner : public GameMenuDelegate
{
public:
    void gameMenuClosed() override { calls.push_back("closed"); }
    void backToTitle() override { calls.push_back("title"); }
    std::vector<std::string> calls;
};

class GameMenuLayerTest : public GameScreenFixture
{
protected:
    // The menu's tag and z-order are both GameScene::kTagGameMenu, the tag that the description
    // check below reads as 202, so paths starting "202" reach it. One step lets it lay out and
    // report its screen.
    GameMenuLayer* showMenu(GameMenuDelegate* delegate)
    {
        e2d::Scene* scene = e2d::Scene::create();
        GameMenuLayer* menu = GameMenuLayer::create(delegate);
        scene->addChild(menu, GameScene::kTagGameMenu, GameScene::kTagGameMenu);
        world().runScene(scene);
        step();
        return menu;
    }

    // Menu items sit under the menu's child 4. A missing tag returns null, which callers assert
    // against before dereferencing.
    e2d::MenuItem* button(int tag) const
    {
        return find<e2d::MenuItem>("202/4/" + std::to_string(tag));
    }

    ScreenDoubles doubles;
    MenuOwner owner;
};

// acts lists (slot, act) pairs written to the save store before the menu opens. enabled is the
// load button's expected state.
struct LoadCase
{
    std::vector<std::pair<int, int>> acts;
    bool enabled;
};

/** Its row in test names and messages. */
void PrintTo(const LoadCase& c, std::ostream* os)
{
    // Prints a case as, for example, "slot 2 at act 1; enabled".
    for (const auto& slot : c.acts)
        *os << "slot " << slot.first << " at act " << slot.second << "; ";
    *os << (c.enabled ? "enabled" : "disabled");
}

class LoadButtonTest : public GameMenuLayerTest, public ::testing::WithParamInterface<LoadCase>
{
};

// Load is enabled only for a game in slot 1, 2 or 3. Slot 0 at act 5, slot 4 at act 5 and slot 1
// at act 0 all leave it off, while save stays on in every case.
TEST_P(LoadButtonTest, LoadingNeedsAGameInSlotOneTwoOrThree)
{
    for (const auto& slot : GetParam().acts)
        SaveDataManager::setAct(slot.first, slot.second);
    showMenu(&owner);
    ASSERT_NE(button(GameMenuLayer::kTagLoad), nullptr);
    EXPECT_EQ(button(GameMenuLayer::kTagLoad)->isEnabled(), GetParam().enabled);
    EXPECT_TRUE(button(GameMenuLayer::kTagSave)->isEnabled());
}

// Five cases: no saves, slot 0 alone, slot 2, slot 3, and slot 1 at act 0 with slot 4. The first,
// second and fifth expect loading disabled.
INSTANTIATE_TEST_SUITE_P(Slots, LoadButtonTest,
                         ::testing::Values(LoadCase{{}, false}, LoadCase{{{0, 5}}, false},
                                           LoadCase{{{2, 1}}, true}, LoadCase{{{3, 17}}, true},
                                           LoadCase{{{1, 0}, {4, 5}}, false}));

TEST_F(GameMenuLayerTest, TheMenusLayoutReportAndButtonsGrid)
{
    GameMenuLayer* menu = showMenu(&owner);
    // Opening reports screen 4 to the bridge, and only once.
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(4)"));
    // Save and load side by side in the top row, close at the bottom right.
    e2d::MenuItem* save = button(GameMenuLayer::kTagSave);
    e2d::MenuItem* load = button(GameMenuLayer::kTagLoad);
    e2d::MenuItem* close = button(GameMenuLayer::kTagClose);
    EXPECT_FLOAT_EQ(save->getPositionY(), load->getPositionY());
    EXPECT_LT(save->getPositionX(), load->getPositionX());
    EXPECT_FLOAT_EQ(close->getPositionX(), load->getPositionX());
    // Save sits two rows above close, each row being one button height plus a spacing of 5.
    EXPECT_NEAR(save->getPositionY() - close->getPositionY(), 2 * (save->getContentSize().height + 5), 0.01f);
    EXPECT_EQ(menu->getDescription(), "<GameMenuLayer | Tag = 202>");
}

// A new game alone does not enable load. Save (tag 5), slot 1 and yes then write act 1 or later to
// slot 1, and the load button turns on in the same open menu.
TEST_F(GameMenuLayerTest, AFirstSaveEnablesLoadingAtOnce)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    showMenu(&owner);
    ASSERT_FALSE(button(GameMenuLayer::kTagLoad)->isEnabled());
    tap("202/4/5");
    tap("202/20/8/9");  // slot 1
    tap("202/20/22/7/5"); // yes
    EXPECT_GE(SaveDataManager::getAct(1), 1);
    EXPECT_TRUE(button(GameMenuLayer::kTagLoad)->isEnabled());
}

// The button is retained because the tap removes the menu, which could free the item before its
// enabled state is read. The release balances it. One tap disables the button, calls backToTitle
// once, reports setScene(1) and plays no effect of its own.
TEST_F(GameMenuLayerTest, TheTitleButtonDisablesItselfAndAsksOnce)
{
    showMenu(&owner);
    e2d::MenuItem* title = button(GameMenuLayer::kTagTitle);
    title->retain();
    audio.clear();
    bridge.bridge().clearCalls();
    tap("202/4/11");
    EXPECT_FALSE(title->isEnabled());
    EXPECT_THAT(owner.calls, ElementsAre("title"));
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)"));
    EXPECT_EQ(audio.count("playEffect"), 0) << "the scene plays the click";
    EXPECT_EQ(find<GameMenuLayer>("202"), nullptr);
    title->release();
}

// With no delegate, close (tag 12) still removes the menu. The bridge sees setScene(4) from
// opening and setScene(0) from closing.
TEST_F(GameMenuLayerTest, WithoutADelegateCloseAndTitleStillCloseTheMenu)
{
    showMenu(nullptr);
    tap("202/4/12");
    EXPECT_EQ(find<GameMenuLayer>("202"), nullptr);
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(4)", "setScene(0)"));
}

// Settings (tag 8) attaches its screen at the menu's child 23. It is removed before help (tag 10)
// opens at 24, and the doubles record help opened with 4.
TEST_F(GameMenuLayerTest, SettingsAndHelpOpenTheirLinkedScreens)
{
    showMenu(&owner);
    tap("202/4/8");
    EXPECT_EQ(doubles.count("settings"), 1);
    EXPECT_NE(find<e2d::Node>("202/23"), nullptr);
    find<e2d::Node>("202/23")->removeFromParent();
    tap("202/4/10");
    EXPECT_THAT(doubles.opened, ElementsAre("settings", "help 4"));
    EXPECT_NE(find<e2d::Node>("202/24"), nullptr);
}

// A background and foreground cycle during a typing line adds the game menu and freezes the label:
// after 1 s its run index is unchanged. A second cycle adds no second menu. Close (tag 12) lets
// typing resume within 0.5 s.
TEST_F(GameMenuLayerTest, GoingToTheBackgroundWhileALineTypesOpensOneMenuAndHoldsTheTyping)
{
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    auto* window = find<ConversationLayer>("1/3");
    ASSERT_NE(window, nullptr);
    auto* label = dynamic_cast<LabelRPG*>(window->getMessageLabel());
    ASSERT_NE(label, nullptr);
    step();
    ASSERT_FALSE(label->isFinished());

    AppDelegate app;
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    const int typed = label->getRunIndex();
    advance(1.0f);
    EXPECT_EQ(label->getRunIndex(), typed) << "the typing holds behind the menu";
    // Counts the running scene's children that carry the game menu tag.
    int menus = 0;
    for (e2d::Node* child : world().runningScene()->getChildren())
        menus += child->getTag() == GameScene::kTagGameMenu;
    EXPECT_EQ(menus, 1);
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    menus = 0;
    for (e2d::Node* child : world().runningScene()->getChildren())
        menus += child->getTag() == GameScene::kTagGameMenu;
    EXPECT_EQ(menus, 1) << "a second time adds none";

    tap("202/4/12");
    advance(0.5f);
    EXPECT_GT(label->getRunIndex(), typed);
}

// ---- The menu's figure beside the hearts panel of the play ----

struct WindowSize
{
    int width;
    int height;
};

void PrintTo(const WindowSize& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}

// Each instance overrides the fixture's options to run the game in its own frame size.
class MenuFigureTest : public GameScreenFixture, public ::testing::WithParamInterface<WindowSize>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options sized = GameScreenFixture::options();
        sized.frameWidth = GetParam().width;
        sized.frameHeight = GetParam().height;
        return sized;
    }
};

// The hearts tap shows the countdown, so the panel is at its widest. The tap on 1/3/13/12 then
// opens the game menu, and 0.5 s lets it appear. The figure is the child whose tag and z-order
// both equal kTagMascot and which is rotated 180 degrees.
TEST_P(MenuFigureTest, TheFigureCoversNothingOfTheHeartsPanelAndStaysOnTheColumn)
{
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    ASSERT_NE(find<ConversationLayer>("1/3"), nullptr) << world().sceneGraph();
    // The countdown shown too: the panel at its widest.
    tap("1/6/3/4");
    tap("1/3/13/12");
    advance(0.5f);
    auto* menu = find<GameMenuLayer>("202");
    ASSERT_NE(menu, nullptr) << world().sceneGraph();
    e2d::Node* figure = nullptr;
    for (e2d::Node* child : menu->getChildren())
    {
        if (child->getTag() == GameMenuLayer::kTagMascot && child->getLocalZOrder() == GameMenuLayer::kTagMascot &&
            child->getRotation() == 180.0f)
            figure = child;
    }
    ASSERT_NE(figure, nullptr) << world().sceneGraph();
    const e2d::Rect figureBox = GameWorld::worldBox(figure);

    auto* panel = find<EnergyLayer>("1/6");
    ASSERT_NE(panel, nullptr);
    // Labels are laid out before their world boxes are taken, so the boxes match the drawn text.
    world().layOutLabels();
    const std::pair<const char*, e2d::Node*> parts[] = {
        {"the count", panel->getCountLabel()},
        {"the hearts frame", find<e2d::Node>("1/6/3/4")},
        {"the item button", find<e2d::Node>("1/6/3/5")},
        {"the countdown", find<e2d::Node>("1/6/7")},
    };
    // Each part must exist, be visible and not intersect the figure's world box.
    for (const auto& part : parts)
    {
        ASSERT_NE(part.second, nullptr) << part.first;
        ASSERT_TRUE(part.second->isVisible()) << part.first;
        EXPECT_FALSE(figureBox.intersectsRect(GameWorld::worldBox(part.second)))
            << "the figure covers " << part.first;
    }
    // Seen whole: on the window, and not under the strips beside the picture column.
    const e2d::Size window = world().designSize();
    // The figure must lie within the picture column horizontally and within the design height
    // vertically.
    EXPECT_GE(figureBox.getMinX(), BackMarginLayer::columnLeft());
    EXPECT_LE(figureBox.getMaxX(), BackMarginLayer::columnRight());
    EXPECT_GE(figureBox.getMinY(), 0.0f);
    EXPECT_LE(figureBox.getMaxY(), window.height);

    // Read back: the count's pixels are the same with the figure drawn and without it.
    e2d::Scheduler* scheduler = world().director()->getScheduler();
    // A time scale of 0 freezes running actions, so the two drawn frames differ only in the
    // figure's visibility. Scale 1 is restored afterwards.
    scheduler->setTimeScale(0.0f);
    const e2d::Rect count = GameWorld::worldBox(panel->getCountLabel());
    auto countPixels = [&]() {
        world().drawFrame();
        std::vector<GameWorld::Rgba> pixels;
        // Samples a 9 by 5 grid over the count label's box, edges included: x at eighths of its
        // width, y at quarters of its height, 45 pixels in all.
        for (int i = 0; i <= 8; ++i)
        {
            for (int j = 0; j <= 4; ++j)
                pixels.push_back(world().pixel(count.getMinX() + count.size.width * float(i) / 8.0f,
                                               count.getMinY() + count.size.height * float(j) / 4.0f));
        }
        return pixels;
    };
    const std::vector<GameWorld::Rgba> withFigure = countPixels();
    figure->setVisible(false);
    const std::vector<GameWorld::Rgba> withoutFigure = countPixels();
    figure->setVisible(true);
    scheduler->setTimeScale(1.0f);
    EXPECT_EQ(withFigure, withoutFigure) << "something is drawn over the hearts count";
}

// Eight frame sizes, portrait and landscape, each named like "1280x720".
INSTANTIATE_TEST_SUITE_P(Windows, MenuFigureTest,
                         ::testing::Values(WindowSize{320, 568}, WindowSize{480, 852}, WindowSize{640, 1136},
                                           WindowSize{768, 1024}, WindowSize{1280, 720}, WindowSize{1920, 1080},
                                           WindowSize{852, 480}, WindowSize{900, 1000}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
