/*
 * Exercises ActionManager directly, with a manager of the test's own that it updates by hand. The
 * tests cover step order across nodes and actions, when stop is called, how removals and additions
 * made inside a step take effect, pausing, tags, an action listed twice, null arguments and
 * reference counts. TestInterval and TestInstant share a Recording that writes each update, stop
 * and destruction into a Probe. It also runs a one-shot Hook at the first update, so a test can
 * change the manager in the middle of a step. frame() clears the lines, updates once by 0.25 s and
 * returns what was written, so each expectation is the list for one frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scene/actions/Action.h"
#include "scene/actions/ActionManager.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Log.h"
#include "scene/Node.h"

using namespace e2d;

namespace {

/** What the test actions and nodes did, in order: "a" for an update of action a, "a stop",
 *  "a ~" when a is destroyed, "n ~" when node n is destroyed. */
struct Probe
{
    std::vector<std::string> lines;
    // Every t passed to update, in order, under the action's name.
    std::map<std::string, std::vector<float>> progress;
};

/** Runs once, at the action's first update, inside the manager's step. */
using Hook = std::function<void(Action* self)>;

/** A node that notes its destruction. */
class TrackedNode : public Node
{
public:
    TrackedNode(std::string name, Probe* probe) : _name(std::move(name)), _probe(probe) {}
    // The "n ~" line shows the exact point at which the manager or a parent dropped the last
    // reference.
    ~TrackedNode() override { _probe->lines.push_back(_name + " ~"); }

private:
    std::string _name;
    Probe* _probe;
};

/** Shared recording for both kinds of test action. */
class Recording
{
public:
    Recording(std::string name, Probe* probe, Hook hook)
        : name(std::move(name)), probe(probe), hook(std::move(hook))
    {
    }

    void recordUpdate(Action* self, float t)
    {
        // The "without target" form would show an update reaching an action whose target was
        // already cleared.
        probe->lines.push_back(self->getTarget() ? name : name + " without target");
        probe->progress[name].push_back(t);
        if (hook)
        {
            // The hook is moved into a local and cleared before the call, so it runs once and its
            // callable stays alive for the whole call, even when the hook removes its own action.
            Hook once = std::move(hook);
            hook = nullptr;
            once(self);
        }
    }

    void recordStop(Action* self)
    {
        // Unlike the hook, onStop is kept and runs on every stop.
        probe->lines.push_back(self->getTarget() ? name + " stop" : name + " stop without target");
        if (onStop)
            onStop(self);
    }

    std::string name;
    Probe* probe;
    Hook hook;
    std::function<void(Action*)> onStop;
};

class TestInterval : public ActionInterval
{
public:
    static TestInterval* create(const std::string& name, float d, Probe* probe, Hook hook = {})
    {
        auto* ret = new TestInterval(name, probe, std::move(hook));
        // Ensures a duration is set, so zero and other durations reach update with their progress;
        // a TestInstant has no such step.
        ret->initWithDuration(d);
        ret->autorelease();
        return ret;
    }
    ~TestInterval() override { rec.probe->lines.push_back(rec.name + " ~"); }

    // The copy has neither the hook nor onStop.
    TestInterval* clone() const override { return create(rec.name, _duration, rec.probe); }
    TestInterval* reverse() const override { return nullptr; }
    void update(float t) override { rec.recordUpdate(this, t); }
    void stop() override
    {
        // Recorded before the base stop, so the line still sees the target.
        rec.recordStop(this);
        ActionInterval::stop();
    }

    Recording rec;

private:
    TestInterval(const std::string& name, Probe* probe, Hook hook) : rec(name, probe, std::move(hook)) {}
};

class TestInstant : public ActionInstant
{
public:
    static TestInstant* create(const std::string& name, Probe* probe, Hook hook = {})
    {
        auto* ret = new TestInstant(name, probe, std::move(hook));
        ret->autorelease();
        return ret;
    }
    ~TestInstant() override { rec.probe->lines.push_back(rec.name + " ~"); }

    TestInstant* clone() const override { return create(rec.name, rec.probe); }
    TestInstant* reverse() const override { return nullptr; }
    void update(float t) override { rec.recordUpdate(this, t); }
    void stop() override
    {
        rec.recordStop(this);
        ActionInstant::stop();
    }

    Recording rec;

private:
    TestInstant(const std::string& name, Probe* probe, Hook hook) : rec(name, probe, std::move(hook)) {}
};

using Lines = std::vector<std::string>;

