/*
 * Tests how a menu takes touches, picks and activates items, lays them out and survives removals
 * during a press. Each test starts with a running scene holding a touch-recording layer, "back",
 * at z 0 and, inside a holder node at z 1, a menu of two logging items A and B. Items and the
 * layer write to the fixture's `calls`, so one list shows both the order of item calls and whether
 * a touch went to the menu or fell through to the layer. Touches go in through the fixture's
 * helpers in design points, and parameter tables drive the menu's state machine and its hit test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame/Director.h"
#include "renderer/Texture2D.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/MenuItemSprite.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/LogLines.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::TouchRecorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Calls = std::vector<std::string>;

/** A 100 × 50 item that writes its selected, unselected and activate calls into a log. */
class RecordingItem : public MenuItem
{
public:
    static RecordingItem* create(std::string name, Calls* log)
    {
        auto* item = new RecordingItem(std::move(name), log);
        // The callback writes "callback", so the log shows activate followed by the callback it
        // runs.
        item->initWithCallback([item](Ref*) { item->record("callback"); });
        item->setContentSize(Size(100, 50));
        item->autorelease();
        return item;
    }

    // Logs its own destruction, so tests can see when removing an item frees it.
    ~RecordingItem() override { record("destroyed"); }

    void selected() override
    {
        // Each override logs before calling the base, so the log holds the order the menu calls
        // them in.
        record("selected");
        MenuItem::selected();
    }
    void unselected() override
    {
        record("unselected");
        MenuItem::unselected();
    }
    void activate() override
    {
        record("activate");
        MenuItem::activate();
    }

    void record(const std::string& call)
    {
        if (_log != nullptr)
            _log->push_back(_name + "." + call);
    }
    // For items that outlive the test's log or whose later calls should not count.
    void detachLog() { _log = nullptr; }

private:
    RecordingItem(std::string name, Calls* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    Calls* _log;
};

// Places in design points: the menu stands at the window centre (160, 284); A is centred at
// (100, 284), B at (220, 284), each 100 × 50.
struct Place
{
    float x, y;
};
// Menu centre (160, 284) plus A's offset (−60, 0) and B's (60, 0); A spans x 50 to 150 and B 170
// to 270, both y 259 to 309.
constexpr Place kOnA{100, 284};
constexpr Place kOnB{220, 284};
// Below both items, so a touch here lands on no item.
constexpr Place kNowhere{160, 100};

class MenuTest : public e2d_test::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // When the base set-up failed, nothing is built on it.
        if (HasFatalFailure())
            return;
        scene = runEmptyScene();

        // The layer behind claims each touch it is offered, so a touch the menu does not take is
        // logged as "back".
        back = TouchRecorder::create("back", &calls);
        back->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
        back->setTouchEnabled(true);
        scene->addChild(back, 0);

        a = RecordingItem::create("A", &calls);
        b = RecordingItem::create("B", &calls);
        // Item positions are offsets from the menu's centre.
        a->setPosition(Vec2(-60, 0));
        b->setPosition(Vec2(60, 0));
        menu = Menu::create(a, b, nullptr);
        ASSERT_NE(menu, nullptr);
        // The holder lets a test hide an ancestor of the menu without hiding the menu itself.
        holder = Node::create();
        holder->addChild(menu);
        // Above the back layer, so the menu is offered touches first.
        scene->addChild(holder, 1);
    }

    using SceneFixture::cancel;
    using SceneFixture::down;
    using SceneFixture::move;
    using SceneFixture::tap;
    using SceneFixture::up;
    // The Place overloads sit beside the float ones; the using declarations above keep the float
    // versions from being hidden by them.
    void down(const Place& p, std::intptr_t id = 1) { down(p.x, p.y, id); }
    void move(const Place& p, std::intptr_t id = 1) { move(p.x, p.y, id); }
    void up(const Place& p, std::intptr_t id = 1) { up(p.x, p.y, id); }
    void cancel(const Place& p, std::intptr_t id = 1) { cancel(p.x, p.y, id); }
    void tap(const Place& p) { tap(p.x, p.y); }

    Scene* scene = nullptr;
    Node* holder = nullptr;
    TouchRecorder* back = nullptr;
    Menu* menu = nullptr;
    RecordingItem* a = nullptr;
    RecordingItem* b = nullptr;
};

