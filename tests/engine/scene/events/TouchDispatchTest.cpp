/*
 * Table-driven tests of touch dispatch. Each Row builds a fresh node tree under the running scene
 * and adds one-by-one listeners whose onTouchBegan answers follow a script, plus an optional
 * all-at-once listener on the root layer. It then runs its Steps and compares the recorded trace
 * with the expected one. The fixture owns the Director setup, a virtual clock advanced once per
 * frame(), the named nodes, and the Touch objects kept by id, so a later BEGAN with the same id
 * hands the dispatcher the same Touch pointer. The later tests check the claimed-touch lists
 * directly: lost ends, queued clones and nested deliveries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchAllAtOnce.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/TempDir.h"

using namespace e2d;

namespace {

using Trace = std::vector<std::string>;
using Code = EventTouch::EventCode;

/** What a step of a row does: post a touch event, or change the dispatcher or a node. */
enum class Op
{
    BEGAN,
    MOVED,
    ENDED,
    CANCELLED,
    DISABLE,
    ENABLE,
    PAUSE,
    RESUME,
};

// One scripted action; only the fields its op reads are filled, the others stay empty.
struct Step
{
    Op op;
    std::vector<int> touches; // touch ids, for the touch events
    std::string node;         // for PAUSE and RESUME
};

// Builders so a row's step list reads as began({1, 2}), pause("C") and so on, leaving unused
// fields empty.
Step began(std::vector<int> ids) { return {Op::BEGAN, std::move(ids), {}}; }
Step moved(std::vector<int> ids) { return {Op::MOVED, std::move(ids), {}}; }
Step ended(std::vector<int> ids) { return {Op::ENDED, std::move(ids), {}}; }
Step cancelled(std::vector<int> ids) { return {Op::CANCELLED, std::move(ids), {}}; }
Step disable() { return {Op::DISABLE, {}, {}}; }
Step enable() { return {Op::ENABLE, {}, {}}; }
Step pause(const char* node) { return {Op::PAUSE, {}, node}; }
Step resume(const char* node) { return {Op::RESUME, {}, node}; }

// An extra action a one-by-one listener takes from inside its own callbacks, to test stops and
// self-removal in the middle of a delivery.
enum class Hook
{
    NONE,
    STOP_IN_BEGAN,
    STOP_IN_ENDED,
    UNREGISTER_IN_BEGAN,
};

/** A one-by-one listener on one of the scene's nodes. `answers` holds what its onTouchBegan
 *  returns at each call in turn ('Y' claims, 'N' refuses); the last answer repeats. */
struct ListenerSetup
{
    const char* node;
    // For example "YN" claims at the first onTouchBegan and refuses at the second and every later
    // one; it must not be empty, since the index below is clamped to size() - 1.
    const char* answers;
    bool swallows;
    Hook hook = Hook::NONE;
};

// One table case: the listeners to add, the scripted steps and the full trace they must leave,
// compared in order.
struct Row
{
    const char* what;
    std::vector<ListenerSetup> listeners;
    bool allAtOnce; // an all-at-once listener on the layer that holds every node
    std::vector<Step> steps;
    // Entries such as "C began 1" from one-by-one listeners or "all moved 1 2" from the
    // all-at-once one, in call order.
    Trace expected;
};

// Puts a space before each id, so {1, 2} gives " 1 2" and an empty list gives an empty string; the
// leading space joins it to the phase word in the trace.
std::string ids(const std::vector<Touch*>& touches)
{
    std::string text;
    for (const Touch* touch : touches)
        text += " " + std::to_string(touch->getID());
    return text;
}

class TouchDispatchTest : public ::testing::Test
{
protected:
    // _dataHome is declared before _env, so the directory exists when its path is handed to _env;
    // the virtual clock is installed for the fixture's lifetime and removed in the destructor.
    TouchDispatchTest() : _env("XDG_DATA_HOME", _dataHome.path()) { Clock::install(&_clock); }
    ~TouchDispatchTest() override { Clock::install(nullptr); }

