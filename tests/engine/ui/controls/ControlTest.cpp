/*
 * Checks the Control base class: how targets and actions are registered per event bit, sent in
 * order, removed with null wildcards, and kept consistent while running actions change the lists
 * or release the control. It also covers enabling, selecting and highlighting, and the touch
 * geometry helpers. Target writes "name.action event" into the fixture's shared calls vector, so
 * each test asserts the exact order in which actions ran. CountingControl counts needsLayout
 * calls. The fixture holds the two targets first and second and the two handlers A and B that the
 * tests register.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/Control.h"
#include "ui/controls/Invocation.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::Control;
using e2d::extension::Invocation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using EventType = Control::EventType;

using Calls = std::vector<std::string>;

/** A target whose two actions write "<name>.<action> <event>" (and the sender) into a log. */
class Target : public Ref
{
public:
    // The log is borrowed, not owned; it must outlive the target, which holds in the fixture
    // because calls is declared before first and second.
    Target(std::string name, Calls* log) : _name(std::move(name)), _log(log) {}
    ~Target() override
    {
        // The destroy hook runs inside the destructor, so a test can unregister a target while it
        // is still being torn down.
        if (onDestroy)
            onDestroy(this);
    }

    void a(Ref* sender, EventType event) { record("a", sender, event); }
    void b(Ref* sender, EventType event) { record("b", sender, event); }

    std::function<void(Target*)> onA;
    std::function<void(Target*)> onDestroy;
    Ref* lastSender = nullptr;

private:
    void record(const char* action, Ref* sender, EventType event)
    {
        lastSender = sender;
        _log->push_back(_name + "." + action + " " + std::to_string(static_cast<int>(event)));
        // onA fires only for action a, after the call is recorded, so the call that triggers a
        // list change always shows in the log.
        if (onA && std::string(action) == "a")
            onA(this);
    }

    std::string _name;
    Calls* _log;
};

/** Counts its layouts. */
class CountingControl : public Control
{
public:
    static CountingControl* create()
    {
        auto* control = new CountingControl();
        control->init();
        control->autorelease();
        return control;
    }
    // Only counts; no layout is performed, which isolates how often the setters ask for one.
    void needsLayout() override { ++layouts; }
    int layouts = 0;
};

class ControlTest : public e2d_test::ExtensionFixture
{
protected:
    Control::Handler A = E2D_CONTROL_SELECTOR(Target::a);
    Control::Handler B = E2D_CONTROL_SELECTOR(Target::b);
    Calls calls;
    Target first{"first", &calls};
    Target second{"second", &calls};
};

TEST_F(ControlTest, ActionsRunInOrderOfRegistrationWithTheControlAndTheEvent)
{
    Control* control = Control::create();
    control->addTargetWithActionForControlEvents(&first, A, EventType::TOUCH_UP_INSIDE);
    control->addTargetWithActionForControlEvents(&second, B, EventType::TOUCH_UP_INSIDE);
    control->addTargetWithActionForControlEvents(&second, A, EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&first, A, EventType::TOUCH_UP_INSIDE);

    control->sendActionsForControlEvents(EventType::TOUCH_UP_INSIDE | EventType::TOUCH_DOWN);
    // The down list (bit 1) is sent before up-inside (bit 32), each list keeps registration order,
    // and registering first with A twice yields two calls.
    EXPECT_THAT(calls, ElementsAre("second.a 1", "first.a 32", "second.b 32", "first.a 32"));
    EXPECT_EQ(first.lastSender, control);

    calls.clear();
    control->sendActionsForControlEvents(EventType::VALUE_CHANGED); // nobody registered
    EXPECT_THAT(calls, IsEmpty());
    // Sending to an event nobody registered for runs nothing and leaves its list empty.
    EXPECT_TRUE(control->dispatchListforControlEvent(EventType::VALUE_CHANGED).empty());
}

