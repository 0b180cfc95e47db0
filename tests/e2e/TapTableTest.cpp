// The brain's tap table against the screens the generated pack builds: each point lies in the
// box of the node it stands for, and a tap there through the view does what that node does.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "ui/controls/EditBox.h"
#include "scene/Scene.h"
#include "screens/AlertLayerEx.h"
#include "screens/AlternativeLayer.h"
#include "screens/ChapterEndLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PlayBrain.h"

namespace {

using namespace e2d_test;

/** The target of a test dialog: it writes down which button called. */
class DialogProbe : public e2d::Ref
{
public:
    // Each handler ignores its sender and notes only which selector ran.
    void first(e2d::Ref*) { pressed.push_back("first"); }
    void second(e2d::Ref*) { pressed.push_back("second"); }
    std::vector<std::string> pressed;
};

class TapTableTest : public GameScreenFixture
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options o;
        o.resources = generatedPack();
        return o;
    }

    /** The point lies inside the node's box on the window; one check per point. */
    void expectInside(const TapPoint& point, const std::string& path)
    {
        // The path is a chain of tags, or of names the test has set, like "9/9/11" or "1/3/next
        // story".
        e2d::Node* node = world().findNode(path);
        ASSERT_NE(node, nullptr) << point.name << ": no node at " << path << "\n"
                                 << world().sceneGraph();
        // The node's box in window coordinates, the space the tap points use.
        const e2d::Rect box = GameWorld::worldBox(node);
        EXPECT_TRUE(box.containsPoint(e2d::Vec2(point.x, point.y)))
            << point.name << " (" << point.x << ", " << point.y << ") is not inside " << path
            << ": " << box.getMinX() << ".." << box.getMaxX() << " x " << box.getMinY() << ".."
            << box.getMaxY();
    }

    // One frame after the tap lets the handlers it set off run before the checks.
    void tapPoint(const TapPoint& point) { world().tapAt(point.x, point.y); step(); }

    void openTitleMenu()
    {
        world().runScene(TitleLayer::createScene());
        tapPoint(tapTable::kTitle);
    }
};

TEST_F(TapTableTest, TheTitleItsMenuAndTheNameEntry)
{
    // Slot 0 sits at an act boundary (act 2, conversation id -1), so continue asks a question
    // before going on.
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, 2);
    SaveDataManager::setConversationID(0, -1);

    world().runScene(TitleLayer::createScene());
    expectInside(tapTable::kTitle, "2/1");
    tapPoint(tapTable::kTitle);
    ASSERT_NE(find<TitleMenuLayer>("9"), nullptr) << "the title's tap opens the menu";

    expectInside(tapTable::kContinue, "9/9/11");
    tapPoint(tapTable::kContinue);
    auto* dialog = find<AlertLayerEx>("9/27");
    ASSERT_NE(dialog, nullptr) << "continue at an act boundary asks first";
    // Closed directly, so that the menu gets the next tap.
    dialog->close();

    expectInside(tapTable::kNewGame, "9/9/10");
    tapPoint(tapTable::kNewGame);
    auto* entry = find<NewGameLayer>("9/20");
    ASSERT_NE(entry, nullptr);

    expectInside(tapTable::kSurnameBox, "9/20/14");
    tapPoint(tapTable::kSurnameBox);
    // The typed character is added to the stored surname, which shows the tap opened the surname
    // box and not the first name's.
    world().type("林");
    world().pressKey(0);
    EXPECT_STREQ(entry->getLastNameBox()->getText(), "郁田林") << "the tap opened the surname box";
    EXPECT_STREQ(entry->getFirstNameBox()->getText(), "奈奈");

    expectInside(tapTable::kDecide, "9/20/7/9");
    tapPoint(tapTable::kDecide);
    // A new game sets act 1 and shows loading.
    EXPECT_EQ(SaveDataManager::getAct(0), 1) << "decide started a new game";
    EXPECT_NE(world().findNode("LoadingLayer"), nullptr);
}

// The dialog goes in as tag 100. Its menu is 7 and its buttons are 5 and 6, the same layout the
// brain reads. Each tap must call exactly its own handler and close the dialog.
TEST_F(TapTableTest, TheDialogsButtons)
{
    world().runScene(TitleLayer::createScene());
    DialogProbe probe;
    for (const char* button : {"first", "second"})
    {
        AlertLayerEx* two = AlertLayerEx::create("?", &probe, "main_btn_yes.png",
                                                 E2D_MENU_SELECTOR(DialogProbe::first),
                                                 "main_btn_no.png",
                                                 E2D_MENU_SELECTOR(DialogProbe::second));
        ASSERT_NE(two, nullptr);
        world().runningScene()->addChild(two, 100, 100);
        const TapPoint& point = std::string(button) == "first" ? tapTable::kDialogYes
                                                               : tapTable::kDialogNo;
        expectInside(point, std::string("100/7/") + (std::string(button) == "first" ? "5" : "6"));
        probe.pressed.clear();
        tapPoint(point);
        EXPECT_EQ(probe.pressed, std::vector<std::string>{button});
        EXPECT_EQ(world().findNode("100"), nullptr) << "the dialog closed";
    }
    AlertLayerEx* one = AlertLayerEx::create("!", &probe, "main_btn_close.png",
                                             E2D_MENU_SELECTOR(DialogProbe::first));
    world().runningScene()->addChild(one, 100, 100);
    expectInside(tapTable::kDialogClose, "100/7/5");
    probe.pressed.clear();
    tapPoint(tapTable::kDialogClose);
    EXPECT_EQ(probe.pressed, std::vector<std::string>{"first"});
}