    void SetUp() override
    {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        // The Director is a shared singleton, so the dispatcher is re-enabled in case an earlier
        // test left it disabled.
        dispatcher->setEnabled(true);
        scene = Scene::create();
        director->runWithScene(scene);
        // runWithScene may take effect only on a later main loop pass; up to three frames run
        // before the assertion demands the scene be current.
        for (int i = 0; i < 3 && director->getRunningScene() != scene; ++i)
            frame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    void TearDown() override
    {
        // Drops the fixture's reference to each Touch created with new by touch().
        for (auto& touch : touches)
            touch.second->release();
        // Drains autoreleased listeners and nodes before ending the director, and again after the
        // main loop pass that handles the end.
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Advances the virtual clock by a fixed step and runs one main loop pass; tests call it after
    // adding listeners and after removing a row's tree.
    void frame()
    {
        _clock.advance(16667);
        director->mainLoop();
    }

    // Creates a node, adds it under parent at the given local z order and records it by name,
    // replacing any earlier node of that name in the map.
    Node* layer(Node* parent, const char* name, int localZOrder = 0)
    {
        Node* node = Node::create();
        parent->addChild(node, localZOrder);
        nodes[name] = node;
        return node;
    }

    /** Under one root layer: G at global z 1 (added first), then A, B and C at z 0, and K under C
     *  at local z -1. Front-most first: G, C, K, B, A. */
    Node* buildTree()
    {
        Node* root = layer(scene, "root");
        layer(root, "G")->setGlobalZOrder(1);
        layer(root, "A");
        layer(root, "B");
        Node* c = layer(root, "C");
        layer(c, "K", -1);
        return root;
    }

    // Returns the Touch for an id, creating it on first use at (10 * id, 20 * id), so id 2 sits at
    // (20, 40). Later calls return the same object, which is how rows model a new finger reusing
    // an old touch's address.
    Touch* touch(int id)
    {
        auto found = touches.find(id);
        if (found != touches.end())
            return found->second;
        auto* created = new Touch();
        created->setTouchInfo(id, 10.0f * id, 20.0f * id);
        touches[id] = created;
        return created;
    }

    /** Posts one touch event as the GL view does: built on the stack for one dispatch. */
    void post(Code code, const std::vector<int>& touchIDs)
    {
        // The event's touch list lives only for this dispatchEvent call; a listener that posts
        // from inside a callback gets a separate event of its own.
        EventTouch event;
        event.setEventCode(code);
        // Touches are added in the order given, so ended({2, 1}) reaches one-by-one listeners with
        // 2 before 1.
        for (int id : touchIDs)
            event.addTouch(touch(id));
        dispatcher->dispatchEvent(&event);
    }

    void addOneByOne(const ListenerSetup& setup)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        Node* node = nodes.at(setup.node);
        const std::string name = setup.node;
        // Checks that the dispatcher set the current target to this listener's node, then logs an
        // entry such as "C began 1".
        auto record = [this, node, name](const char* phase, Touch* t, Event* event) {
            EXPECT_EQ(event->getCurrentTarget(), node) << name;
            trace.push_back(name + " " + phase + " " + std::to_string(t->getID()));
        };
        // Held through shared_ptr because the [=] lambda below is not mutable: it copies the
        // pointer but can still raise the count it points to.
        auto calls = std::make_shared<size_t>(0);
        const std::string answers = setup.answers;
        const Hook hook = setup.hook;
        listener->onTouchBegan = [=](Touch* t, Event* event) {
            record("began", t, event);
            // Picks this call's answer, clamped to the last one: with "YN", calls 0, 1 and 2 read
            // 'Y', 'N', 'N'.
            const size_t call = std::min(*calls, answers.size() - 1);
            ++*calls;
            // Hooks act before the answer is returned, so the dispatcher sees the stop or the
            // removal while still inside onTouchBegan.
            if (hook == Hook::STOP_IN_BEGAN)
                event->stopPropagation();
            if (hook == Hook::UNREGISTER_IN_BEGAN)
                dispatcher->removeEventListener(listener);
            return answers[call] == 'Y';
        };
        listener->onTouchMoved = [=](Touch* t, Event* event) { record("moved", t, event); };
        listener->onTouchEnded = [=](Touch* t, Event* event) {
            record("ended", t, event);
            if (hook == Hook::STOP_IN_ENDED)
                event->stopPropagation();
        };
        listener->onTouchCancelled = [=](Touch* t, Event* event) {
            record("cancelled", t, event);
        };
        listener->setSwallowTouches(setup.swallows);
        // Scene-graph priority ties the listener's turn to its node's place in the tree, which the
        // rows' expected orders rely on.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    void addAllAtOnce(Node* node)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Returns one callback per phase that logs entries such as "all began 1 2"; phase points
        // to a string literal, which outlives the callback.
        auto record = [this, node](const char* phase) {
            return [this, node, phase](const std::vector<Touch*>& list, Event* event) {
                EXPECT_EQ(event->getCurrentTarget(), node);
                trace.push_back(std::string("all ") + phase + ids(list));
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    // Maps a Step onto a post or a dispatcher call; each case returns its void expression, so none
    // falls through.
    void run(const Step& step)
    {
        switch (step.op)
        {
        case Op::BEGAN:
            return post(Code::BEGAN, step.touches);
        case Op::MOVED:
            return post(Code::MOVED, step.touches);
        case Op::ENDED:
            return post(Code::ENDED, step.touches);
        case Op::CANCELLED:
            return post(Code::CANCELLED, step.touches);
        case Op::DISABLE:
            return dispatcher->setEnabled(false);
        case Op::ENABLE:
            return dispatcher->setEnabled(true);
        case Op::PAUSE:
            // nodes.at throws if a row names a node that buildTree did not create.
            return dispatcher->pauseEventListenersForTarget(nodes.at(step.node));
        case Op::RESUME:
            return dispatcher->resumeEventListenersForTarget(nodes.at(step.node));
        }
    }

    // Each row gets a fresh tree and fresh touches, so no claim or pause set in one row reaches
    // the next.
    void runRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.what);
            trace.clear();
            Node* root = buildTree();
            for (const ListenerSetup& setup : row.listeners)
                addOneByOne(setup);
            if (row.allAtOnce)
                addAllAtOnce(root);
            // One frame after registration, before any touch is posted.
            frame();

            for (const Step& step : row.steps)
                run(step);
            // Compared only after all steps, so a missing, extra or misordered callback anywhere
            // in the row shows as one mismatch.
            EXPECT_EQ(trace, row.expected);

            // Re-enabled first because a row may end with the dispatcher disabled.
            dispatcher->setEnabled(true);
            dispatcher->removeEventListenersForTarget(root, true);
            root->removeFromParent();
            nodes.clear();
            // Touches are released and forgotten so the next row's ids create new Touch objects.
            for (auto& t : touches)
                t.second->release();
            touches.clear();
            frame();
        }
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    // Named nodes of the current row or test, filled by layer() and cleared after each row.
    std::map<std::string, Node*> nodes;
    // Touch objects by id, created by touch() and released in runRows and TearDown.
    std::map<int, Touch*> touches;
    Trace trace;

private:
    e2d_test::TempDir _dataHome;
    e2d_test::ScopedEnv _env;
    VirtualClock _clock;
};

TEST_F(TouchDispatchTest, ClaimsSwallowingAndAllAtOnceListeners)
{
    // Names for the swallows field, so each listener in a row reads as swallow or through.
    const bool swallow = true;
    const bool through = false;
    // In the two-touch row, C answers "YN": touch 1 is claimed and swallowed and touch 2 is
    // refused, so the all-at-once lists carry only 2.
    runRows({
        {"a swallowing claimer hides the touch from the one behind at every phase",
         {{"C", "Y", swallow}, {"B", "Y", through}},
         false,
         {began({1}), moved({1}), ended({1})},
         {"C began 1", "C moved 1", "C ended 1"}},
        {"without swallowing both claim and get every phase, front-most first",
         {{"C", "Y", through}, {"B", "Y", through}},
         false,
         {began({1}), moved({1}), ended({1})},
         {"C began 1", "B began 1", "C moved 1", "B moved 1", "C ended 1", "B ended 1"}},
        {"order: global z 1 first, a child at local z -1 right behind its parent",
         {{"A", "Y", through},
          {"B", "Y", through},
          {"C", "Y", through},
          {"K", "Y", through},
          {"G", "Y", through}},
         false,
         {began({1}), cancelled({1})},
         {"G began 1", "C began 1", "K began 1", "B began 1", "A began 1", "G cancelled 1",
          "C cancelled 1", "K cancelled 1", "B cancelled 1", "A cancelled 1"}},
        {"a swallowing child behind its parent still hides the touch from the layers behind",
         {{"C", "N", through}, {"K", "Y", swallow}, {"B", "Y", through}},
         false,
         {began({1}), moved({1})},
         {"C began 1", "K began 1", "K moved 1"}},
        {"two touches, the front claims only the first: all-at-once gets the second",
         {{"C", "YN", swallow}},
         true,
         {began({1, 2}), moved({1, 2}), ended({1, 2})},
         {"C began 1", "C began 2", "all began 2", "C moved 1", "all moved 2", "C ended 1",
          "all ended 2"}},
        {"every touch swallowed: the all-at-once listener is never called",
         {{"C", "Y", swallow}},
         true,
         {began({1, 2}), moved({1, 2}), ended({2, 1})},
         {"C began 1", "C began 2", "C moved 1", "C moved 2", "C ended 2", "C ended 1"}},
        {"a claimer that does not swallow leaves the touch to all-at-once listeners",
         {{"C", "Y", through}},
         true,
         {began({1}), ended({1})},
         {"C began 1", "all began 1", "C ended 1", "all ended 1"}},
        {"a refusing listener gets no follow-ups",
         {{"C", "N", through}, {"B", "Y", through}},
         false,
         {began({1}), moved({1}), cancelled({1})},
         {"C began 1", "B began 1", "B moved 1", "B cancelled 1"}},
        {"an unclaimed MOVED still reaches the all-at-once listener",
         {{"C", "N", swallow}},
         true,
         {began({1}), moved({1}), moved({2})},
         {"C began 1", "all began 1", "all moved 1", "all moved 2"}},
        {"ENDED then CANCELLED: nothing the second time",
         {{"C", "Y", swallow}},
         false,
         {began({1}), ended({1}), cancelled({1})},
         {"C began 1", "C ended 1"}},
        {"a stop in the front onTouchBegan ends everything for that event",
         {{"C", "Y", through, Hook::STOP_IN_BEGAN}, {"B", "Y", through}},
         true,
         {began({1, 2}), moved({1, 2})},
         {"C began 1", "C moved 1", "all moved 1 2"}},
        {"a listener that unregisters itself in onTouchBegan neither claims nor swallows",
         {{"C", "Y", swallow, Hook::UNREGISTER_IN_BEGAN}, {"B", "Y", through}},
         true,
         {began({1}), moved({1})},
         {"C began 1", "B began 1", "all began 1", "B moved 1", "all moved 1"}},
        {"no touch listeners at all", {}, false, {began({1}), moved({1}), ended({1})}, {}},
        {"an all-at-once listener alone gets every touch",
         {},
         true,
         {began({1, 2}), cancelled({2, 1})},
         {"all began 1 2", "all cancelled 2 1"}},
        {"a touch event without touches calls nobody",
         {{"C", "Y", through}},
         true,
         {began({}), moved({}), ended({})},
         {}},
    });
}

// A released touch's address often comes back with the next finger; the reused Touch object
// stands for that here. A claim whose end never reached its listener must not survive.
TEST_F(TouchDispatchTest, StaleClaimsDoNotOutliveTheirTouch)
{
    // Each row leaves a claim whose end the listener never saw, then reuses touch 1's object; no
    // moved or ended call may reach the old claimer. In the STOP_IN_ENDED row, B's claim goes away
    // although its ended was cut off, so the second moved reaches only C.
    const bool through = false;
    runRows({
        {"ENDED lost to a disabled dispatcher, then a new BEGAN refused by the old claimer",
         {{"C", "YN", through}},
         false,
         {began({1}), disable(), ended({1}), enable(), began({1}), moved({1}), ended({1})},
         {"C began 1", "C began 1"}},
        {"the new BEGAN also while disabled, MOVED after re-enabling",
         {{"C", "Y", through}},
         false,
         {began({1}), disable(), ended({1}), began({1}), enable(), moved({1}), ended({1})},
         {"C began 1"}},
        {"ENDED while the claimer is paused, then resume and reuse",
         {{"C", "YN", through}},
         false,
         {began({1}), pause("C"), ended({1}), resume("C"), began({1}), moved({1})},
         {"C began 1", "C began 1"}},
        {"an ENDED stopped before it reaches a claimer behind",
         {{"C", "Y", through, Hook::STOP_IN_ENDED}, {"B", "YN", through}},
         false,
         {began({1}), ended({1}), began({1}), moved({1})},
         {"C began 1", "B began 1", "C ended 1", "C began 1", "B began 1", "C moved 1"}},
        {"an end never posted: the next BEGAN of the address drops the old claim",
         {{"C", "YN", through}},
         false,
         {began({1}), began({1}), moved({1})},
         {"C began 1", "C began 1"}},
        {"an end never posted and the next BEGAN lost to a disabled dispatcher",
         {{"C", "Y", through}},
         false,
         {began({1}), disable(), began({1}), enable(), moved({1}), ended({1})},
         {"C began 1"}},
    });
}

// Claims are listed in BEGAN order; MOVED keeps them, while ENDED and CANCELLED each drop only the
// touches they carry.
TEST_F(TouchDispatchTest, ClaimsAreRecordedAndDroppedWithTheirPhases)
{
    Node* node = layer(scene, "N");
    auto* listener = EventListenerTouchOneByOne::create();
    // Claims every touch except id 3, which therefore never appears in the list.
    listener->onTouchBegan = [](Touch* t, Event*) { return t->getID() != 3; };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    frame();

    post(Code::BEGAN, {1, 2, 3});
    EXPECT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{touch(1), touch(2)}));
    post(Code::MOVED, {1, 2, 3});
    EXPECT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{touch(1), touch(2)}));
    post(Code::ENDED, {2});
    EXPECT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{touch(1)}));
    post(Code::CANCELLED, {1});
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