TEST_F(MenuTest, CreationCentresTheMenuAndOrdersTheItems)
{
    // The menu fills the 320 × 568 view and stands at its centre.
    EXPECT_TRUE(menu->getContentSize().equals(Size(320, 568)));
    EXPECT_EQ(menu->getPosition(), Vec2(160, 284));
    EXPECT_EQ(menu->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(menu->isActivateOnTouchBegan());
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_FALSE(menu->isTouchEnabled()) << "the menu's own listener is not the layer's";
    EXPECT_EQ(a->getLocalZOrder(), 0);
    // Items take z orders 0, 1, … in the order given to create.
    EXPECT_EQ(b->getLocalZOrder(), 1);
    menu->setOpacityModifyRGB(true);
    // The menu refuses opacity-modified colour, so the flag stays false.
    EXPECT_FALSE(menu->isOpacityModifyRGB());
    menu->setTag(3);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 3>");

    // A null first argument makes an empty menu.
    Menu* empty = Menu::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);
    Vector<MenuItem*> items;
    items.pushBack(MenuItem::create());
    items.pushBack(MenuItem::create());
    items.pushBack(MenuItem::create());
    Menu* fromArray = Menu::createWithArray(items);
    ASSERT_EQ(fromArray->getChildrenCount(), 3);
    EXPECT_EQ(fromArray->getChildren().at(2)->getLocalZOrder(), 2);
    // A null inside the list ends it.
    Menu* cut = Menu::create(MenuItem::create(), static_cast<MenuItem*>(nullptr),
                             MenuItem::create(), nullptr);
    // Only the item before the null is added.
    EXPECT_EQ(cut->getChildrenCount(), 1);
}

// The state machine: each row is a set-up and a sequence of finger steps over A, B or nothing.
enum class Setup
{
    // Applied once before the steps; NONE leaves the menu as set up.
    NONE,
    ACTIVATE_ON_BEGAN,
    A_DISABLED,
    A_INVISIBLE,
    MENU_INVISIBLE,
    ANCESTOR_INVISIBLE,
    MENU_DISABLED,
};

enum class Op
{
    // SECOND_DOWN and SECOND_UP use touch id 2; EXIT removes the menu from the holder with cleanup
    // in the middle of the steps.
    DOWN,
    MOVE,
    UP,
    CANCEL,
    SECOND_DOWN,
    SECOND_UP,
    EXIT,
};

struct Step
{
    Op op;
    Place place;
};

struct MachineCase
{
    const char* name;
    Setup setup;
    std::vector<Step> steps;
    // The whole log after the last step, layer and item calls together.
    Calls expected;
};

