/*
 * Tests the scene-graph node: child order and lookup, lifecycle calls, timers, actions, event
 * listeners, transforms, visit flags, colour and opacity cascade, and script hooks. Each test
 * builds a small tree in the EngineFixture, which supplies the shared scheduler, the director,
 * tick() and frame(). Nodes made through make() are RecordingNodes that append "name:event"
 * entries to the fixture's log. Most tests clear the log just before the step under test so that
 * entries from setup do not reach the comparison. Table tests keep their inputs and expected
 * values in a struct and run each row under SCOPED_TRACE, so a failure names its row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/actions/Action.h"
#include "core/actions/ActionManager.h"
#include "core/base/AutoreleasePool.h"
#include "core/base/Log.h"
#include "core/base/ScriptEngineManager.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/math/AffineTransform.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/TrackedRef.h"

#include "ChildWalkSupport.h"
#include "SceneTestSupport.h"

using namespace e2d;
using e2d_test::entriesOf;
using e2d_test::RecordingNode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

/** A long interval action that counts the progress updates it receives. */
class HoldAction : public ActionInterval
{
public:
    // The duration of 100 is long enough that the few ticks a test runs never finish the action,
    // so getActionByTag still finds it. The tag is what tests look it up by; autorelease leaves it
    // to the current pool unless something else keeps it.
    static HoldAction* create(int tag)
    {
        auto* action = new HoldAction();
        action->initWithDuration(100.0f);
        action->setTag(tag);
        action->autorelease();
        return action;
    }
    // A clone has the same tag, but its update count starts again at zero.
    HoldAction* clone() const override { return create(getTag()); }
    HoldAction* reverse() const override { return nullptr; }
    // Only counts calls, so a test can tell whether the action manager advanced the action by
    // comparing counts before and after ticks.
    void update(float) override { ++updates; }

    // Read directly by tests; it only grows, so "greater than before" means at least one update
    // arrived.
    int updates = 0;
};

// Fixture whose log is shared by every RecordingNode made through make(), so the entries from a
// whole tree interleave in the order the calls happened.
class NodeTest : public e2d_test::EngineFixture
{
protected:
    // Keeps only the draw entries, so onEnter, update or tick lines logged during a visit do not
    // disturb order checks.
    std::vector<std::string> draws() const { return entriesWith(":draw"); }

    // Suffix match on each log entry. For "b:draw" and ":draw" the sizes are 6 and 5, so the
    // compare starts at index 1 and matches.
    std::vector<std::string> entriesWith(const std::string& suffix) const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
        {
            // The size check must come first: without it, entry.size() - suffix.size() would wrap
            // around as an unsigned value for a short entry.
            if (entry.size() >= suffix.size() &&
                entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(entry);
        }
        return out;
    }

    // Every node made here writes to this fixture's log under the given name.
    RecordingNode* make(const std::string& name) { return RecordingNode::create(name, &log); }

    std::vector<std::string> log;
};

// Compares all 16 elements and reports the index that differs. A tolerance of 0 demands exact
// equality, which tests use where no arithmetic should have happened.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// ---------------------------------------------------------------------------------------------
// Children and their order

struct OrderCase
{
    // Label shown by SCOPED_TRACE.
    const char* name;
    // Children to add in this order, each a name with the z-order passed to addChild.
    std::vector<std::pair<std::string, int>> adds;
    // Optional step run after the adds; a null function means no change. The map gives access to
    // the children by name.
    std::function<void(Node* parent, std::map<std::string, Node*>& children)> change;
    // Draw entries expected from one visit, the parent logged as "P".
    std::vector<std::string> expectedDraws;
};

// Children with a negative z are drawn before the parent and the rest after it; equal z keeps
// order of arrival. In "mixed z-orders" the result is c(-2), d(-1), P, then b and e (both 1, b
// added first), then a(2).
TEST_F(NodeTest, VisitDrawsChildrenByZOrderThenOrderOfArrival)
{
    const std::vector<OrderCase> cases = {
        {"z 0, -1, 0", {{"a", 0}, {"b", -1}, {"c", 0}}, nullptr,
         {"b:draw", "P:draw", "a:draw", "c:draw"}},
        {"re-ordered to a sibling's z comes after it",
         {{"a", 0}, {"c", 0}},
         [](Node* parent, std::map<std::string, Node*>& c) { parent->reorderChild(c["a"], 0); },
         {"P:draw", "c:draw", "a:draw"}},
        {"the current z-order again changes nothing",
         {{"a", 0}, {"c", 0}},
         [](Node*, std::map<std::string, Node*>& c) { c["a"]->setLocalZOrder(0); },
         {"P:draw", "a:draw", "c:draw"}},
        {"a child given a negative z goes before its parent",
         {{"a", 0}, {"b", 0}},
         [](Node*, std::map<std::string, Node*>& c) { c["b"]->setLocalZOrder(-1); },
         {"b:draw", "P:draw", "a:draw"}},
        {"mixed z-orders", {{"a", 2}, {"b", 1}, {"c", -2}, {"d", -1}, {"e", 1}}, nullptr,
         {"c:draw", "d:draw", "P:draw", "b:draw", "e:draw", "a:draw"}},
    };

    for (const OrderCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Cleared so the nodes of the previous row leave nothing behind.
        log.clear();
        RecordingNode* parent = make("P");
        std::map<std::string, Node*> children;
        for (const auto& add : row.adds)
        {
            RecordingNode* child = make(add.first);
            parent->addChild(child, add.second);
            children[add.first] = child;
        }
        if (row.change)
            row.change(parent, children);
        // Cleared again so only the visit's own entries are compared, not whatever the adds or the
        // change logged.
        log.clear();
        // No renderer, identity parent matrix and no flags: the visit is driven only by the nodes'
        // own state.
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_THAT(draws(), ElementsAreArray(row.expectedDraws));
    }
}

// The first visit sorts a and b, both at z 0. Then a moves to 5 and n arrives at z 1, so the
// second visit's sort gives b(0), n(1), a(5). The children list itself is left in that drawn
// order.
TEST_F(NodeTest, SortedChildrenKeepAddedNodesInTheirPlace)
{
    RecordingNode* parent = make("P");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    RecordingNode* n = make("n");
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    a->setLocalZOrder(5);
    parent->addChild(n, 1);
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAre("P:draw", "b:draw", "n:draw", "a:draw"));
    // The visit sorted the stored list, not just the drawing.
    EXPECT_THAT(parent->getChildren().data(), ElementsAre(b, n, a));
}