/** A manager of its own, driven by hand; the test nodes make their action calls through it. */
class ActionManagerTest : public ::testing::Test
{
protected:
    // The test holds the manager's only reference from new; TearDown checks that nothing else
    // still holds it.
    void SetUp() override { manager = new ActionManager(); }

    void TearDown() override
    {
        // Removing every action first lets go of the references the manager holds on nodes with
        // actions, so each node's release below destroys it.
        manager->removeAllActions();
        for (Node* n : nodes)
            n->release();
        nodes.clear();
        // Destroys the autoreleased actions, which must leave the manager with only the test's
        // reference.
        drainPool();
        EXPECT_EQ(manager->getReferenceCount(), 1u);
        manager->release();
    }

    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    /** A node owned by the test (one reference) that uses this test's manager. */
    TrackedNode* node(const std::string& name)
    {
        // The reference from new is kept in nodes and released in TearDown; the manager adds one
        // more only while the node has actions.
        auto* n = new TrackedNode(name, &probe);
        n->setActionManager(manager);
        nodes.push_back(n);
        return n;
    }

    /** Long enough never to finish in these tests. */
    TestInterval* endless(const std::string& name, Hook hook = {})
    {
        return TestInterval::create(name, 100.0f, &probe, std::move(hook));
    }

    /** The lines written during one manager update. */
    Lines frame(float dt = 0.25f)
    {
        // Only the lines of this one update are returned; progress keeps growing across frames.
        probe.lines.clear();
        manager->update(dt);
        return probe.lines;
    }

    ActionManager* manager = nullptr;
    Probe probe;
    std::vector<Node*> nodes;
};

TEST_F(ActionManagerTest, ActionsRunToTheirEndThenStopAndLeave)
{
    const struct
    {
        const char* name;
        std::function<Action*(Probe*)> make;
        // A one-second action steps five times, 0 to 1; a zero-duration one steps at 0 and then at
        // 1; an instant one steps once at 1.
        std::vector<float> progress;  // one step per frame of 0.25 s; removed in the last
    } cases[] = {
        {"one second", [](Probe* p) { return TestInterval::create("x", 1.0f, p); },
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"zero duration", [](Probe* p) { return TestInterval::create("x", 0.0f, p); },
         {0.0f, 1.0f}},
        {"instant", [](Probe* p) { return TestInstant::create("x", p); }, {1.0f}},
    };
    TrackedNode* n = node("n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        probe.progress.clear();
        Action* x = c.make(&probe);
        // Retained so the action can be examined after the manager lets go of it.
        x->retain();
        Recording& rec = dynamic_cast<TestInterval*>(x) ? dynamic_cast<TestInterval*>(x)->rec
                                                        : dynamic_cast<TestInstant*>(x)->rec;
        // The stop of a finished action comes while it is still listed and targeted.
        int64_t listedAtStop = -1;
        rec.onStop = [&](Action*) { listedAtStop = manager->getNumberOfRunningActionsInTarget(n); };

        manager->addAction(x, n, false);
        EXPECT_EQ(x->getTarget(), n);
        // The node's own reference plus the one the manager took when the node got its first
        // action.
        EXPECT_EQ(n->getReferenceCount(), 2u);  // the manager keeps a node with actions alive

        for (size_t i = 0; i < c.progress.size(); ++i)
        {
            SCOPED_TRACE(i);
            bool last = i + 1 == c.progress.size();
            // The final update and the stop come in the same frame, one after the other.
            EXPECT_EQ(frame(), last ? (Lines{"x", "x stop"}) : (Lines{"x"}));
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), last ? 0 : 1);
        }
        EXPECT_EQ(probe.progress["x"], c.progress);
        EXPECT_EQ(listedAtStop, 1);
        // Stopping cleared the target but not the original target.
        EXPECT_EQ(x->getTarget(), nullptr);
        EXPECT_EQ(x->getOriginalTarget(), n);
        EXPECT_EQ(n->getReferenceCount(), 1u);
        // Once removed, the action is not stepped again.
        EXPECT_EQ(frame(), Lines{});
        drainPool();
        // After the pool drains, only the test's retain remains.
        EXPECT_EQ(x->getReferenceCount(), 1u);
        x->release();
    }
}