TEST_F(ControlTest, OneRegistrationForTwoEventsMakesOneActionInEachList)
{
    Control* control = Control::create();
    // 17 is 1 | 16, TOUCH_DOWN plus DRAG_EXIT.
    control->addTargetWithActionForControlEvents(&first, A,
                                                 static_cast<EventType>(17)); // down | exit
    const Vector<Invocation*>& down = control->dispatchListforControlEvent(EventType::TOUCH_DOWN);
    const Vector<Invocation*>& exit = control->dispatchListforControlEvent(EventType::DRAG_EXIT);
    ASSERT_EQ(down.size(), 1);
    ASSERT_EQ(exit.size(), 1);
    // Each split action records only its own single event, not the combined mask it was registered
    // with.
    EXPECT_EQ(down.at(0)->getControlEvent(), EventType::TOUCH_DOWN);
    EXPECT_EQ(exit.at(0)->getControlEvent(), EventType::DRAG_EXIT);
    EXPECT_EQ(exit.at(0)->getTarget(), &first);
    EXPECT_EQ(exit.at(0)->getAction(), A);
    EXPECT_TRUE(control->dispatchListforControlEvent(EventType::DRAG_INSIDE).empty());
}

TEST_F(ControlTest, NullTargetOrActionRemovesEveryMatch)
{
    Control* control = Control::create();
    const EventType both = EventType::TOUCH_DOWN | EventType::TOUCH_UP_INSIDE;
    control->addTargetWithActionForControlEvents(&first, A, both);
    control->addTargetWithActionForControlEvents(&second, A, both);
    control->addTargetWithActionForControlEvents(&second, B, both);

    // A null target matches every target, so both A actions go and only second's B remains in both
    // lists.
    control->removeTargetWithActionForControlEvents(nullptr, A, both);
    control->sendActionsForControlEvents(both);
    EXPECT_THAT(calls, ElementsAre("second.b 1", "second.b 32"));

    calls.clear();
    control->addTargetWithActionForControlEvents(&first, A, both);
    // A null action matches every action of second, but only in the down list; second.b still runs
    // for up-inside.
    control->removeTargetWithActionForControlEvents(&second, nullptr, EventType::TOUCH_DOWN);
    control->sendActionsForControlEvents(both);
    // The re-added first.a sits after second.b in the up-inside list because additions append.
    EXPECT_THAT(calls, ElementsAre("first.a 1", "second.b 32", "first.a 32"));

    calls.clear();
    // Both null clears the up-inside list entirely, leaving only first.a on down.
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, EventType::TOUCH_UP_INSIDE);
    control->sendActionsForControlEvents(both);
    EXPECT_THAT(calls, ElementsAre("first.a 1"));

    // An action without target or member does nothing when it runs.
    Invocation::create(nullptr, A, EventType::TOUCH_DOWN)->invoke(control);
    Invocation::create(&first, nullptr, EventType::TOUCH_DOWN)->invoke(control);
    // Only the earlier "first.a 1" is in the log; neither invocation added a call.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ControlTest, EnablingSetsTheStateAndLaysOut)
{
    CountingControl* control = CountingControl::create();
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // Reset because creating the control may already have requested layouts.
    control->layouts = 0;
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    EXPECT_EQ(control->layouts, 1);
    control->setHighlighted(true);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    control->setSelected(true);
    EXPECT_TRUE(control->isSelected());
    EXPECT_TRUE(control->isHighlighted());
    // setEnabled twice, setHighlighted and setSelected each request one layout: 4 in all.
    EXPECT_EQ(control->layouts, 4);
}