// Both children carry tag 42. Before sorting, the order of arrival puts first (z 3) ahead; after
// sortAllChildren, second (z 1) comes first, so the lookup answers whichever is first in the list
// at that moment.
TEST_F(NodeTest, GetChildByTagAnswersTheFirstInTheCurrentOrder)
{
    Node* parent = make("P");
    Node* first = make("first");
    Node* second = make("second");
    parent->addChild(first, 3, 42);
    parent->addChild(second, 1, 42);
    EXPECT_EQ(parent->getChildByTag(42), first);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByTag(42), second);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);

    // Removes second, the first match in the sorted list, and leaves first.
    parent->removeChildByTag(42, true);
    EXPECT_THAT(parent->getChildren().data(), ElementsAre(first));
    // An unknown tag removes nothing.
    parent->removeChildByTag(7, true);
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

// The overload with no z or tag keeps the child's z-order 4, name and tag. The (z, tag) overload
// replaces z and tag but keeps the name. The (z, name) overload replaces the name but keeps tag 5.
TEST_F(NodeTest, AddChildKeepsTheChildsOwnZOrderNameAndTag)
{
    Node* parent = make("P");
    Node* byName = make("x");
    byName->setLocalZOrder(4);
    byName->setName("label");
    byName->setTag(9);
    parent->addChild(byName);
    EXPECT_EQ(byName->getLocalZOrder(), 4);
    EXPECT_EQ(byName->getName(), "label");
    EXPECT_EQ(byName->getTag(), 9);
    EXPECT_EQ(byName->getParent(), parent);

    Node* byTag = make("y");
    byTag->setName("kept");
    parent->addChild(byTag, -2, 11);
    EXPECT_EQ(byTag->getLocalZOrder(), -2);
    EXPECT_EQ(byTag->getTag(), 11);
    EXPECT_EQ(byTag->getName(), "kept");

    Node* renamed = make("z");
    renamed->setTag(5);
    parent->addChild(renamed, 1, std::string("other"));
    EXPECT_EQ(renamed->getName(), "other");
    EXPECT_EQ(renamed->getTag(), 5);
}

// Each of the eight refused calls, null or the parent itself through every addChild overload, must
// write exactly one log line. The tree, the parent link, the reference count and the tag must stay
// as they were.
TEST_F(NodeTest, AddChildRefusesNullAndItselfWithALogLine)
{
    std::vector<std::string> lines;
    setLogLineObserver([&lines](const char* line) { lines.push_back(line); });

    Node* parent = make("P");
    Node* child = make("c");
    parent->addChild(child);
    // Taken after a valid add, so any retain made by a refused call would show up as a difference.
    unsigned int parentRefs = parent->getReferenceCount();

    parent->addChild(nullptr);
    parent->addChild(nullptr, 1);
    parent->addChild(nullptr, 1, 2);
    parent->addChild(nullptr, 1, std::string("n"));
    parent->addChild(parent);
    parent->addChild(parent, 1);
    parent->addChild(parent, 1, 2);
    parent->addChild(parent, 1, std::string("n"));
    setLogLineObserver(nullptr);

    EXPECT_EQ(lines.size(), 8u);
    EXPECT_THAT(parent->getChildren().data(), ElementsAre(child));
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(parent->getReferenceCount(), parentRefs);
    EXPECT_EQ(parent->getTag(), Node::INVALID_TAG);
}

// Removing a node that belongs to another parent leaves it with that parent; removeFromParent on a
// node without a parent does nothing.
TEST_F(NodeTest, RemovingANodeThatIsNoChildChangesNothing)
{
    Node* parent = make("P");
    Node* child = make("c");
    Node* stranger = make("s");
    Node* strangersParent = make("S");
    strangersParent->addChild(stranger);
    parent->addChild(child);

    parent->removeChild(stranger, true);
    EXPECT_THAT(parent->getChildren().data(), ElementsAre(child));
    EXPECT_EQ(stranger->getParent(), strangersParent);

    Node* orphan = make("o");
    orphan->removeFromParent();
    EXPECT_EQ(orphan->getParent(), nullptr);
}

