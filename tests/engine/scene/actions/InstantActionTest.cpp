/*
 * Checks the instant actions CallFunc, CallFuncN, RemoveSelf, Show, Hide and Place. They are run
 * through director frames on their own, inside Sequences and Spawns, and as clones and reverses.
 * The tests count how often the functions fire, in which frame an action leaves its node, when a
 * removed node is destroyed, and what an action does before it is started or after it is stopped.
 * `MortalNode` reports its destruction through a bool, so node lifetime can be checked after
 * RemoveSelf.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actions/ActionTestSupport.h"

using namespace e2d;
using e2d_test::MortalNode;

namespace {

class InstantActionTest : public e2d_test::ActionFixture
{
};

// Frame 1 applies progress 0 and frames 2 to 4 add 0.75 s. Frame 5, at index 4, reaches 1 s: the
// call runs once and the sequence leaves the node in that same frame.
TEST_F(InstantActionTest, DelayThenCallRunsOnceInTheFrameThatReachesOneSecond)
{
    Node* node = addNode();
    int calls = 0;
    node->runAction(
        Sequence::create(DelayTime::create(1.0f), CallFunc::create([&] { ++calls; }), nullptr));

    // The first frame applies progress 0; four quarters later the second reaches 1 s.
    const int callsAfter[] = {0, 0, 0, 0, 1, 1, 1};
    const int actionsAfter[] = {1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        advance(0.25f);
        EXPECT_EQ(calls, callsAfter[i]);
        EXPECT_EQ(actionCount(node), actionsAfter[i]);
    }
}

// Both functions run in the first frame while the sequence is still on the node. The frames that
// finish it call neither function again.
TEST_F(InstantActionTest, TwoCallsInASequenceBothRunInItsFirstStepOnly)
{
    Node* node = addNode();
    std::vector<std::string> calls;
    node->runAction(Sequence::create(CallFunc::create([&] { calls.push_back("a"); }),
                                     CallFunc::create([&] { calls.push_back("b"); }), nullptr));

    advance(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(actionCount(node), 1);
    advance(0.25f);
    advance(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(actionCount(node), 0);
}

// Each function runs once in each of the spawn's two steps, so every function name appears twice.
// A one-call spawn behaves the same, and its filler adds no call.
TEST_F(InstantActionTest, ASpawnOfInstantActionsRunsThemInBothItsSteps)
{
    const struct
    {
        const char* name;
        bool pair;
        std::vector<std::string> expected;
    } cases[] = {
        {"two calls", true, {"a", "b", "a", "b"}},
        {"one call with the filler", false, {"a", "a"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        std::vector<std::string> calls;
        CallFunc* a = CallFunc::create([&] { calls.push_back("a"); });
        CallFunc* b = CallFunc::create([&] { calls.push_back("b"); });
        node->runAction(c.pair ? Spawn::create(a, b, nullptr) : Spawn::create(a, nullptr));
        for (int i = 0; i < 4; ++i)
            advance(0.25f);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(actionCount(node), 0);
    }
}

// The test retains `otherAction` itself, so once the node is gone a reference count of 1 shows the
// node's cleanup let go of it. Frames 1 and 2 reach only 0.25 s, which is short of the 0.5 s
// delay. In frame 3 the node is detached, the next call still sees it alive, and it is destroyed
// after the manager's turn.
TEST_F(InstantActionTest, RemoveSelfInASequenceDropsTheNodeAfterTheManagersTurn)
{
    bool destroyed = false;
    MortalNode* node = MortalNode::create(&destroyed);
    scene->addChild(node);
    MoveBy* otherAction = MoveBy::create(10.0f, Vec2(1.0f, 0.0f));
    otherAction->retain();
    node->runAction(otherAction);

    // The call after the removal still meets the node: the manager holds it until its turn ends.
    bool calledOnDetachedLiveNode = false;
    node->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create(true),
                                     CallFuncN::create([&](Node* n) {
                                         calledOnDetachedLiveNode =
                                             n == node && !destroyed && n->getParent() == nullptr;
                                     }),
                                     nullptr));

    advance(0.25f);
    advance(0.25f);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(node->getParent(), scene);

    advance(0.25f);
    EXPECT_TRUE(calledOnDetachedLiveNode);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(scene->getChildrenCount(), 0);
    // The cleanup dropped the node's other action too.
    EXPECT_EQ(otherAction->getReferenceCount(), 1u);
    otherAction->release();
}

// The node is retained so it outlives its removal from the scene. The 10 s delay stays on the node
// only when cleanup is false. The delay is stopped before the release so nothing is left running
// on the node.
TEST_F(InstantActionTest, RemoveSelfCleansUpOnlyWhenAsked)
{
    const struct
    {
        const char* name;
        std::function<Action*(bool cleanup)> make;
    } variants[] = {
        {"create", [](bool cleanup) { return RemoveSelf::create(cleanup); }},
        {"clone", [](bool cleanup) { return RemoveSelf::create(cleanup)->clone(); }},
        {"reverse", [](bool cleanup) { return RemoveSelf::create(cleanup)->reverse(); }},
    };
    for (const auto& v : variants)
    {
        for (bool cleanup : {true, false})
        {
            SCOPED_TRACE(std::string(v.name) + (cleanup ? " with cleanup" : " without"));
            Node* node = addNode();
            node->retain();
            node->runAction(DelayTime::create(10.0f));
            node->runAction(v.make(cleanup));
            advance(0.25f);
            EXPECT_EQ(node->getParent(), nullptr);
            EXPECT_EQ(actionCount(node), cleanup ? 0 : 1);
            node->stopAllActions();
            node->release();
        }
    }
}

// The reverse of a CallFuncN is still a CallFuncN. The original, its clone and its reverse each
// pass the node they run on, not a shared one.
TEST_F(InstantActionTest, CallFuncNAndItsCopiesPassTheirOwnTargets)
{
    Node* a = addNode();
    Node* b = addNode();
    Node* c = addNode();
    std::vector<Node*> seen;
    CallFuncN* call = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    CallFunc* reversed = call->reverse();
    ASSERT_NE(dynamic_cast<CallFuncN*>(reversed), nullptr);

    a->runAction(call);
    b->runAction(call->clone());
    c->runAction(reversed);
    advance(0.25f);
    EXPECT_EQ(seen, (std::vector<Node*>{a, b, c}));
}

/** Show, Hide and Place, their clones and reverses, from both visibilities. */
TEST_F(InstantActionTest, VisibilityAndPlacementTable)
{
    const Vec2 spot(10.0f, 20.0f);
    const struct
    {
        const char* name;
        std::function<Action*()> make;
        bool visibleAfter;  // when the row places, visibility stays as it was
        bool places;
    } rows[] = {
        {"Show", [] { return Show::create(); }, true, false},
        {"Show clone", [] { return Show::create()->clone(); }, true, false},
        {"Show reverse", [] { return Show::create()->reverse(); }, false, false},
        {"Hide", [] { return Hide::create(); }, false, false},
        {"Hide clone", [] { return Hide::create()->clone(); }, false, false},
        {"Hide reverse", [] { return Hide::create()->reverse(); }, true, false},
        {"Place", [&] { return Place::create(spot); }, true, true},
        {"Place clone", [&] { return Place::create(spot)->clone(); }, true, true},
        {"Place reverse", [&] { return Place::create(spot)->reverse(); }, true, true},
    };
    // Each row runs from both visibilities. A row that places keeps the starting visibility, and
    // any other row keeps the starting position.
    for (const auto& row : rows)
    {
        for (bool visibleBefore : {true, false})
        {
            SCOPED_TRACE(std::string(row.name) + (visibleBefore ? " from visible" : " hidden"));
            Node* node = addNode();
            node->setVisible(visibleBefore);
            node->setPosition(1.0f, 2.0f);
            Action* action = row.make();
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->getTarget(), nullptr);
            node->runAction(action);
            advance(0.25f);
            EXPECT_EQ(node->isVisible(), row.places ? visibleBefore : row.visibleAfter);
            EXPECT_EQ(node->getPosition(), row.places ? spot : Vec2(1.0f, 2.0f));
            EXPECT_EQ(actionCount(node), 0);
        }
    }
}