TEST_F(ActionManagerTest, RemovalNeverStopsTheAction)
{
    const struct
    {
        const char* name;
        std::function<void(ActionManager*, Action*, Node*)> remove;
    } cases[] = {
        {"removeAction", [](ActionManager* m, Action* a, Node*) { m->removeAction(a); }},
        {"removeActionByTag", [](ActionManager* m, Action*, Node* n) { m->removeActionByTag(3, n); }},
        {"removeAllActionsFromTarget",
         [](ActionManager* m, Action*, Node* n) { m->removeAllActionsFromTarget(n); }},
    };
    TrackedNode* n = node("n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestInterval* a = endless("a");
        a->setTag(3);
        manager->addAction(a, n, false);
        frame();
        // The pool is drained after a first step, so the manager holds the action's last reference
        // and a removal destroys it at once.
        drainPool();

        probe.lines.clear();
        c.remove(manager, a, n);
        // The only line is the destruction: none of the three removals calls stop.
        EXPECT_EQ(probe.lines, Lines{"a ~"});
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
        // Removing the node's last action drops the node's entry and the reference that came with
        // it.
        EXPECT_EQ(n->getReferenceCount(), 1u);
    }
}

TEST_F(ActionManagerTest, StepRemovingItsOwnNodeWithCleanup)
{
    TrackedNode* parent = node("parent");
    auto* child = new TrackedNode("child", &probe);
    child->setActionManager(manager);
    parent->addChild(child);
    // After this, the parent holds the only reference, so removing the child from its parent would
    // destroy it if nothing else held it.
    child->release();  // the parent's reference only
    TrackedNode* other = node("other");

    TestInterval* a = endless("a", [&](Action* self) {
        // Removing with cleanup clears the child's actions while a is being stepped: b, not yet
        // stepped, is destroyed at once, while a lives on until the step returns.
        child->removeFromParentAndCleanup(true);
        // Still alive: the manager holds it until the step returns.
        probe.lines.push_back("a after removal, tag " + std::to_string(self->getTag()));
    });
    manager->addAction(a, child, false);
    manager->addAction(endless("b"), child, false);
    manager->addAction(endless("c"), other, false);
    drainPool();

    // a and the child are destroyed once a's step returns, and the other node's c is still stepped
    // in the same frame.
    EXPECT_EQ(frame(), (Lines{"a", "b ~", "a after removal, tag -1", "a ~", "child ~", "c"}));
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(frame(), Lines{"c"});
}