// parent and dropped come from new with no log, so each starts with one reference that the test
// owns. After the adds, kept's count of 2 includes the parent's hold, and releasing dropped leaves
// the parent as its only owner.
TEST_F(NodeTest, DestroyedParentClearsTheLinkOfChildrenKeptElsewhere)
{
    auto* parent = new RecordingNode("P", nullptr);
    Node* kept = make("kept");
    auto* dropped = new e2d_test::RecordingNode("dropped", nullptr);
    parent->addChild(kept);
    parent->addChild(dropped);
    dropped->release();
    EXPECT_EQ(kept->getReferenceCount(), 2u);

    // Destroying the parent lets go of kept, which drops back to 1, and clears kept's parent link
    // so it points at no freed node.
    parent->release();
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

TEST_F(NodeTest, LifecycleTraceThroughAddRemoveAndReAdd)
{
    // root is entered by hand so it counts as running without a scene, and children added to it
    // enter at once.
    const SEL_SCHEDULE tickSelector = E2D_SCHEDULE_SELECTOR(RecordingNode::tick);
    RecordingNode* root = make("root");
    root->onEnter();
    root->onEnterTransitionDidFinish();

    RecordingNode* child = make("child");
    RecordingNode* grand = make("grand");
    child->addChild(grand);
    child->scheduleUpdate();
    child->schedule(tickSelector);
    HoldAction* action = HoldAction::create(7);
    // runAction hands back the action it was given.
    EXPECT_EQ(child->runAction(action), action);

    // Registered while not running: paused until the node enters.
    tick();
    // The timers and the action were registered while child was not running, so they stay paused
    // and two ticks bring nothing.
    tick();
    EXPECT_THAT(entriesOf(log, "child:"), IsEmpty());
    EXPECT_EQ(action->updates, 0);

    log.clear();
    // The marker entry pushed after addChild shows that the whole enter sequence finished inside
    // addChild. onEnter reaches grand before child's onEnterTransitionDidFinish runs.
    root->addChild(child);
    log.push_back("addChild returned");
    EXPECT_THAT(log, ElementsAre("child:onEnter", "grand:onEnter", "child:onEnterTransitionDidFinish",
                                 "grand:onEnterTransitionDidFinish", "addChild returned"));
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(grand->isRunning());
    // Children enter before their parent is marked running.
    EXPECT_FALSE(grand->parentRunningAtEnter);
    // RecordingNode records whether its parent was running when onEnter was called; grand is
    // entered while child is not yet marked running.
    EXPECT_TRUE(child->parentRunningAtEnter);

    log.clear();
    tick();
    tick();
    // Two ticks bring two update calls but one tick call.
    EXPECT_THAT(entriesOf(log, "child:"), ElementsAre("child:update", "child:update", "child:tick"));
    EXPECT_GT(action->updates, 0);

    // Without cleanup: exit calls only; timers and actions stay registered, paused.
    log.clear();
    // Both nodes get onExitTransitionDidStart before either gets onExit. No cleanup is called, so
    // the tick timer and the tagged action stay registered, though paused.
    root->removeChild(child, false);
    EXPECT_THAT(log, ElementsAre("child:onExitTransitionDidStart", "grand:onExitTransitionDidStart",
                                 "child:onExit", "grand:onExit"));
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grand->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_TRUE(scheduler->isScheduled(tickSelector, child));
    EXPECT_EQ(child->getActionByTag(7), action);

    // Kept to show below that the paused action got no updates and the resumed one did.
    int updatesBefore = action->updates;
    log.clear();
    tick();
    tick();
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(action->updates, updatesBefore);

    // Added again to a running parent: resumed.
    root->addChild(child);
    log.clear();
    tick();
    EXPECT_THAT(entriesOf(log, "child:"), ElementsAre("child:update", "child:tick"));
    EXPECT_GT(action->updates, updatesBefore);

    // With cleanup: exit, then cleanup of the whole subtree; nothing left registered.
    log.clear();
    // The cleanup entries follow all exit entries and go parent first. After cleanup, neither the
    // tick timer nor the action is registered.
    root->removeChild(child, true);
    EXPECT_THAT(log, ElementsAre("child:onExitTransitionDidStart", "grand:onExitTransitionDidStart",
                                 "child:onExit", "grand:onExit", "child:cleanup", "grand:cleanup"));
    EXPECT_FALSE(scheduler->isScheduled(tickSelector, child));
    EXPECT_EQ(child->getActionByTag(7), nullptr);

    // Entering again after cleanup brings nothing back: two ticks log nothing.
    root->addChild(child);
    log.clear();
    tick();
    tick();
    EXPECT_THAT(log, IsEmpty());
}

// Adding to or removing from a parent that is not running sends no lifecycle call to the child.
TEST_F(NodeTest, ANodeThatIsNotRunningNeitherEntersNorExitsItsChildren)
{
    RecordingNode* parent = make("P");
    RecordingNode* child = make("c");
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    parent->removeChild(child, false);
    EXPECT_THAT(log, IsEmpty());

    // A parent entered without a finished transition does not pass one on.
    parent->onEnter();
    log.clear();
    parent->addChild(child);
    EXPECT_THAT(log, ElementsAre("c:onEnter"));
}

// Each child goes through its whole sequence, exit then cleanup, before the next one starts. The
// call with false skips cleanup.
TEST_F(NodeTest, RemoveAllChildrenExitsAndCleansEachInListOrder)
{
    RecordingNode* parent = make("P");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    parent->addChild(a);
    parent->addChild(b);
    parent->onEnter();
    log.clear();

    parent->removeAllChildrenWithCleanup(true);
    EXPECT_THAT(log, ElementsAre("a:onExitTransitionDidStart", "a:onExit", "a:cleanup",
                                 "b:onExitTransitionDidStart", "b:onExit", "b:cleanup"));
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);

    parent->addChild(a);
    log.clear();
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_THAT(log, ElementsAre("a:onExitTransitionDidStart", "a:onExit"));
}

// The shared helper works only through the ChildList it is given. Here each callback goes to this
// Node's own methods, with remove passing cleanup false, so the helper checks the lifecycle walks
// of Node.
TEST_F(NodeTest, LifecycleWalksSurviveAChildChangingItsSiblings)
{
    e2d_test::expectWalksSurviveSiblingChanges([] {
        e2d_test::ChildList list;
        Node* parent = Node::create();
        list.parent = parent;
        list.add = [parent](Node* child) { parent->addChild(child); };
        list.remove = [parent](Node* child) { parent->removeChild(child, false); };
        list.removeAll = [parent] { parent->removeAllChildren(); };
        list.children = [parent]() -> const Vector<Node*>& { return parent->getChildren(); };
        return list;
    });
}

// b is a WalkedChild whose change runs from its onExit and removes a. Retaining c and parent and
// then clearing the pool leaves both held only by those retains and the tree, so releasing parent
// really destroys it.
TEST_F(NodeTest, RemoveAllChildrenLeavesNoChildPointingAtAFreedParent)
{
    // The second child's exit removes the first: the third is still let go, so once the parent
    // is gone the third, kept alive elsewhere, has no parent to reach.
    RecordingNode* parent = make("P");
    RecordingNode* a = make("a");
    RecordingNode* c = make("c");
    e2d_test::WalkedChild* b = nullptr;
    bool changing = false;
    b = e2d_test::WalkedChild::create("b", &changing);
    b->changeAt = "onExit";
    // The removal happens while removeAllChildren is still walking the children.
    b->change = [parent, a] { parent->removeChild(a); };
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    parent->onEnter();
    c->retain();
    parent->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    parent->removeAllChildren();
    parent->release();
    // c survived the parent only because of its own retain; its link must already be null, so
    // removeFromParent below does nothing rather than reach the freed parent.
    EXPECT_EQ(c->getParent(), nullptr);
    c->removeFromParent();
    c->release();
}

/** Every instance lives in the same storage, so the second node gets the first one's address,
 *  which is what the scheduler and the action manager key their entries by. */