TEST_F(ControlTest, ThePlainControlClaimsNoTouchAndTestsTouchesInItsParentsSpace)
{
    auto* back = e2d_test::TouchRecorder::create("back", &calls);
    back->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    back->setTouchEnabled(true);
    scene->addChild(back);
    Node* parent = Node::create();
    parent->setPosition(Vec2(100, 100));
    scene->addChild(parent, 1);
    Control* control = Control::create();
    control->setContentSize(Size(50, 40));
    // The plain control is at (10, 20) in a parent at (100, 100), so its box in world space starts
    // at (110, 120).
    control->setPosition(Vec2(10, 20)); // world (110, 120)-(160, 160)
    parent->addChild(control);

    tap(120, 130);
    // Only the layer below logs the tap, so the plain control claimed nothing even though the tap
    // falls in its box.
    EXPECT_THAT(calls, ElementsAre("back.began", "back.ended"));

    Touch inside;
    // The touch is given with y from the top, so kHeight - 130 is world y 130.
    inside.setTouchInfo(1, 120, kHeight - 130);
    Touch outside;
    // x 165 lies past the box's right edge at 160.
    outside.setTouchInfo(2, 165, kHeight - 130);
    EXPECT_TRUE(control->isTouchInside(&inside));
    EXPECT_FALSE(control->isTouchInside(&outside));
    // getTouchLocation gives the point in the control's own space: world (120, 130) minus the
    // origin (110, 120) is (10, 10).
    EXPECT_LT(control->getTouchLocation(&inside).distance(Vec2(10, 10)), 1e-4f);
    EXPECT_TRUE(control->hasVisibleParents());
    parent->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST_F(ControlTest, AControlReleasedByItsOwnActionLivesToTheEndOfTheSending)
{
    Control* control = Control::create();
    control->retain();
    // After the pool clear this release drops the control's last other reference while the sending
    // is still in progress.
    first.onA = [control](Target*) { control->release(); };
    control->addTargetWithActionForControlEvents(&first, A, EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&second, B, EventType::TOUCH_DOWN);
    // The autorelease pool's reference goes first; the action then drops the last other one.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    control->sendActionsForControlEvents(EventType::TOUCH_DOWN);
    // second.b still runs after the release, so the sending itself keeps the control alive until
    // it ends.
    EXPECT_THAT(calls, ElementsAre("first.a 1", "second.b 1"));
}

// Actions that change the lists while they are sent: the walk stays on a retained copy, removed
// actions do not run, added ones wait for the next sending, a target destroyed on the way is
// never called.
TEST_F(ControlTest, ListsChangedDuringASendingAreWalkedSafely)
{
    Control* control = Control::create();
    // doomed is made with new and released only inside first's action, which is where it is
    // destroyed.
    auto* doomed = new Target("doomed", &calls);
    doomed->onDestroy = [control, this](Target* self) {
        control->removeTargetWithActionForControlEvents(self, nullptr, EventType::TOUCH_DOWN);
    };
    Target third("third", &calls);
    first.onA = [&](Target*) {
        control->removeTargetWithActionForControlEvents(&second, nullptr, EventType::TOUCH_DOWN);
        control->addTargetWithActionForControlEvents(&third, A, EventType::TOUCH_DOWN);
        doomed->release();
        // Clearing the hook keeps the second sending from repeating the removal, addition and
        // release.
        first.onA = nullptr;
    };
    control->addTargetWithActionForControlEvents(&first, A, EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&second, A, EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(doomed, A, EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&first, B, EventType::TOUCH_DOWN);

    control->sendActionsForControlEvents(EventType::TOUCH_DOWN);
    EXPECT_THAT(calls, ElementsAre("first.a 1", "first.b 1"));
    calls.clear();
    control->sendActionsForControlEvents(EventType::TOUCH_DOWN);
    // In the second sending third.a runs last because it was appended after first.b; second and
    // doomed are gone.
    EXPECT_THAT(calls, ElementsAre("first.a 1", "first.b 1", "third.a 1"));
}

TEST_F(ControlTest, BitsBeyondTheKnownEventsAreIgnoredWithALogLine)
{
    Control* control = Control::create();
    e2d_test::LogLines log;
    // Only bit 1 of 512 | 1 registers; the unknown bit is dropped, and the same happens to 1024
    // when sending.
    control->addTargetWithActionForControlEvents(&first, A, static_cast<EventType>(512 | 1));
    control->sendActionsForControlEvents(static_cast<EventType>(1024 | 1));
    EXPECT_THAT(calls, ElementsAre("first.a 1"));
    // One log line for the unknown bit in registering and one in sending.
    EXPECT_EQ(log.countContaining("no control events"), 2);
}

} // namespace