// The end of a touch clears every claim on it, also where the end could not be delivered.
TEST_F(TouchDispatchTest, LostEndsStillClearTheClaims)
{
    struct Case
    {
        const char* what;
        Code code;
        bool disabled;
        bool paused;
        // Whether touch 1 must still be claimed after the event that was not delivered: only for
        // MOVED.
        bool keepsClaim;
    };
    const Case cases[] = {
        {"ENDED to a disabled dispatcher", Code::ENDED, true, false, false},
        {"CANCELLED to a disabled dispatcher", Code::CANCELLED, true, false, false},
        {"ENDED while the claimer is paused", Code::ENDED, false, true, false},
        {"MOVED to a disabled dispatcher", Code::MOVED, true, false, true},
        {"MOVED while the claimer is paused", Code::MOVED, false, true, true},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Node* node = layer(scene, "N");
        int calls = 0;
        auto* listener = EventListenerTouchOneByOne::create();
        // Claims every touch and counts each callback; the BEGAN of 1 and 2 brings calls to 2, so
        // any later callback would raise it.
        listener->onTouchBegan = [&calls](Touch*, Event*) { return ++calls > 0; };
        listener->onTouchMoved = [&calls](Touch*, Event*) { ++calls; };
        listener->onTouchEnded = [&calls](Touch*, Event*) { ++calls; };
        listener->onTouchCancelled = [&calls](Touch*, Event*) { ++calls; };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        frame();

        post(Code::BEGAN, {1, 2});
        // Disabled or paused only for the one event under test; touch 2 is never posted again, so
        // its claim stays in every case.
        dispatcher->setEnabled(!c.disabled);
        if (c.paused)
            dispatcher->pauseEventListenersForTarget(node);
        post(c.code, {1});
        EXPECT_EQ(calls, 2) << "nothing is called meanwhile";
        EXPECT_EQ(listener->getClaimedTouches(),
                  c.keepsClaim ? (std::vector<Touch*>{touch(1), touch(2)})
                               : (std::vector<Touch*>{touch(2)}));

        // Undone before the next case, which adds a new node with the same name.
        dispatcher->setEnabled(true);
        dispatcher->removeEventListenersForTarget(node);
        node->removeFromParent();
        frame();
    }
}