class ReusedNode : public Node
{
public:
    // Allocation always hands back the one static buffer, so consecutive instances share an
    // address.
    static void* operator new(std::size_t size);
    // Only marks the buffer free; the memory itself is static and is never returned.
    static void operator delete(void* pointer);

    // calls is not owned and must outlive the node.
    explicit ReusedNode(std::vector<std::string>* calls) : _calls(calls) {}
    void update(float) override { _calls->push_back("update"); }
    void tick(float) { _calls->push_back("tick"); }

    // True while an instance occupies the buffer; lets the test see that a node really was
    // destroyed.
    static bool s_inUse;

private:
    std::vector<std::string>* _calls;
};

bool ReusedNode::s_inUse = false;
// Aligned for ReusedNode so placement in the buffer is valid.
alignas(ReusedNode) unsigned char gReusedStorage[sizeof(ReusedNode)];

void* ReusedNode::operator new(std::size_t size)
{
    // Fails the test if a derived size no longer fits, or if a second live instance asks for the
    // buffer.
    EXPECT_LE(size, sizeof(gReusedStorage));
    EXPECT_FALSE(s_inUse);
    s_inUse = true;
    return gReusedStorage;
}

void ReusedNode::operator delete(void*)
{
    s_inUse = false;
}

// first is given update and a tick timer, added to a running root, and released, so the root is
// its only owner. Two ticks log update, update, tick.
TEST_F(NodeTest, ADestroyedNodeLeavesNoTimersForTheNextNodeAtItsAddress)
{
    const SEL_SCHEDULE tickSelector = E2D_SCHEDULE_SELECTOR(ReusedNode::tick);
    RecordingNode* root = make("root");
    root->onEnter();

    std::vector<std::string> firstCalls;
    auto* first = new ReusedNode(&firstCalls);
    void* address = first;
    first->scheduleUpdate();
    first->schedule(tickSelector);
    root->addChild(first);
    first->release();
    tick();
    tick();
    ASSERT_THAT(firstCalls, ElementsAre("update", "update", "tick"));

    // Removed without cleanup: its timers are paused, then it is destroyed.
    root->removeChild(first, false);
    // Removing it without cleanup dropped the root's hold, so the node was destroyed and the
    // buffer freed.
    ASSERT_FALSE(ReusedNode::s_inUse);

    std::vector<std::string> secondCalls;
    auto* second = new ReusedNode(&secondCalls);
    // second sits at the same address that the scheduler and action manager would have keyed
    // first's entries by.
    ASSERT_EQ(static_cast<void*>(second), address);
    root->addChild(second);
    second->release();
    tick();
    tick();
    tick();
    // Three ticks reach neither node: second never scheduled anything, and nothing left by first
    // fires, even though second is running at that address.
    EXPECT_THAT(secondCalls, IsEmpty());
    EXPECT_FALSE(scheduler->isScheduled(tickSelector, second));
    EXPECT_THAT(firstCalls, ElementsAre("update", "update", "tick"));

    root->removeChild(second, true);
    // Removal with cleanup drops the last hold and destroys second too.
    EXPECT_FALSE(ReusedNode::s_inUse);
}

// The count of 2 is the creator's reference plus the node's. After the switch, the node's
// scheduled update does not run on the old scheduler and was not carried over, so scheduleUpdate
// must be called again before the new scheduler's update reaches it.
TEST_F(NodeTest, EngineSettersMoveTheNodeOffTheOldObjects)
{
    RecordingNode* node = make("n");
    node->onEnter();
    node->scheduleUpdate();

    auto* otherScheduler = new Scheduler();
    node->setScheduler(otherScheduler);
    EXPECT_EQ(node->getScheduler(), otherScheduler);
    EXPECT_EQ(otherScheduler->getReferenceCount(), 2u);
    log.clear();
    tick();
    EXPECT_THAT(log, IsEmpty());
    node->scheduleUpdate();
    otherScheduler->update(0.5f);
    EXPECT_THAT(log, ElementsAre("n:update"));
    node->setScheduler(scheduler);
    // Switching back lets go of the other scheduler, leaving only the creator's reference.
    EXPECT_EQ(otherScheduler->getReferenceCount(), 1u);
    otherScheduler->release();

    ActionManager* original = director->getActionManager();
    HoldAction* action = HoldAction::create(3);
    node->runAction(action);
    auto* otherManager = new ActionManager();
    // Switching the action manager drops the node's actions from the old one without moving them,
    // so tag 3 is gone from both.
    node->setActionManager(otherManager);
    EXPECT_EQ(original->getActionByTag(3, node), nullptr);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    node->runAction(HoldAction::create(4));
    EXPECT_NE(otherManager->getActionByTag(4, node), nullptr);
    // Switching back leaves the other manager with neither tag 4 nor a hold on itself.
    node->setActionManager(original);
    EXPECT_EQ(otherManager->getActionByTag(4, node), nullptr);
    EXPECT_EQ(otherManager->getReferenceCount(), 1u);
    otherManager->release();

    // stopAction and stopActionByTag reach the node's manager.
    HoldAction* kept = HoldAction::create(5);
    node->runAction(kept);
    node->runAction(HoldAction::create(6));
    node->stopActionByTag(6);
    EXPECT_EQ(node->getActionByTag(6), nullptr);
    node->stopAction(kept);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
}