TEST_F(TapTableTest, TheChapterEndsButtons)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, 3);
    SaveDataManager::setConversationID(0, -1);
    world().runScene(ChapterEndLayer::createScene(false));
    e2d::Node* menu = world().findNode("1/3");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    // The chapter end's items have no tag, so the test names them to give the path something to
    // match.
    e2d::Node* next = menu->getChildren().at(0);
    next->setName("next story");
    expectInside(tapTable::kNextStory, "1/3/next story");
    tapPoint(tapTable::kNextStory);
    // The next story tap opens its question as tag 10 on layer 1.
    auto* dialog = world().find<AlertLayerEx>("1/10");
    ASSERT_NE(dialog, nullptr);

    world().runScene(ChapterEndLayer::createScene(true));
    menu = world().findNode("1/3");
    ASSERT_EQ(menu->getChildrenCount(), 1u) << "after a run only the way back";
    menu->getChildren().at(0)->setName("title back");
    // A run's end asks for a review first: taken away, so that the tap reaches the button.
    if (e2d::Node* review = world().findNode("1/10"))
        review->removeFromParent();
    expectInside(tapTable::kTitleBack, "1/3/title back");
    tapPoint(tapTable::kTitleBack);
    // The title must come back within one second of game time.
    EXPECT_TRUE(world().advanceUntil(
        [this] { return dynamic_cast<TitleLayer*>(world().runningScene()) != nullptr; }, 1.0f));
}

TEST_F(TapTableTest, EveryAnswerOfQuestionsOfOneTwoAndThreeAnswers)
{
    world().runScene(TitleLayer::createScene());
    int answered = 0;
    e2d::EventListenerCustom* listener = world().director()->getEventDispatcher()->addCustomEventListener(
        AlternativeLayer::kAnswerEvent, [&answered](e2d::EventCustom* event) {
            // The answer event carries a ValueMap, and its "answer" is the number of the tapped
            // item.
            const auto* data = static_cast<const e2d::Value*>(event->getUserData());
            answered = data->asValueMap().at("answer").asInt();
        });
    // A question the list lacks gets one blank answer; act 1 asks two, act 6 three.
    const int questions[][2] = {{99, 1}, {1, 1}, {6, 1}};
    for (int n = 1; n <= 3; ++n)
    {
        for (int k = 1; k <= n; ++k)
        {
            AlternativeLayer* choice = AlternativeLayer::create(questions[n - 1][0], questions[n - 1][1]);
            ASSERT_NE(choice, nullptr);
            world().runningScene()->addChild(choice, 100, 100);
            // The menu's child count must match n before the points for n answers are tested.
            ASSERT_EQ(world().findNode("100/2")->getChildrenCount(), size_t(n));
            const TapPoint* point = tapTable::answer(k, n);
            ASSERT_NE(point, nullptr);
            expectInside(*point, "100/2/" + std::to_string(k));
            answered = 0;
            tapPoint(*point);
            EXPECT_EQ(answered, k) << point->name;
            EXPECT_EQ(world().findNode("100"), nullptr);
        }
    }
    // Points exist only for 1 ≤ k ≤ n ≤ 3.
    EXPECT_EQ(tapTable::answer(4, 3), nullptr);
    EXPECT_EQ(tapTable::answer(1, 4), nullptr);
    // The listener captures a local variable, so it has to be removed before the test returns.
    world().director()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(TapTableTest, TheMessageWindowsAdvancePointIsClearOfItsButtons)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    // The message window (1/3) appears a little after the scene starts, so the test advances until
    // it shows, for at most 5 s.
    ASSERT_TRUE(world().advanceUntil([this] { return world().findNode("1/3") != nullptr; }, 5.0f));
    auto* gameLayer = find<GameLayer>("1");
    expectInside(tapTable::kAdvance, "1/3/1");
    // The window's buttons (tag 13) must not lie under the advance point, or an advance tap would
    // press one of them.
    e2d::Node* buttons = world().findNode("1/3/13");
    ASSERT_NE(buttons, nullptr);
    for (e2d::Node* button : buttons->getChildren())
    {
        EXPECT_FALSE(GameWorld::worldBox(button).containsPoint(
            e2d::Vec2(tapTable::kAdvance.x, tapTable::kAdvance.y)))
            << button->getDescription();
    }
    const int line = gameLayer->getMessageIndex();
    // Two taps at the advance point move the message index on by exactly one.
    for (int i = 0; i < 2; ++i)
        tapPoint(tapTable::kAdvance);
    EXPECT_EQ(gameLayer->getMessageIndex(), line + 1);
}

// The canvas is 320 × 568. Names must be unique because the brain's steps are told apart by them,
// and the table holds 17 points.
TEST(TapTable, EveryPointHasANameAndLiesOnTheCanvas)
{
    std::set<std::string> names;
    for (const TapPoint* point : tapTable::all())
    {
        ASSERT_NE(point, nullptr);
        EXPECT_TRUE(names.insert(point->name).second) << point->name;
        EXPECT_GE(point->x, 0.0f);
        EXPECT_LE(point->x, 320.0f);
        EXPECT_GE(point->y, 0.0f);
        EXPECT_LE(point->y, 568.0f);
    }
    EXPECT_EQ(names.size(), 17u);
}

} // namespace