/** Its row in test names and messages. */
void PrintTo(const MachineCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuMachineTest : public MenuTest, public ::testing::WithParamInterface<MachineCase>
{
};

TEST_P(MenuMachineTest, FingersMoveTheMenuThroughItsStates)
{
    const MachineCase& c = GetParam();
    switch (c.setup)
    {
    case Setup::NONE:
        break;
    case Setup::ACTIVATE_ON_BEGAN:
        menu->setActivateOnTouchBegan(true);
        break;
    case Setup::A_DISABLED:
        a->setEnabled(false);
        break;
    case Setup::A_INVISIBLE:
        a->setVisible(false);
        break;
    case Setup::MENU_INVISIBLE:
        menu->setVisible(false);
        break;
    case Setup::ANCESTOR_INVISIBLE:
        holder->setVisible(false);
        break;
    case Setup::MENU_DISABLED:
        menu->setEnabled(false);
        break;
    }
    // Held so that EXIT's removal does not free the menu before the state is read at the end.
    menu->retain();
    for (const Step& s : c.steps)
    {
        switch (s.op)
        {
        case Op::DOWN:
            down(s.place);
            break;
        case Op::MOVE:
            move(s.place);
            break;
        case Op::UP:
            up(s.place);
            break;
        case Op::CANCEL:
            cancel(s.place);
            break;
        case Op::SECOND_DOWN:
            down(s.place, 2);
            break;
        case Op::SECOND_UP:
            up(s.place, 2);
            break;
        case Op::EXIT:
            menu->removeFromParentAndCleanup(true);
            break;
        }
    }
    EXPECT_EQ(calls, c.expected);
    // Each row must leave the menu waiting, whether its press ended, was cancelled or was cut
    // short.
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    menu->release();
}

// Sliding from A to B moves the selection and activates B on release; with activate-on-began the
// item activates on the press and is unselected on release; a touch begun on nothing stays with
// the back layer even when it moves over A; a second finger goes to the back layer while the first
// keeps A.
INSTANTIATE_TEST_SUITE_P(
    Rows, MenuMachineTest,
    ::testing::Values(
        MachineCase{"TapOnA",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"A.selected", "A.unselected", "A.activate", "A.callback"}},
        MachineCase{"PressASlideToBRelease",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::MOVE, kOnB}, {Op::UP, kOnB}},
                    {"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate",
                     "B.callback"}},
        MachineCase{"MovesWithinAnItemChangeNothing",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::MOVE, {110, 290}}, {Op::UP, {110, 290}}},
                    {"A.selected", "A.unselected", "A.activate", "A.callback"}},
        MachineCase{"SlideOffAndReleaseOverNothing",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::MOVE, kNowhere}, {Op::UP, kNowhere}},
                    {"A.selected", "A.unselected"}},
        MachineCase{"SlideOffAndBackOn",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::MOVE, kNowhere}, {Op::MOVE, kOnA}, {Op::UP, kOnA}},
                    {"A.selected", "A.unselected", "A.selected", "A.unselected", "A.activate",
                     "A.callback"}},
        MachineCase{"CancelActivatesNothing",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::CANCEL, kOnA}},
                    {"A.selected", "A.unselected"}},
        MachineCase{"ATouchBeganOnNothingGoesBehind",
                    Setup::NONE,
                    {{Op::DOWN, kNowhere}, {Op::MOVE, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.moved", "back.ended"}},
        MachineCase{"ActivateOnBegan",
                    Setup::ACTIVATE_ON_BEGAN,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"A.selected", "A.activate", "A.callback", "A.unselected"}},
        MachineCase{"ActivateOnBeganDoesNotSelectWhileSliding",
                    Setup::ACTIVATE_ON_BEGAN,
                    {{Op::DOWN, kOnA}, {Op::MOVE, kOnB}, {Op::UP, kOnB}},
                    {"A.selected", "A.activate", "A.callback", "A.unselected", "B.unselected"}},
        MachineCase{"ASecondFingerIsIgnored",
                    Setup::NONE,
                    {{Op::DOWN, kOnA},
                     {Op::SECOND_DOWN, kOnB},
                     {Op::SECOND_UP, kOnB},
                     {Op::UP, kOnA}},
                    {"A.selected", "back.began", "back.ended", "A.unselected", "A.activate",
                     "A.callback"}},
        MachineCase{"ADisabledItemIsNotHit",
                    Setup::A_DISABLED,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.ended"}},
        MachineCase{"AnInvisibleItemIsNotHit",
                    Setup::A_INVISIBLE,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.ended"}},
        MachineCase{"AnInvisibleMenuClaimsNothing",
                    Setup::MENU_INVISIBLE,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.ended"}},
        MachineCase{"AnInvisibleAncestorHidesTheMenu",
                    Setup::ANCESTOR_INVISIBLE,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.ended"}},
        MachineCase{"ADisabledMenuPassesTouchesOn",
                    Setup::MENU_DISABLED,
                    {{Op::DOWN, kOnA}, {Op::UP, kOnA}},
                    {"back.began", "back.ended"}},
        MachineCase{"ExitDuringAPressUnselects",
                    Setup::NONE,
                    {{Op::DOWN, kOnA}, {Op::EXIT, kOnA}, {Op::MOVE, kOnB}, {Op::UP, kOnB}},
                    {"A.selected", "A.unselected"}}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return info.param.name; });

TEST_F(MenuTest, OverlappingItemsGoToTheOneDrawnOnTop)
{
    // With both at A's place, B is drawn on top as the later child and gets the tap.
    b->setPosition(a->getPosition());
    tap(kOnA);
    EXPECT_THAT(calls, ElementsAre("B.selected", "B.unselected", "B.activate", "B.callback"));

    calls.clear();
    // A is raised to z 5 and the visit re-sorts the children, so A is now on top.
    menu->reorderChild(a, 5);
    step();  // the visit sorts the children
    tap(kOnA);
    EXPECT_THAT(calls, ElementsAre("A.selected", "A.unselected", "A.activate", "A.callback"));
}

// Hit test: where a touch lands on an item standing at the menu's origin (world (160, 284)),
// 40 × 20, anchor (0.5, 0.5), after the transformation of the row.
struct HitCase
{
    // A touch position, the item's scale and rotation, whether the tap should reach the item, and
    // its position in the menu.
    const char* name;
    float scaleX, scaleY, rotation;
    Place touch;
    bool hit;
    Place position = {0, 0};  // in the menu
};

/** Its row in test names and messages. */
void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuHitTest : public MenuTest, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(MenuHitTest, TheTouchIsTestedInTheItemsOwnSpace)
{
    const HitCase& c = GetParam();
    // Only the item under test is left in the menu.
    menu->removeAllChildren();
    RecordingItem* item = RecordingItem::create("I", &calls);
    item->setContentSize(Size(40, 20));
    item->setScaleX(c.scaleX);
    item->setScaleY(c.scaleY);
    item->setRotation(c.rotation);
    item->setPosition(Vec2(c.position.x, c.position.y));
    menu->addChild(item);
    down(c.touch);
    up(c.touch);
    if (c.hit)
        EXPECT_THAT(calls, ElementsAre("I.selected", "I.unselected", "I.activate", "I.callback"));
    else
        EXPECT_THAT(calls, ElementsAre("back.began", "back.ended"));
}

// Unscaled, the 40 × 20 item spans x 140 to 180 and y 274 to 294, so the edge at 140 hits and 181
// misses. At scale 2 it spans x 120 to 200 and y 264 to 304. A quarter turn makes x 140 to 180 and
// y 244 to 324, so (175, 320) hits and (185, 284) misses. The position (−150, −280) puts the
// item's centre at world (10, 4).
INSTANTIATE_TEST_SUITE_P(
    Places, MenuHitTest,
    ::testing::Values(HitCase{"Centre", 1, 1, 0, {160, 284}, true},
                      HitCase{"LeftEdge", 1, 1, 0, {140, 284}, true},
                      HitCase{"TopRightCorner", 1, 1, 0, {180, 294}, true},
                      HitCase{"JustOutside", 1, 1, 0, {181, 284}, false},
                      // Scale 2: 80 × 40 about the centre.
                      HitCase{"ScaledEdge", 2, 2, 0, {120, 304}, true},
                      HitCase{"ScaledOutside", 2, 2, 0, {119, 284}, false},
                      // Half a turn and scale 2: the same box, turned about its centre.
                      HitCase{"ScaledTurnedEdge", 2, 2, 180, {200, 264}, true},
                      // A quarter turn: 40 tall, 80 wide becomes 40 wide, 80 tall.
                      HitCase{"ScaledQuarterTurnInside", 2, 2, 90, {175, 320}, true},
                      HitCase{"ScaledQuarterTurnOutside", 2, 2, 90, {185, 284}, false},
                      HitCase{"ZeroScaleIsNeverHit", 0, 0, 0, {160, 284}, false},
                      HitCase{"ZeroWidthIsNeverHit", 0, 1, 0, {160, 284}, false},
                      // Near the world origin a singular transform, used as its own inverse,
                      // would map every touch into the item's box.
                      HitCase{"NearTheOrigin", 1, 1, 0, {10, 4}, true, {-150, -280}},
                      HitCase{"ZeroScaleNearTheOrigin", 0, 0, 0, {10, 4}, false, {-150, -280}},
                      HitCase{"ZeroScaleNearTheOriginTouchedElsewhere", 0, 0, 0, {300, 500},
                              false, {-150, -280}}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST_F(MenuTest, VerticalAlignmentStacksScaledHeightsFromTheTop)
{
    Menu* column = Menu::create(nullptr);
    for (int i = 0; i < 3; ++i)
        column->addChild(MenuItem::create());
    for (Node* child : column->getChildren())
        child->setContentSize(Size(30, 40));
    // Three 40-high items with padding 10 make 140; the top is at 70, so centres are 70 − 20 = 50,
    // 50 − 40 − 10 = 0 and −50.
    column->alignItemsVerticallyWithPadding(10);
    const float expected[3] = {50, 0, -50};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(column->getChildren().at(i)->getPosition(), Vec2(0, expected[i])) << i;
    }

    // Scaled heights count: 20, 80 and 40 with a gap of 5 make 150.
    column->getChildren().at(0)->setScaleY(0.5f);
    column->getChildren().at(1)->setScaleY(2.0f);
    // Total 150, top at 75: centres 75 − 10 = 65, then 75 − 25 − 40 = 10, then −35 − 20 = −55.
    column->alignItemsVerticallyWithPadding(5);
    EXPECT_EQ(column->getChildren().at(0)->getPosition(), Vec2(0, 65));
    EXPECT_EQ(column->getChildren().at(1)->getPosition(), Vec2(0, 10));
    EXPECT_EQ(column->getChildren().at(2)->getPosition(), Vec2(0, -55));
}

TEST_F(MenuTest, HorizontalAlignmentLinesScaledWidthsFromTheLeft)
{
    Menu* row = Menu::create(nullptr);
    const float widths[3] = {40, 60, 20};
    for (float width : widths)
    {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(width, 10));
        row->addChild(item);
    }
    // Widths 40, 60, 20 with padding 10 make 140; the left edge is at −70, so centres are −50, −70
    // + 50 + 30 = 10 and 50 + 10 = 60.
    row->alignItemsHorizontallyWithPadding(10);
    EXPECT_EQ(row->getChildren().at(0)->getPosition(), Vec2(-50, 0));
    EXPECT_EQ(row->getChildren().at(1)->getPosition(), Vec2(10, 0));
    EXPECT_EQ(row->getChildren().at(2)->getPosition(), Vec2(60, 0));

    row->getChildren().at(1)->setScaleX(0.5f);
    row->alignItemsHorizontallyWithPadding(0);
    // 40 + 30 + 20 = 90.
    EXPECT_EQ(row->getChildren().at(0)->getPosition(), Vec2(-25, 0));
    EXPECT_EQ(row->getChildren().at(1)->getPosition(), Vec2(10, 0));
    EXPECT_EQ(row->getChildren().at(2)->getPosition(), Vec2(35, 0));
}

TEST_F(MenuTest, AligningAnEmptyMenuDoesNothingWithALogLine)
{
    Menu* empty = Menu::create(nullptr);
    e2d_test::LogLines log;
    empty->alignItemsVerticallyWithPadding(10);
    empty->alignItemsHorizontallyWithPadding(10);
    // Each of the two alignments logs once and adds nothing.
    EXPECT_EQ(log.countContaining("nothing to align"), 2) << log.joined();
    EXPECT_EQ(empty->getChildrenCount(), 0);
}

/** The game's image button: overrides the three calls and calls the engine's versions, writing
 *  down what the engine's version left visible. */
class GameButton : public MenuItemSprite
{
public:
    static GameButton* create(Node* normal, Node* selected, Calls* log)
    {
        auto* button = new GameButton(log);
        // No disabled image, so a disabled button has only its normal and pressed images.
        button->initWithNormalSprite(normal, selected, nullptr,
                                     [log](Ref*) { log->push_back("callback"); });
        button->autorelease();
        return button;
    }

    void selected() override
    {
        // The base call comes first, so the log records what the engine's version left visible.
        MenuItemSprite::selected();
        _log->push_back(std::string("selected, pressed image ")
                        + (_selectedImage->isVisible() ? "shown" : "hidden"));
    }
    void unselected() override
    {
        MenuItemSprite::unselected();
        _log->push_back(std::string("unselected, pressed image ")
                        + (_selectedImage->isVisible() ? "shown" : "hidden"));
    }
    void activate() override
    {
        // Checks enabled itself before logging, so a disabled button logs no activate.
        if (!_enabled)
            return;
        _log->push_back("activate");
        MenuItemSprite::activate();
    }

private:
    explicit GameButton(Calls* log) : _log(log) {}
    Calls* _log;
};

TEST_F(MenuTest, AnOverridingButtonSeesTheCallsInTheOrderTheGameRelisOn)
{
    Node* normal = Node::create();
    normal->setContentSize(Size(80, 40));
    GameButton* button = GameButton::create(normal, Node::create(), &calls);
    menu->addChild(button);
    // The menu's centre plus (0, −150) puts the button at world (160, 134).
    button->setPosition(Vec2(0, -150));
    const Place onButton{160, 134};
    down(onButton);
    up(onButton);
    EXPECT_THAT(calls, ElementsAre("selected, pressed image shown",
                                   "unselected, pressed image hidden", "activate", "callback"));

    calls.clear();
    button->setEnabled(false);
    down(onButton);
    up(onButton);
    // A disabled button is not hit, so the touch falls through to the back layer.
    EXPECT_THAT(calls, ElementsAre("back.began", "back.ended"));
}

TEST_F(MenuTest, AnImageButtonShowsItsPressedPictureUnderTheFinger)
{
    Texture2D* red = rawTexture("red", 8, 8, {}, true, e2d_test::kRed);
    Texture2D* green = rawTexture("green", 8, 8, {}, true, e2d_test::kGreen);
    Sprite* normal = Sprite::createWithTexture(red, Rect(0, 0, 8, 8));
    Sprite* pressed = Sprite::createWithTexture(green, Rect(0, 0, 8, 8));
    // Scale 10 makes each 8 × 8 texture 80 × 80, matching the content size set below.
    normal->setScale(10.0f);
    pressed->setScale(10.0f);
    MenuItemSprite* button = MenuItemSprite::create(normal, pressed, nullptr);
    button->setContentSize(Size(80, 80));
    button->setPosition(Vec2(0, -150));
    menu->addChild(button);
    const Place onButton{160, 134};

    // Each step draws a frame before its pixel is read; tolerance 0 needs the exact colour.
    step();
    EXPECT_TRUE(pixelNear(160, 134, e2d_test::kRed, 0));
    down(onButton);
    step();
    EXPECT_TRUE(pixelNear(160, 134, e2d_test::kGreen, 0));
    up(onButton);
    step();
    EXPECT_TRUE(pixelNear(160, 134, e2d_test::kRed, 0));
}

TEST_F(MenuTest, RemovingThePressedItemClearsTheSelection)
{
    // Kept alive past its removal so the rest of the test can still use it.
    a->retain();
    down(kOnA);
    menu->removeChild(a, true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    up(kOnA);
    EXPECT_THAT(calls, ElementsAre("A.selected")) << "the end activates nothing";
    // Detached before the last release so its destruction does not add to the checked log.
    a->detachLog();
    a->release();
}

TEST_F(MenuTest, RemovingAllItemsDuringAPressLeavesNothingBehind)
{
    // Only the menu holds the items: removing them frees them.
    step();
    down(kOnA);
    menu->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // Removing with cleanup frees both items at once while A is still pressed.
    EXPECT_THAT(calls, ElementsAre("A.selected", "A.destroyed", "B.destroyed"));
    move(kOnB);
    up(kOnB);
    menu->removeFromParent();
    // The later move, release and menu removal reach no freed item and log nothing.
    EXPECT_THAT(calls, ElementsAre("A.selected", "A.destroyed", "B.destroyed"));
}

TEST_F(MenuTest, RemovingAllItemsThenLeavingDuringAPressTouchesNoFreedItem)
{
    step();
    down(kOnA);
    menu->removeAllChildren();
    menu->removeFromParent();
    // Releasing the finger after the menu left the scene logs nothing and reaches no freed item.
    up(kOnA);
    EXPECT_THAT(calls, ElementsAre("A.selected", "A.destroyed", "B.destroyed"));
}

TEST_F(MenuTest, ACallbackThatRemovesItsOwnItemStillReadsItsCaptures)
{
    step();
    std::string captured = "still here";
    // The callback removes its own item, then reads the string copied into the lambda.
    MenuItem* self = MenuItem::create([this, captured](Ref* sender) {
        menu->removeChild(static_cast<Node*>(sender), true);
        calls.push_back(captured);
    });
    self->setContentSize(Size(40, 40));
    self->setPosition(Vec2(0, -150));
    menu->addChild(self);
    step();  // only the menu holds the item now
    const Place onSelf{160, 134};
    down(onSelf);
    up(onSelf);
    EXPECT_THAT(calls, ElementsAre("still here"));
    // The removed item is gone; A and B remain.
    EXPECT_EQ(menu->getChildrenCount(), 2);
}

TEST_F(MenuTest, ACallbackThatRemovesTheWholeScreenEndsCleanly)
{
    step();
    // A and B live on with the scene, so their later destruction writes nothing into calls.
    a->detachLog();
    b->detachLog();
    Layer* screen = Layer::create();
    // The callback removes the screen that holds its own menu, and so the item itself.
    MenuItem* close = MenuItem::create([screen, this](Ref*) {
        screen->removeFromParentAndCleanup(true);
        calls.push_back("closed");
    });
    close->setContentSize(Size(40, 40));
    Menu* own = Menu::create(close, nullptr);
    screen->addChild(own);
    scene->addChild(screen, 5);
    step();  // the pool lets go: only the scene holds the screen

    // The close item sits at its menu's centre, the view centre, between A (up to x 150) and B
    // (from x 170); its screen at z 5 is above them.
    tap({160, 284});
    EXPECT_THAT(calls, ElementsAre("closed"));
    // Only the back layer and the holder are left in the scene.
    EXPECT_EQ(scene->getChildrenCount(), 2);
    // The next tap goes to what is left.
    calls.clear();
    // A later tap on empty space reaches the back layer.
    tap(kNowhere);
    EXPECT_THAT(calls, ElementsAre("back.began", "back.ended"));
}

} // namespace