// Listeners bound with scene-graph priority are called highest z first, so b (z 1) is heard before
// a (z 0). runWithScene, mainLoop and frame make the scene running before anything is added.
TEST_F(NodeTest, ListenersFollowTheNodesStateOrderAndLife)
{
    EventDispatcher* dispatcher = director->getEventDispatcher();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    frame();
    ASSERT_TRUE(scene->isRunning());

    std::vector<std::string> heard;
    auto listen = [&](Node* node, const std::string& name) {
        dispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("ev", [&heard, name](EventCustom*) { heard.push_back(name); }),
            node);
    };
    // Made with new and released after the add, so the scene is a's only owner until a is retained
    // for the removal below.
    auto* a = new RecordingNode("a", nullptr);
    RecordingNode* b = make("b");
    scene->addChild(a, 0);
    scene->addChild(b, 1);
    a->release();
    listen(a, "a");
    listen(b, "b");

    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, ElementsAre("b", "a"));

    // A new z-order re-ranks the node's listeners once a frame has drawn the new order.
    heard.clear();
    a->setLocalZOrder(2);
    // The new z-order takes effect for dispatch only after a frame; with a at 2 it is now heard
    // before b.
    frame();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, ElementsAre("a", "b"));

    // Paused while out of the running scene, active again once back.
    heard.clear();
    a->retain();
    // Without cleanup a's listeners are paused, not removed; re-added to the running scene at z 2,
    // a is heard again first.
    a->removeFromParentAndCleanup(false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, ElementsAre("b"));
    scene->addChild(a, 2);
    a->release();
    heard.clear();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, ElementsAre("a", "b"));

    // Another dispatcher: the old one forgets the node's listeners.
    auto* other = new EventDispatcher();
    // The old dispatcher forgets b's listeners. Setting it back below does not register them
    // again, which is why the last dispatch hears nobody.
    b->setEventDispatcher(other);
    EXPECT_EQ(b->getEventDispatcher(), other);
    heard.clear();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, ElementsAre("a"));
    b->setEventDispatcher(dispatcher);
    other->release();

    // A destroyed node takes its listeners with it.
    scene->removeChild(a, true);
    heard.clear();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_THAT(heard, IsEmpty());
}

// unschedule(nullptr) is accepted and stops nothing. Unscheduling the tick selector stops only
// that timer, so two ticks log two updates; unscheduleUpdate then stops the rest.
TEST_F(NodeTest, UnscheduleStopsOneTimerAndUnscheduleUpdateTheUpdate)
{
    RecordingNode* node = make("n");
    node->onEnter();
    node->scheduleUpdate();
    node->schedule(E2D_SCHEDULE_SELECTOR(RecordingNode::tick), 0.0f);
    node->unschedule(nullptr);
    node->unschedule(E2D_SCHEDULE_SELECTOR(RecordingNode::tick));
    log.clear();
    tick();
    tick();
    EXPECT_THAT(log, ElementsAre("n:update", "n:update"));
    node->unscheduleUpdate();
    log.clear();
    tick();
    EXPECT_THAT(log, IsEmpty());
}

// Setting the same object twice holds it once: 2 is the creator's reference plus the node's.
// Setting nullptr releases it.
TEST_F(NodeTest, UserObjectIsRetainedAndMaySafelyBeSetAgain)
{
    std::vector<std::string> destroyed;
    auto* object = new e2d_test::TrackedRef("object", &destroyed);
    auto* node = new RecordingNode("n", nullptr);
    node->setUserObject(object);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    EXPECT_EQ(node->getUserObject(), object);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);

    node->setUserObject(object);
    int data = 0;
    // User data is a plain pointer; the node stores it and returns it unchanged.
    node->setUserData(&data);
    EXPECT_EQ(node->getUserData(), &data);
    object->release();
    EXPECT_THAT(destroyed, IsEmpty());
    // The node's release frees the node and, with it, its hold on the object; the creator's
    // reference was already dropped, so the object is destroyed only now.
    node->release();
    EXPECT_THAT(destroyed, ElementsAre("object"));
}

TEST_F(NodeTest, DescriptionLeavesTheBracketOpen)
{
    Node* node = Node::create();
    ASSERT_NE(node, nullptr);
    node->setTag(5);
    // The expected string is matched exactly as getDescription returns it.
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");
}

// ---------------------------------------------------------------------------------------------
// Geometry and transforms

struct TransformCase
{
    // Row label shown by SCOPED_TRACE.
    const char* name;
    // The inputs from position to skewY are applied in the order of the setters in the loop below.
    Vec2 position;
    Size size;
    Vec2 anchor;
    float scale;
    bool ignoreAnchor;
    float rotation;
    float skewX;
    float skewY;
    // Expected a, b, c, d, tx, ty and where the anchor point lands in the parent.
    float a, b, c, d, tx, ty;
    // Where the anchor point, in points, lands in the parent after applying the expected
    // transform.
    Vec2 anchorLands;
};

// In the first row the anchor is (10, 5) in points and the scale is 2, so tx = 100 - 2*10 = 80, ty
// = 50 - 2*5 = 40, and the anchor lands on the position. With the anchor ignored, tx = 100 + 10 -
// 2*10 = 90 and the anchor lands at (110, 55). Rotating 90 gives a=0, b=-1, c=1, d=0, and (10, 5)
// maps to (5 + 95, -10 + 60) = (100, 50).
TEST_F(NodeTest, NodeToParentTransformTable)
{
    const std::vector<TransformCase> cases = {
        {"scale 2 around the anchor", {100, 50}, {20, 10}, {0.5f, 0.5f}, 2, false, 0, 0, 0,
         2, 0, 0, 2, 80, 40, {100, 50}},
        {"anchor ignored, scale 2", {100, 50}, {20, 10}, {0.5f, 0.5f}, 2, true, 0, 0, 0,
         2, 0, 0, 2, 90, 45, {110, 55}},
        {"anchor ignored, scale 1", {100, 50}, {20, 10}, {0.5f, 0.5f}, 1, true, 0, 0, 0,
         1, 0, 0, 1, 100, 50, {110, 55}},
        {"rotation 90 turns clockwise about the anchor", {100, 50}, {20, 10}, {0.5f, 0.5f}, 1,
         false, 90, 0, 0, 0, -1, 1, 0, 95, 60, {100, 50}},
        {"skew X 45 without anchor", {0, 0}, {20, 10}, {0, 0}, 1, false, 0, 45, 0,
         1, 1, 0, 1, 0, 0, {0, 0}},
        {"skew Y 45 about the anchor", {10, 20}, {20, 10}, {0.5f, 0.5f}, 1, false, 0, 0, 45,
         1, 0, 1, 1, -5, 15, {10, 20}},
    };

    for (const TransformCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Node* node = make("n");
        node->setContentSize(row.size);
        node->setAnchorPoint(row.anchor);
        node->setPosition(row.position);
        node->setScale(row.scale);
        node->setIgnoreAnchorPointForPosition(row.ignoreAnchor);
        node->setRotation(row.rotation);
        node->setSkewX(row.skewX);
        node->setSkewY(row.skewY);

        AffineTransform t = node->getNodeToParentAffineTransform();
        EXPECT_NEAR(t.a, row.a, 1e-5f);
        EXPECT_NEAR(t.b, row.b, 1e-5f);
        EXPECT_NEAR(t.c, row.c, 1e-5f);
        EXPECT_NEAR(t.d, row.d, 1e-5f);
        EXPECT_NEAR(t.tx, row.tx, 1e-4f);
        EXPECT_NEAR(t.ty, row.ty, 1e-4f);
        // Checks the translation part against the anchor: whatever the scale, rotation and skew,
        // the anchor lands on the position unless the anchor is ignored.
        Vec2 lands = PointApplyAffineTransform(node->getAnchorPointInPoints(), t);
        EXPECT_NEAR(lands.x, row.anchorLands.x, 1e-4f);
        EXPECT_NEAR(lands.y, row.anchorLands.y, 1e-4f);

        const Mat4& m = node->getNodeToParentTransform();
        // The z scale follows the uniform scale, and the matrix stays affine with a last element
        // of 1.
        EXPECT_FLOAT_EQ(m.m[10], row.scale);
        EXPECT_FLOAT_EQ(m.m[15], 1.0f);
    }
}