// The clone and the reverse call the same function, so one frame counts two calls.
TEST_F(InstantActionTest, CallFuncCopiesCallTheSameFunction)
{
    Node* node = addNode();
    int calls = 0;
    CallFunc* call = CallFunc::create([&] { ++calls; });
    node->runAction(call->clone());
    node->runAction(call->reverse());
    advance(0.25f);
    EXPECT_EQ(calls, 2);
}

// Actions holding empty functions still finish in one frame and leave the node.
TEST_F(InstantActionTest, EmptyFunctionsDoNothing)
{
    Node* node = addNode();
    CallFunc* call = CallFunc::create(std::function<void()>());
    CallFuncN* callN = CallFuncN::create(std::function<void(Node*)>());
    node->runAction(call);
    node->runAction(call->clone());
    node->runAction(callN);
    node->runAction(callN->clone());
    advance(0.25f);
    EXPECT_EQ(actionCount(node), 0);
}

/** Before a start and after `stop` only `CallFunc` acts: its function needs no node. */
TEST_F(InstantActionTest, WithoutATargetOnlyCallFuncActs)
{
    // Each action is updated once before any start and once after `stop`. Between those,
    // visibility is set to the opposite of what the action would set, so any effect on the node
    // would show. Only CallFunc counts, once per update, giving 2.
    int calls = 0;
    int nodeCalls = 0;
    const struct
    {
        const char* name;
        std::function<Action*()> make;
        int callsExpected;
        bool visible;  // what the action would change, had it a node
    } rows[] = {
        {"Show", [] { return Show::create(); }, 0, false},
        {"Hide", [] { return Hide::create(); }, 0, true},
        {"RemoveSelf", [] { return RemoveSelf::create(true); }, 0, true},
        {"Place", [] { return Place::create(Vec2(5.0f, 5.0f)); }, 0, true},
        {"CallFuncN", [&] { return CallFuncN::create([&](Node*) { ++nodeCalls; }); }, 0, true},
        {"CallFunc", [&] { return CallFunc::create([&] { ++calls; }); }, 2, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        calls = 0;
        nodeCalls = 0;
        Node* node = addNode();
        Action* action = row.make();

        action->update(1.0f);  // never started
        action->startWithTarget(node);
        action->stop();
        node->setVisible(row.visible);
        action->update(1.0f);  // stopped

        EXPECT_EQ(calls, row.callsExpected);
        EXPECT_EQ(nodeCalls, 0);
        EXPECT_EQ(node->isVisible(), row.visible);
        EXPECT_EQ(node->getParent(), scene);
        EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    }
}

} // namespace