TEST_F(ActionManagerTest, RemovalsDuringAStep)
{
    struct Case
    {
        const char* name;
        std::function<void(ActionManager*, Node* n1, Node* n2, Action* a, Action* c)> inB;
        Lines first;
        Lines second;
    };
    // a, b and c are on n1 and d is on n2; b's hook removes something during the first frame. An
    // action removed before its turn is not stepped in that frame, and an emptied node leaves at
    // once.
    const Case cases[] = {
        {"b removes a, below it", [](ActionManager* m, Node*, Node*, Action* a, Action*) { m->removeAction(a); },
         {"a", "b", "a ~", "c", "d"}, {"b", "c", "d"}},
        {"b removes itself",
         [](ActionManager* m, Node* n1, Node*, Action*, Action*) { m->removeActionByTag(2, n1); },
         {"a", "b", "b ~", "c", "d"}, {"a", "c", "d"}},
        {"b removes c, above it", [](ActionManager* m, Node*, Node*, Action*, Action* c) { m->removeAction(c); },
         {"a", "b", "c ~", "d"}, {"a", "b", "d"}},
        {"b removes all of its node",
         [](ActionManager* m, Node* n1, Node*, Action*, Action*) { m->removeAllActionsFromTarget(n1); },
         {"a", "b", "c ~", "a ~", "b ~", "d"}, {"d"}},
        {"b removes the next node's actions",
         [](ActionManager* m, Node*, Node* n2, Action*, Action*) { m->removeAllActionsFromTarget(n2); },
         {"a", "b", "d ~", "c"}, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset for each case. The nodes build up in nodes until TearDown, and removeAllActions at
        // the end of each case frees the entries.
        probe = Probe();
        TrackedNode* n1 = node("n1");
        TrackedNode* n2 = node("n2");
        TestInterval* a = endless("a");
        TestInterval* cc = endless("c");
        TestInterval* b = endless("b", [&](Action*) { c.inB(manager, n1, n2, a, cc); });
        b->setTag(2);
        manager->addAction(a, n1, false);
        manager->addAction(b, n1, false);
        manager->addAction(cc, n1, false);
        manager->addAction(endless("d"), n2, false);
        drainPool();

        EXPECT_EQ(frame(), c.first);
        EXPECT_EQ(frame(), c.second);
        // An emptied node's entry is gone, and its reference with it.
        EXPECT_EQ(n1->getReferenceCount(), c.second.size() > 1 ? 2u : 1u);
        manager->removeAllActions();
    }
}

TEST_F(ActionManagerTest, EmptiedNodeThatGetsANewActionKeepsItsEntry)
{
    TrackedNode* n = node("n");
    manager->addAction(endless("a", [&](Action*) {
                           manager->removeAllActionsFromTarget(n);
                           // The new action goes onto the node whose actions were just removed,
                           // which keeps the node's entry.
                           manager->addAction(endless("e"), n, false);
                       }),
                       n, false);
    drainPool();

    // e sits below the index of the step that added it: its first step is in the next frame.
    EXPECT_EQ(frame(), (Lines{"a", "a ~"}));
    // The entry and its reference survive the removal because e was added back.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 1);
    EXPECT_EQ(n->getReferenceCount(), 2u);
    EXPECT_EQ(frame(), Lines{"e"});
    // e's first step comes in the next frame and starts at progress 0.
    EXPECT_EQ(probe.progress["e"], std::vector<float>{0.0f});
}

TEST_F(ActionManagerTest, AddsDuringAStep)
{
    struct Case
    {
        const char* name;
        const char* adder;  // "a" on n1 or "b" on n2
        int target;         // 1, 2 or 3 (n3 has no actions yet)
        Lines first;
        Lines second;
    };
    // An addition to the node being stepped, to a later node, or to a node with no entry runs in
    // the same frame. An addition to a node already stepped first runs in the next frame, in that
    // node's order.
    const Case cases[] = {
        {"to the node being stepped", "a", 1, {"a", "new", "b"}, {"a", "new", "b"}},
        {"to a later node", "a", 2, {"a", "b", "new"}, {"a", "b", "new"}},
        {"to a node without actions", "a", 3, {"a", "b", "new"}, {"a", "b", "new"}},
        {"to a node already stepped", "b", 1, {"a", "b"}, {"a", "new", "b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        probe = Probe();
        // n[0] is unused, so target numbers match the indices.
        Node* n[] = {nullptr, node("n1"), node("n2"), node("n3")};
        Hook add = [&](Action*) { manager->addAction(endless("new"), n[c.target], false); };
        manager->addAction(endless("a", std::string(c.adder) == "a" ? add : Hook()), n[1], false);
        manager->addAction(endless("b", std::string(c.adder) == "b" ? add : Hook()), n[2], false);

        EXPECT_EQ(frame(), c.first);
        EXPECT_EQ(frame(), c.second);
        // Every "new" action starts from progress 0, whatever frame it first steps in.
        EXPECT_EQ(probe.progress["new"].front(), 0.0f);
        manager->removeAllActions();
        drainPool();
    }
}

TEST_F(ActionManagerTest, PauseFromAStepTakesEffectNextFrame)
{
    TrackedNode* n1 = node("n1");
    TrackedNode* n2 = node("n2");
    // This lasts one second, not forever, so that its progress can be checked across the pause.
    manager->addAction(TestInterval::create("a", 1.0f, &probe, [&](Action*) { manager->pauseTarget(n1); }),
                       n1, false);
    manager->addAction(endless("b"), n1, false);
    manager->addAction(endless("c"), n2, false);

    // b is on the node just paused and is still stepped in this frame.
    EXPECT_EQ(frame(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(frame(), Lines{"c"});
    EXPECT_EQ(frame(), Lines{"c"});
    manager->resumeTarget(n1);
    EXPECT_EQ(frame(), (Lines{"a", "b", "c"}));
    // Paused frames do not count towards the action's time.
    EXPECT_EQ(probe.progress["a"], (std::vector<float>{0.0f, 0.25f}));
}

TEST_F(ActionManagerTest, PausedFlagOnlyDecidesANewEntry)
{
    TrackedNode* n1 = node("n1");
    TrackedNode* n2 = node("n2");

    // Added paused: the action is counted on n1 but not stepped.
    manager->addAction(endless("a"), n1, true);
    EXPECT_EQ(frame(), Lines{});
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 1);
    manager->resumeTarget(n1);
    EXPECT_EQ(frame(), Lines{"a"});

    // The flag is ignored for a node that already has an entry; the same holds for c on the paused
    // entry below.
    manager->addAction(endless("b"), n1, true);  // the running entry stays running
    EXPECT_EQ(frame(), (Lines{"a", "b"}));

    manager->pauseTarget(n1);
    manager->addAction(endless("c"), n1, false);  // the paused entry stays paused
    EXPECT_EQ(frame(), Lines{});

    // Pausing a node without actions leaves nothing behind.
    manager->pauseTarget(n2);
    // Pausing n2, which has no actions, made no entry and took no reference, so a later unpaused
    // add runs.
    EXPECT_EQ(n2->getReferenceCount(), 1u);
    manager->addAction(endless("d"), n2, false);
    EXPECT_EQ(frame(), Lines{"d"});
    manager->resumeTarget(n1);
    // All of n1's actions run in the order they were added, followed by n2's.
    EXPECT_EQ(frame(), (Lines{"a", "b", "c", "d"}));
}

TEST_F(ActionManagerTest, TagRules)
{
    TrackedNode* n1 = node("n1");
    TrackedNode* n2 = node("n2");
    TestInterval* first = endless("first");
    TestInterval* second = endless("second");
    TestInterval* other = endless("other");
    first->setTag(7);
    second->setTag(7);
    other->setTag(3);
    manager->addAction(other, n1, false);
    manager->addAction(first, n1, false);
    manager->addAction(second, n1, false);

    // Of two actions with the same tag, the lookup finds the one added first; an unknown tag or a
    // node without the tag gives null.
    EXPECT_EQ(manager->getActionByTag(7, n1), first);
    EXPECT_EQ(manager->getActionByTag(9, n1), nullptr);
    EXPECT_EQ(manager->getActionByTag(7, n2), nullptr);
    manager->removeActionByTag(9, n1);
    manager->removeActionByTag(7, n2);
    // Removing by an unknown tag, or from a node without that tag, changes nothing.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 3);

    manager->removeActionByTag(7, n1);  // only the first of the two
    EXPECT_EQ(manager->getActionByTag(7, n1), second);
    // Only the first action with tag 7 was removed, and nothing was stopped, so this frame steps
    // just the two that remain.
    EXPECT_EQ(frame(), (Lines{"other", "second"}));
    probe.lines.clear();

    // The lookup ignores where an action was started; the removal by tag does not.
    TestInterval* shared = endless("shared");
    shared->setTag(4);
    manager->addAction(shared, n1, false);
    manager->addAction(shared, n2, false);
    // Added to two nodes, the action's original target is the one it was added to last.
    ASSERT_EQ(shared->getOriginalTarget(), n2);
    EXPECT_EQ(manager->getActionByTag(4, n1), shared);
    manager->removeActionByTag(4, n1);
    // n1 still holds other, second and shared: the removal by tag on n1 skipped shared, whose
    // original target is n2.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 3);
    manager->removeActionByTag(4, n2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n2), 0);
    EXPECT_EQ(probe.lines, Lines{});  // nothing stopped
}

TEST_F(ActionManagerTest, SameActionTwice)
{
    // Listed twice, it steps twice per frame; once done it is stopped once, and the second
    // listing leaves without being stepped on no node.
    TrackedNode* n1 = node("n1");
    TrackedNode* n2 = node("n2");
    {
        SCOPED_TRACE("one node");
        TestInterval* a = TestInterval::create("a", 1.0f, &probe);
        manager->addAction(a, n1, false);
        // Listed twice on the same node, the action takes two steps per frame.
        manager->addAction(a, n1, false);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 2);
        EXPECT_EQ(frame(), (Lines{"a", "a"}));
        EXPECT_EQ(frame(), (Lines{"a", "a"}));
        EXPECT_EQ(frame(), (Lines{"a", "a stop"}));
        // Two steps of 0.25 per frame reach 1.0 at the fifth step, in the third frame; that step
        // stops it, and the remaining listing leaves without a step.
        EXPECT_EQ(probe.progress["a"], (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 0);
        EXPECT_EQ(n1->getReferenceCount(), 1u);
        // The manager dropped both listings and the node's entry.
        EXPECT_EQ(a->getReferenceCount(), 1u);  // the pool's
    }
    {
        SCOPED_TRACE("two nodes");
        probe = Probe();
        TestInterval* b = TestInterval::create("b", 1.0f, &probe);
        manager->addAction(b, n1, false);
        manager->addAction(b, n2, false);
        EXPECT_EQ(frame(), (Lines{"b", "b"}));
        EXPECT_EQ(frame(), (Lines{"b", "b"}));
        // The stop removes the listing on n2, the original target; the listing on n1 stays until
        // the next frame.
        EXPECT_EQ(frame(), (Lines{"b", "b stop"}));  // removed from its original target, n2
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n2), 0);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 1);
        // In this frame, the listing on n1 leaves without being stepped or stopped.
        EXPECT_EQ(frame(), Lines{});
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 0);
        EXPECT_EQ(n1->getReferenceCount(), 1u);
        EXPECT_EQ(n2->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 1u);
    }
}