// Position z goes into element 14. setPosition3D leaves the global z-order at 0, while
// setPositionZ also sets it, to 4.
TEST_F(NodeTest, ThreeDRotationAndPositionZEnterTheMatrix)
{
    Node* node = make("n");
    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 3.0f);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 0.0f);
    node->setPositionZ(4);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 4.0f);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 4.0f);

    // 180 degrees about Y mirrors x and z.
    node->setRotation3D(Vec3(0, 180, 0));
    // A turn of 180 about Y negates elements 0 and 10 and leaves element 5 at 1; the rotation
    // reads back as the 180 given.
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[0], -1.0f, 1e-5f);
    EXPECT_NEAR(m.m[10], -1.0f, 1e-5f);
    EXPECT_NEAR(m.m[5], 1.0f, 1e-5f);
    EXPECT_EQ(node->getRotation3D().y, 180.0f);
}

// The inverse must be recomputed after a position change even when the forward matrix was not
// asked for in between.
TEST_F(NodeTest, ParentToNodeFollowsTheCurrentTransform)
{
    Node* node = make("n");
    node->setPosition(10, 20);
    Mat4 expected;
    Mat4::createTranslation(-10, -20, 0, &expected);
    expectMatrixNear(node->getParentToNodeTransform(), expected, 1e-5f);

    // Changed and asked again without asking for the forward matrix in between.
    node->setPosition(30, 40);
    Mat4::createTranslation(-30, -40, 0, &expected);
    expectMatrixNear(node->getParentToNodeTransform(), expected, 1e-5f);

    Mat4 explicitTransform;
    Mat4::createTranslation(5, 6, 0, &explicitTransform);
    // An explicit matrix is returned exactly (tolerance 0), and the inverse follows it.
    node->setNodeToParentTransform(explicitTransform);
    Mat4::createTranslation(-5, -6, 0, &expected);
    expectMatrixNear(node->getNodeToParentTransform(), explicitTransform, 0.0f);
    expectMatrixNear(node->getParentToNodeTransform(), expected, 1e-5f);
}

// The extra translation (0, 7) adds to the position's (10, 0): element 12 is 10 and element 13 is
// 7. Passing nullptr removes it again.
TEST_F(NodeTest, AdditionalTransformIsAppliedUntilSwitchedOff)
{
    Node* node = make("n");
    node->setPosition(10, 0);
    Mat4 extra;
    Mat4::createTranslation(0, 7, 0, &extra);
    node->setAdditionalTransform(&extra);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 10.0f);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 7.0f);
    node->setAdditionalTransform(nullptr);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 0.0f);
}

// Three levels mixing anchor, rotation, uniform and axis scale, skew and rotation skew, so that
// conversions are checked on a transform that is not just a translation.
TEST_F(NodeTest, WorldConversionsRoundTripAndMatchTheVisit)
{
    RecordingNode* parent = make("P");
    parent->setContentSize(Size(40, 20));
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->setPosition(100, 50);
    parent->setRotation(30);
    parent->setScale(2);
    RecordingNode* child = make("C");
    child->setContentSize(Size(10, 10));
    child->setAnchorPoint(Vec2(0.2f, 0.7f));
    child->setPosition(10, 5);
    child->setSkewX(10);
    child->setRotation(-45);
    child->setScaleY(0.5f);
    RecordingNode* grand = make("G");
    grand->setPosition(3, 4);
    grand->setRotationSkewX(15);
    grand->setRotationSkewY(25);
    parent->addChild(child);
    child->addChild(grand);

    // The points include the origin, a negative coordinate and a point outside the content, each
    // converted to world space and back.
    const Vec2 points[] = {{0, 0}, {1, 2}, {-7.5f, 12.25f}, {100, -30}};
    for (const Vec2& p : points)
    {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        Vec2 world = grand->convertToWorldSpace(p);
        Vec2 back = grand->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        Vec2 affine = PointApplyAffineTransform(p, grand->getNodeToWorldAffineTransform());
        EXPECT_NEAR(world.x, affine.x, 1e-3f);
        EXPECT_NEAR(world.y, affine.y, 1e-3f);
        Vec2 affineBack = PointApplyAffineTransform(world, grand->getWorldToNodeAffineTransform());
        EXPECT_NEAR(affineBack.x, p.x, 1e-3f);
        EXPECT_NEAR(affineBack.y, p.y, 1e-3f);
    }

    // The parent's anchor point sits on its position.
    Vec2 anchor = parent->convertToNodeSpace(parent->getPosition());
    EXPECT_NEAR(anchor.x, 20.0f, 1e-4f);
    EXPECT_NEAR(anchor.y, 10.0f, 1e-4f);

    // A visit from the root hands every node its world matrix.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    expectMatrixNear(grand->lastDrawTransform, grand->getNodeToWorldTransform(), 1e-4f);
    expectMatrixNear(child->lastDrawTransform, child->getNodeToWorldTransform(), 1e-4f);
    expectMatrixNear(parent->lastDrawTransform, parent->getNodeToParentTransform(), 1e-4f);

    // The same under a parent transform given to the visit.
    Mat4 offset;
    Mat4::createTranslation(5, -5, 0, &offset);
    // Moved by one point so the matrices of this visit differ from the previous one.
    parent->setPosition(101, 50);
    parent->visit(nullptr, offset, 0);
    // A parent matrix given to visit is applied in front of each node's world matrix.
    expectMatrixNear(grand->lastDrawTransform, offset * grand->getNodeToWorldTransform(), 1e-4f);
}

