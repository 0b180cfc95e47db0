// The screen-test harness on the game's own screens: taps reach the topmost claimer through the
// view, and a tap that cannot be made says why with the scene graph.
#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "screens/TitleLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;

// Every test here runs on this fixture. The screens a tap can open are doubled and counted by
// name, so a test can check whether the tap got through.
class HarnessTest : public GameScreenFixture
{
protected:
    ScreenDoubles doubles;
};

TEST_F(HarnessTest, ATapReachesTheTopmostClaimerOnly)
{
    world().runScene(TitleLayer::createScene());
    // The path "2/1" walks from the running scene to the child tagged 2, then to that child's
    // child tagged 1. This first tap opens the doubled title menu once.
    tap("2/1");
    EXPECT_EQ(doubles.count("title menu"), 1);
    // The start button is still there and shown, but the menu over it claims the touch.
    tap("2/1");
    EXPECT_EQ(doubles.count("title menu"), 1);
    // The doubled menu is a node of the scene, found by its name like any other node.
    EXPECT_NE(find<DoubleScreen>("title menu"), nullptr);
}

TEST_F(HarnessTest, AMissingHiddenOrOffWindowNodeCannotBeTapped)
{
    world().runScene(TitleLayer::createScene());
    std::string failure;
    // No child is tagged 99 under "2". The tap fails, and the failure text quotes the path and
    // also dumps the scene graph, with the title layer's own entry in it.
    EXPECT_FALSE(world().tap("2/99", &failure));
    EXPECT_NE(failure.find("no node at \"2/99\""), std::string::npos) << failure;
    EXPECT_NE(failure.find("<TitleLayer | Tag"), std::string::npos) << "the scene graph";

    // Hiding the parent is enough: a tap on a child of a hidden node is refused as hidden.
    find<e2d::Node>("2")->setVisible(false);
    EXPECT_FALSE(world().tap("2/1", &failure));
    EXPECT_NE(failure.find("is hidden"), std::string::npos) << failure;

    find<e2d::Node>("2")->setVisible(true);
    // The parent is shown again but moved 2000 points left. Its child then lies outside the
    // window, so the refusal changes to "off the window".
    find<e2d::Node>("2")->setPosition(-2000, 0);
    EXPECT_FALSE(world().tap("2/1", &failure));
    EXPECT_NE(failure.find("off the window"), std::string::npos) << failure;
    // None of the three refused taps reached the button, so the menu never opened.
    EXPECT_EQ(doubles.count("title menu"), 0);
}

TEST_F(HarnessTest, NodesAreFoundByTagsNamesAndClasses)
{
    world().runScene(TitleLayer::createScene());
    // A path step can be a number (tag 11) or a word. Both steps here resolve to the same node.
    EXPECT_EQ(world().findNode("11"), world().findNode("BackMarginLayer"));
    EXPECT_NE(world().findNode("BackMarginLayer"), nullptr);
    EXPECT_EQ(world().findNode("2/1")->getTag(), 1);
    // An empty path stops at the running scene itself.
    EXPECT_EQ(world().findNode(""), world().runningScene());
}

TEST_F(HarnessTest, AStoryPlaysLineByLineThroughTheGameScene)
{
    // The fixture acts and a new game in slot 0 must exist before the game scene is made from slot
    // 0.
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    auto* gameLayer = find<GameLayer>("1");
    ASSERT_NE(gameLayer, nullptr);
    EXPECT_EQ(gameLayer->getConversationId(), 10);
    // If the message window is absent, the scene graph is printed to show what is there instead.
    ASSERT_NE(find<e2d::Node>("1/3"), nullptr) << world().sceneGraph();
    playLine();
    EXPECT_EQ(gameLayer->getMessageIndex(), 1);
    playLine();
    playLine();
    // After three lines conversation 10 is done and the id falls back to 0. The next conversation,
    // 20, starts only once 1.3 s have passed.
    EXPECT_EQ(gameLayer->getConversationId(), 0) << "conversation 10 ended";
    advance(1.3f);
    EXPECT_EQ(gameLayer->getConversationId(), 20);
}

} // namespace