// A listener registered during a delivery waits in the queue; an end posted meanwhile still
// reaches its claims (a clone copies them).
TEST_F(TouchDispatchTest, QueuedListenersLoseTheirClaimsToo)
{
    Node* node = layer(scene, "N");
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher->addEventListenerWithSceneGraphPriority(original, node);
    frame();
    post(Code::BEGAN, {1, 2});

    EventListenerTouchOneByOne* queued = nullptr;
    // The clone is registered while the custom event is being delivered; the assert checks it
    // copied both claims before a CANCELLED for touch 2 is posted from inside the same delivery.
    dispatcher->addCustomEventListener("register", [&](EventCustom*) {
        queued = original->clone();
        dispatcher->addEventListenerWithSceneGraphPriority(queued, node);
        ASSERT_EQ(queued->getClaimedTouches(), (std::vector<Touch*>{touch(1), touch(2)}));
        post(Code::CANCELLED, {2});
    });
    dispatcher->dispatchCustomEvent("register");

    // Both the queued clone and the original must lose touch 2 and keep touch 1.
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->getClaimedTouches(), (std::vector<Touch*>{touch(1)}));
    EXPECT_EQ(original->getClaimedTouches(), (std::vector<Touch*>{touch(1)}));
}

// A listener may post touch events of its own; each delivery keeps its own list of touches.
TEST_F(TouchDispatchTest, NestedTouchDeliveriesKeepTheirOwnTouchLists)
{
    Node* front = layer(scene, "front");
    Node* back = layer(scene, "back");
    // Local z 1 puts front ahead of back in delivery.
    front->setLocalZOrder(1);
    (void)back;

    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    // Claims and swallows only touch 1, and while claiming it posts a MOVED of touches 4, 5 and 6
    // that nobody has claimed.
    swallower->onTouchBegan = [this](Touch* t, Event*) {
        if (t->getID() == 1)
        {
            trace.push_back("inner from one-by-one");
            post(Code::MOVED, {4, 5, 6});
        }
        return t->getID() == 1;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(swallower, front);

    auto* all = EventListenerTouchAllAtOnce::create();
    // Posts a nested MOVED of touch 7 in the middle of the callback, then logs its own list again;
    // "began still 2 3" shows the outer list is unchanged.
    all->onTouchesBegan = [this](const std::vector<Touch*>& list, Event*) {
        trace.push_back("began" + ids(list));
        post(Code::MOVED, {7});
        trace.push_back("began still" + ids(list));
    };
    all->onTouchesMoved = [this](const std::vector<Touch*>& list, Event*) {
        trace.push_back("moved" + ids(list));
    };
    dispatcher->addEventListenerWithSceneGraphPriority(all, back);
    frame();

    post(Code::BEGAN, {1, 2, 3});
    // Touch 1 is swallowed by front, so back's listener begins with 2 and 3 only, while the inner
    // MOVED reaches it whole because front claims none of 4, 5 or 6.
    EXPECT_EQ(trace, (Trace{"inner from one-by-one", "moved 4 5 6", "began 2 3", "moved 7",
                            "began still 2 3"}));
}

} // namespace