// With a content of 20 by 10, scale 2 and a centred anchor at (100, 50), the box is 40 by 20 with
// origin (100 - 20, 50 - 10) = (80, 40). Turned 90 at scale 1, the box is 10 by 20 with origin
// (100 - 5, 50 - 10) = (95, 40).
TEST_F(NodeTest, BoundingBoxIsTheContentRectangleInTheParent)
{
    Node* node = make("n");
    node->setContentSize(Size(20, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(100, 50);
    node->setScale(2);
    Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 80, 1e-4f);
    EXPECT_NEAR(box.origin.y, 40, 1e-4f);
    EXPECT_NEAR(box.size.width, 40, 1e-4f);
    EXPECT_NEAR(box.size.height, 20, 1e-4f);

    node->setScale(1);
    node->setRotation(90);
    box = node->boundingBox();
    EXPECT_NEAR(box.origin.x, 95, 1e-4f);
    EXPECT_NEAR(box.origin.y, 40, 1e-4f);
    EXPECT_NEAR(box.size.width, 10, 1e-4f);
    EXPECT_NEAR(box.size.height, 20, 1e-4f);
}

// A newly added child is drawn with the transform flag on its first visit and with no flags on the
// next, when nothing has changed.
TEST_F(NodeTest, VisitFlagsFollowTheMarks)
{
    RecordingNode* root = make("root");
    RecordingNode* child = make("c");
    root->addChild(child);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY));
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, 0u);

    // Closer than FLT_EPSILON in both coordinates: no change at all.
    child->setPosition(Vec2(5e-8f, -5e-8f));
    // 5e-8 is below FLT_EPSILON, about 1.19e-7, so the new position is dropped entirely and the
    // stored x stays 0.
    EXPECT_EQ(child->getPosition().x, 0.0f);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, 0u);

    // Scale compares exactly: the smallest step still counts.
    child->setScaleX(1.0f + FLT_EPSILON);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY));

    // A content-size change sets every flag in FLAGS_DIRTY_MASK, not only the content-size flag.
    child->setContentSize(Size(5, 5));
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, static_cast<uint32_t>(Node::FLAGS_DIRTY_MASK));

    // A parent's change reaches the child and refreshes its model-view matrix.
    root->setPosition(7, 0);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY));
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 7.0f);

    // visit() and draw() without arguments use the director's model-view top and flags 1.
    root->setPosition(8, 0);
    root->visit();
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 8.0f);
    child->draw();
    EXPECT_EQ(child->lastDrawFlags, static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY));
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 8.0f);
}

// The visit pushes and pops the director's model-view stack with children on both sides of the
// parent; the top must come back exactly.
TEST_F(NodeTest, VisitLeavesTheDirectorsModelViewStackAsItFoundIt)
{
    RecordingNode* root = make("root");
    root->addChild(make("a"), -1);
    root->addChild(make("b"), 1);
    root->setPosition(3, 4);
    Mat4 before = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    expectMatrixNear(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before, 0.0f);
}

// A normalized position of (0.5, 0.25) over a parent content of 200 by 100 gives (100, 25),
// resolved during the visit. Widening the parent to 400 gives (200, 25).
TEST_F(NodeTest, NormalizedPositionFollowsTheParentsContentSize)
{
    RecordingNode* parent = make("P");
    RecordingNode* child = make("c");
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    parent->setContentSize(Size(200, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(100, 25));
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 100.0f);

    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(200, 25));

    // An explicit position switches the normalized one off.
    child->setPosition(1, 1);
    parent->setContentSize(Size(10, 10));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(1, 1));

    // A root has no parent size to follow: it keeps its position.
    parent->setNormalizedPosition(Vec2(0.5f, 0.5f));
    parent->setContentSize(Size(20, 20));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->getPosition(), Vec2(0, 0));
}

// The first visit clears the child's initial marks, so the flags seen later come only from the
// changes made below.
TEST_F(NodeTest, AnInvisibleParentHidesItsSubtreeAndKeepsItsMarks)
{
    RecordingNode* root = make("root");
    RecordingNode* parent = make("P");
    RecordingNode* child = make("c");
    root->addChild(parent);
    parent->addChild(child);
    root->visit(nullptr, Mat4::IDENTITY, 0);

    // Marked while the parent is still visible and then hidden before any visit.
    child->setContentSize(Size(5, 5));
    parent->setVisible(false);
    log.clear();
    root->visit(nullptr, Mat4::IDENTITY, 0);
    // Only the root draws; nothing under the hidden parent is visited or drawn.
    EXPECT_THAT(draws(), ElementsAre("root:draw"));

    log.clear();
    parent->setVisible(true);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAre("root:draw", "P:draw", "c:draw"));
    // The content-size mark set while hidden survived the hidden visit.
    EXPECT_TRUE(child->lastDrawFlags & Node::FLAGS_CONTENT_SIZE_DIRTY);

    // A hidden child of a visible parent is skipped alone.
    child->setVisible(false);
    log.clear();
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(draws(), ElementsAre("root:draw", "P:draw"));
}

// ---------------------------------------------------------------------------------------------
// Colour and opacity

struct CascadeCase
{
    // Row label shown by SCOPED_TRACE.
    const char* name;
    // Changes applied to the parent and child of a three-level tree; the grandchild is never
    // changed directly.
    std::function<void(Node* parent, Node* child)> steps;
    // The child's displayed and own opacity are both checked, so a row can show the cascade
    // without the child's own value changing.
    uint8_t parentDisplayed, childDisplayed, childReal, grandDisplayed;
    // Displayed colours expected at each level.
    Color3B parentColor, childColor, grandColor;
};