TEST_F(ActionManagerTest, NullActionOrTargetIsRefusedWithALogLine)
{
    std::vector<std::string> logged;
    setLogLineObserver([&](const char* line) { logged.push_back(line); });
    TrackedNode* n = node("n");
    TestInterval* a = endless("a");

    // Both refusals log a line naming addAction; neither takes a reference or sets a target.
    manager->addAction(nullptr, n, false);
    manager->addAction(a, nullptr, false);
    setLogLineObserver({});

    ASSERT_EQ(logged.size(), 2u);
    for (const std::string& line : logged)
        EXPECT_NE(line.find("addAction"), std::string::npos) << line;
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(n->getReferenceCount(), 1u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
    // A null target simply counts as having no actions.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);

    // The other operations take null and unknown arguments quietly.
    manager->removeAction(nullptr);
    manager->removeAction(a);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(n);
    manager->removeActionByTag(-1, nullptr);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(n);
    EXPECT_EQ(manager->getActionByTag(-1, nullptr), nullptr);
    EXPECT_EQ(n->getReferenceCount(), 1u);
    // After all the quiet no-ops, nothing is listed, so the frame is empty.
    EXPECT_EQ(frame(), Lines{});
}

TEST_F(ActionManagerTest, DestructionReleasesEverythingWithoutStopping)
{
    // A second manager, separate from the fixture's, so that its destruction can be watched on its
    // own.
    auto* own = new ActionManager();
    TrackedNode* n1 = node("n1");
    TrackedNode* n2 = node("n2");
    own->addAction(endless("a"), n1, false);
    own->addAction(endless("b"), n1, false);
    own->addAction(endless("c"), n2, false);
    own->update(0.25f);
    // After the pool drains, the manager's references are the last ones on a, b and c.
    drainPool();

    probe.lines.clear();
    own->release();
    // Releasing the manager destroys its actions without calling stop, here in the order b, a, c,
    // and gives up its hold on both nodes.
    EXPECT_EQ(probe.lines, (Lines{"b ~", "a ~", "c ~"}));
    EXPECT_EQ(n1->getReferenceCount(), 1u);
    EXPECT_EQ(n2->getReferenceCount(), 1u);
}

/** The node's own calls, through the director's manager: running decides the paused state. */
TEST(NodeActionsTest, RunActionFollowsTheRunningState)
{
    Probe probe;
    auto* n = new TrackedNode("n", &probe);
    // A node made without a manager of its own uses the director's manager.
    ActionManager* manager = n->getActionManager();
    ASSERT_NE(manager, nullptr);

    TestInterval* a = TestInterval::create("a", 100.0f, &probe);
    a->setTag(5);
    EXPECT_EQ(n->runAction(a), a);
    EXPECT_EQ(n->getActionByTag(5), a);
    manager->update(0.25f);
    // The node is not running, so runAction adds a paused entry and the update does not step it.
    EXPECT_EQ(probe.lines, Lines{});  // not running: added paused

    n->onEnter();
    manager->update(0.25f);
    EXPECT_EQ(probe.lines, Lines{"a"});
    n->onExit();
    manager->update(0.25f);
    // onExit paused the entry again, so the update added no line.
    EXPECT_EQ(probe.lines, Lines{"a"});

    n->stopActionByTag(5);
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    n->runAction(TestInterval::create("b", 100.0f, &probe));
    n->stopAllActions();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n), 0);
    // Neither stopActionByTag nor stopAllActions writes a stop line.
    EXPECT_EQ(probe.lines, Lines{"a"});  // stopping by the node removes without stop

    n->release();
    // The node is destroyed as soon as its last reference goes; the two actions still sit in the
    // autorelease pool.
    EXPECT_EQ(probe.lines, (Lines{"a", "n ~"}));
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The order in which the pool destroys the actions is not checked, only that both are
    // destroyed.
    for (const char* gone : {"a ~", "b ~"})
        EXPECT_NE(std::find(probe.lines.begin(), probe.lines.end(), gone), probe.lines.end()) << gone;
}

} // namespace