// Displayed values multiply the node's own value by the parent's displayed value over 255,
// truncated. With two cascading levels at 128, the child shows 128*128/255 = 64. A child set to
// 200 under 128 shows 200*128/255 = 100. Colour (128, 255, 255) under (255, 128, 0) shows (128,
// 128, 0).
TEST_F(NodeTest, ColourAndOpacityCascadeTable)
{
    const Color3B white = Color3B::WHITE;
    const std::vector<CascadeCase> cases = {
        {"without cascade children keep their own",
         [](Node* p, Node*) {
             p->setOpacity(128);
             p->setColor(Color3B(100, 100, 100));
         },
         128, 255, 255, 255, Color3B(100, 100, 100), white, white},
        {"a cascading parent scales its children, not further",
         [](Node* p, Node*) {
             p->setCascadeOpacityEnabled(true);
             p->setOpacity(128);
         },
         128, 128, 255, 255, white, white, white},
        {"two cascading levels multiply",
         [](Node* p, Node* c) {
             p->setCascadeOpacityEnabled(true);
             c->setCascadeOpacityEnabled(true);
             p->setOpacity(128);
             c->setOpacity(128);
         },
         128, 64, 128, 64, white, white, white},
        {"opacity 0 hides the children but keeps their own value",
         [](Node* p, Node*) {
             p->setCascadeOpacityEnabled(true);
             p->setOpacity(0);
         },
         0, 0, 255, 255, white, white, white},
        {"a child's own change keeps the cascade",
         [](Node* p, Node* c) {
             p->setCascadeOpacityEnabled(true);
             p->setOpacity(128);
             c->setOpacity(200);
         },
         128, 100, 200, 255, white, white, white},
        {"switching opacity cascade off restores the children",
         [](Node* p, Node*) {
             p->setCascadeOpacityEnabled(true);
             p->setOpacity(128);
             p->setCascadeOpacityEnabled(false);
         },
         128, 255, 255, 255, white, white, white},
        {"colour cascades channel by channel",
         [](Node* p, Node* c) {
             p->setCascadeColorEnabled(true);
             p->setColor(Color3B(255, 128, 0));
             c->setColor(Color3B(128, 255, 255));
         },
         255, 255, 255, 255, Color3B(255, 128, 0), Color3B(128, 128, 0), white},
        {"switching colour cascade off restores the children only",
         [](Node* p, Node* c) {
             p->setCascadeColorEnabled(true);
             c->setColor(Color3B(128, 255, 255));
             p->setColor(Color3B(255, 128, 0));
             p->setCascadeColorEnabled(false);
         },
         255, 255, 255, 255, Color3B(255, 128, 0), Color3B(128, 255, 255), white},
    };

    for (const CascadeCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Node* parent = make("P");
        Node* child = make("c");
        Node* grand = make("g");
        parent->addChild(child);
        child->addChild(grand);
        // Steps run after the tree is built, so the cascade must reach children that already
        // exist.
        row.steps(parent, child);
        EXPECT_EQ(parent->getDisplayedOpacity(), row.parentDisplayed);
        EXPECT_EQ(child->getDisplayedOpacity(), row.childDisplayed);
        EXPECT_EQ(child->getOpacity(), row.childReal);
        EXPECT_EQ(grand->getDisplayedOpacity(), row.grandDisplayed);
        EXPECT_EQ(parent->getDisplayedColor(), row.parentColor);
        EXPECT_EQ(child->getDisplayedColor(), row.childColor);
        EXPECT_EQ(grand->getDisplayedColor(), row.grandColor);
    }
}

// A child added under a cascading parent shows the parent's opacity and colour at once, while its
// own values stay 255 and white.
TEST_F(NodeTest, AChildAddedToACascadingParentTakesItsValues)
{
    Node* parent = make("P");
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 128, 0));

    RecordingNode* child = make("c");
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getColor(), Color3B::WHITE);
    // The vertices hook heard of it.
    EXPECT_GT(child->colorUpdates, 0);
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

// ---------------------------------------------------------------------------------------------
// Script hooks

class FakeScriptEngine : public ScriptEngineProtocol
{
public:
    // handled is what sendEvent returns; events receives, in order, the integer each event
    // carries.
    FakeScriptEngine(ScriptType type, int handled, std::vector<int>* events)
        : _type(type), _handled(handled), _events(events)
    {
    }
    ScriptType getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent* event) override
    {
        // Assumes the event data is a BasicScriptData whose value points to an int, as it is for
        // the node lifecycle events these tests expect.
        auto* data = static_cast<BasicScriptData*>(event->data);
        _events->push_back(*static_cast<int*>(data->value));
        return _handled;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }

private:
    ScriptType _type;
    int _handled;
    std::vector<int>* _events;
};

// An engine that answers 0 receives one event for each of the five lifecycle calls, in call order,
// and the node still does its own work.
TEST_F(NodeTest, LifecycleCallsReachAnInstalledScriptEngine)
{
    std::vector<int> events;
    ScriptEngineManager::getInstance()->setScriptEngine(
        new FakeScriptEngine(kScriptTypeLua, 0, &events));
    Node* lua = make("lua");
    lua->onEnter();
    lua->onEnterTransitionDidFinish();
    lua->onExitTransitionDidStart();
    lua->onExit();
    lua->cleanup();
    EXPECT_THAT(events, ElementsAre(kNodeOnEnter, kNodeOnEnterTransitionDidFinish,
                                    kNodeOnExitTransitionDidStart, kNodeOnExit, kNodeOnCleanup));

    // A script that handles the call replaces the node's own work.
    events.clear();
    ScriptEngineManager::getInstance()->setScriptEngine(
        new FakeScriptEngine(kScriptTypeJavascript, 1, &events));
    Node* js = make("js");
    js->onEnter();
    EXPECT_FALSE(js->isRunning());
    EXPECT_THAT(events, ElementsAre(kNodeOnEnter));
    // With the engine removed, onEnter sends nothing; the events list keeps only the earlier
    // entry, and the node runs.
    ScriptEngineManager::getInstance()->removeScriptEngine();

    // Without an engine nothing is sent.
    Node* plain = make("plain");
    plain->onEnter();
    EXPECT_TRUE(plain->isRunning());
    EXPECT_THAT(events, ElementsAre(kNodeOnEnter));
}

} // namespace
