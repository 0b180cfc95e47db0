/*
 * Tests the event dispatcher's delivery order and bookkeeping with two fixtures: one builds a bare
 * dispatcher with fixed-priority listeners, the other uses the director's dispatcher and a running
 * scene whose nodes carry scene-graph listeners. Probe reads the dispatcher's protected state
 * through member pointers, so tests can check dirty flags, dirty nodes, the add queue and filed
 * counts between dispatches. Every listener is a CountedListener that bumps a shared counter when
 * destroyed and, through tracingListener, appends its name to a Trace, so each test asserts on the
 * order of names after a post. Many tests change listeners from inside callbacks to check that
 * such changes wait until the delivery ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventKeyboard.h"
#include "foundation/events/EventListenerCustom.h"
#include "foundation/events/EventListenerKeyboard.h"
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

// Flag value an id holds after fixed-priority listeners were added and before a dispatch of that
// id sorts them; Probe::dirtyFlags is compared against it.
const unsigned FIXED_DIRTY = 1;
// Flag value an id holds when scene-graph listeners await sorting, as seen below while no scene
// runs.
const unsigned SCENE_GRAPH_DIRTY = 2;

/** Reaches the dispatcher's protected parts: member pointers taken here apply to any dispatcher,
 *  the director's included. */
struct Probe : EventDispatcher
{
    // The member pointer is formed through Probe to pass the access check, but it is applied to d,
    // which is any dispatcher and need not be a Probe.
    static void addFixed(EventDispatcher* d, EventListener* listener, int priority)
    {
        (d->*(&Probe::addEventListenerWithFixedPriority))(listener, priority);
    }
    static unsigned dirtyFlags(EventDispatcher* d, const std::string& id)
    {
        const auto& flags = d->*(&Probe::_priorityDirtyFlagMap);
        auto found = flags.find(id);
        // An id with no entry reads as 0, the same as an id whose sort is done.
        return found == flags.end() ? 0u : static_cast<unsigned>(found->second);
    }
    static bool isDirtyNode(EventDispatcher* d, Node* node)
    {
        // True while the node waits in the dispatcher's set of nodes whose order changed since the
        // last sort.
        return (d->*(&Probe::_dirtyNodes)).count(node) != 0;
    }
    // Listeners registered during a delivery wait here, as the tests inside callbacks show, until
    // that delivery ends.
    static size_t queued(EventDispatcher* d) { return (d->*(&Probe::_toAddedListeners)).size(); }
    /** Listeners in the id's sequences, unregistered ones included; -1 without an entry. */
    static long filed(EventDispatcher* d, const std::string& id)
    {
        const auto& map = d->*(&Probe::_listenerMap);
        auto found = map.find(id);
        // Both the registered and the removed-but-not-purged listeners count, so a listener
        // removed mid-delivery still shows here until the delivery ends.
        return found == map.end() ? -1 : static_cast<long>(found->second->size());
    }
};

/** A custom listener that counts its destruction. */
class CountedListener : public EventListenerCustom
{
public:
    // Follows the usual create pattern: the new object starts with one reference, which
    // autorelease hands to the current pool, so a registering dispatcher adds its own.
    static CountedListener* create(const std::string& id,
                                   const std::function<void(EventCustom*)>& callback,
                                   int* destroyed)
    {
        auto* listener = new CountedListener(destroyed);
        listener->init(id, callback);
        listener->autorelease();
        return listener;
    }
    // Writes through the stored pointer, so the counter must outlive every listener; both fixtures
    // keep it as a member.
    ~CountedListener() override { ++*_destroyed; }

private:
    // Private, so listeners are only built through create and always start autoreleased.
    explicit CountedListener(int* destroyed) : _destroyed(destroyed) {}
    int* _destroyed;
};

using Trace = std::vector<std::string>;

/** A counted listener of `id` that writes its name into the trace, then runs `extra`. */
template <class Counter>
CountedListener* tracingListener(const std::string& id, const std::string& name, Trace* trace,
                                 Counter* destroyed, std::function<void(EventCustom*)> extra)
{
    // The callback keeps the trace pointer, so the trace must outlive the listener, as the fixture
    // members do.
    return CountedListener::create(
        id,
        [trace, name, extra](EventCustom* event) {
            // The name is recorded before extra runs, so a listener that stops propagation or
            // removes itself still appears in the trace.
            trace->push_back(name);
            if (extra)
                extra(event);
        },
        destroyed);
}

// -------------------------------------------------------------------------------------------
// Without nodes: fixed priorities

class EventDispatcherFixedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created with one reference of its own, which TearDown releases.
        dispatcher = new EventDispatcher();
        // Enabled explicitly so every test starts from a delivering dispatcher.
        dispatcher->setEnabled(true);
    }
    void TearDown() override { dispatcher->release(); }

    // Listeners default to id X. The pool keeps one reference each, so removing a listener from
    // the dispatcher alone does not free it until the pool is cleared.
    CountedListener* add(int priority, const std::string& name, const std::string& id = "X",
                         std::function<void(EventCustom*)> extra = {})
    {
        auto* listener = tracingListener(id, name, &trace, &destroyed, std::move(extra));
        Probe::addFixed(dispatcher, listener, priority);
        return listener;
    }

    AutoreleasePool pool; // outlives the dispatcher: it drops the creators' references last
    EventDispatcher* dispatcher = nullptr;
    Trace trace;
    int destroyed = 0;
};

// Adds priorities out of order and checks that one sort happens lazily at the first dispatch of X,
// giving -10, -3, 1, 2, 5.
TEST_F(EventDispatcherFixedTest, FixedPrioritiesGoFromLowestToHighestAndResortLazily)
{
    for (int priority : {5, -3, 1, -10, 2})
        add(priority, std::to_string(priority));
    // A second id keeps its own flag, so a dispatch of X leaves Y unsorted.
    add(-100, "other id", "Y");
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), FIXED_DIRTY);

    dispatcher->dispatchCustomEvent("X");
    EXPECT_EQ(trace, (Trace{"-10", "-3", "1", "2", "5"}));
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), 0u);
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "Y"), FIXED_DIRTY) << "only the posted id is sorted";

    trace.clear();
    add(-4, "-4");
    // Priority 0 is refused for fixed registration, so that name never reaches the trace.
    add(0, "zero is refused");
    dispatcher->dispatchCustomEvent("X");
    EXPECT_EQ(trace, (Trace{"-10", "-4", "-3", "1", "2", "5"}));
}

TEST_F(EventDispatcherFixedTest, CustomListenerConvenienceComesAfterNegativeFixedListeners)
{
    int payload = 7;
    void* seen = nullptr;
    // Starts non-null so the check below proves the callback overwrote it with the event's current
    // target, which is null for a listener bound to no node.
    Node* target = reinterpret_cast<Node*>(&payload);
    EventListenerCustom* custom = dispatcher->addCustomEventListener("X", [&](EventCustom* event) {
        trace.push_back("custom");
        seen = event->getUserData();
        target = event->getCurrentTarget();
    });
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->isRegistered());
    EXPECT_FALSE(custom->isPaused());
    EXPECT_EQ(custom->getReferenceCount(), 2u); // the pool's and the dispatcher's
    // The trace below shows the convenience listener ranks after a negative fixed priority.
    add(-1, "negative");

    dispatcher->dispatchCustomEvent("X", &payload);
    EXPECT_EQ(trace, (Trace{"negative", "custom"}));
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(target, nullptr);

    dispatcher->removeEventListener(custom);
    // Removal dropped the dispatcher's reference; the pool's stays until TearDown.
    EXPECT_EQ(custom->getReferenceCount(), 1u);
    trace.clear();
    dispatcher->dispatchCustomEvent("X");
    EXPECT_EQ(trace, (Trace{"negative"}));

    // A null callback makes the convenience method return null instead of a listener.
    EXPECT_EQ(dispatcher->addCustomEventListener("X", nullptr), nullptr);
}

// A keyboard and a custom listener at the same priority: each dispatch reaches only the listener
// whose type matches the event.
TEST_F(EventDispatcherFixedTest, EventsReachOnlyTheListenersOfTheirKind)
{
    std::vector<EventKeyboard::KeyCode> pressed;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) { pressed.push_back(code); };
    Probe::addFixed(dispatcher, keyboard, 1);
    add(1, "custom");

    EventKeyboard key(EventKeyboard::KeyCode::KEY_ENTER, true);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(pressed, std::vector<EventKeyboard::KeyCode>{EventKeyboard::KeyCode::KEY_ENTER});
    EXPECT_TRUE(trace.empty());

    dispatcher->dispatchCustomEvent("X");
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(trace, (Trace{"custom"}));
}

TEST_F(EventDispatcherFixedTest, TouchEventReachesItsListenerAndLeavesNoDeliveryOpen)
{
    int began = 0;
    auto* touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    Probe::addFixed(dispatcher, touchListener, -1);

    // Created with new, so this test owns a reference and releases it at the end.
    auto* touch = new Touch();
    EventTouch event;
    // BEGAN is the code that makes the one-by-one listener call onTouchBegan.
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(touch);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(began, 1);

    // With the delivery closed again, a new listener is filed at once rather than queued.
    add(1, "later");
    EXPECT_EQ(Probe::queued(dispatcher), 0u);
    // The new listener is in X's sequence already, not waiting for a later delivery.
    EXPECT_EQ(Probe::filed(dispatcher, "X"), 1);
    touch->release();
}

TEST_F(EventDispatcherFixedTest, DisabledDispatcherDeliversNothingAndKeepsTheDirtyFlags)
{
    add(2, "b");
    add(1, "a");
    // A disabled dispatch must not consume the pending sort: the flag stays FIXED_DIRTY and the
    // next enabled dispatch still sorts a before b.
    dispatcher->setEnabled(false);
    EXPECT_FALSE(dispatcher->isEnabled());

    dispatcher->dispatchCustomEvent("X");
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), FIXED_DIRTY);

    dispatcher->setEnabled(true);
    dispatcher->dispatchCustomEvent("X");
    EXPECT_EQ(trace, (Trace{"a", "b"}));
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), 0u);
}

TEST_F(EventDispatcherFixedTest, DestructorReleasesTheInternalIdListenersToo)
{
    auto noop = [](EventCustom*) {};
    // Listeners under this id are spared by removeAllEventListeners.
    const std::string internalID = "event_come_to_foreground";
    Probe::addFixed(dispatcher, CountedListener::create(internalID, noop, &destroyed), 1);
    Probe::addFixed(dispatcher, CountedListener::create("X", noop, &destroyed), 1);
    // With the pool cleared the dispatcher holds the only references, so the counter measures the
    // dispatcher's own releases.
    pool.clear();
    EXPECT_EQ(destroyed, 0);

    dispatcher->removeAllEventListeners();
    EXPECT_EQ(destroyed, 1) << "removeAllEventListeners spares the internal id";

    // Releasing the dispatcher frees the spared listener too, making the count 2.
    dispatcher->release();
    dispatcher = new EventDispatcher(); // for TearDown
    EXPECT_EQ(destroyed, 2);
}

// -------------------------------------------------------------------------------------------
// With nodes: the director's dispatcher and running scene

class EventDispatcherSceneTest : public ::testing::Test
{
protected:
    // _dataHome is declared before _env, so the directory exists when the variable is set and is
    // removed after it is restored; the virtual clock makes each frame advance by the same step.
    EventDispatcherSceneTest() : _env("XDG_DATA_HOME", _dataHome.path())
    {
        Clock::install(&_clock);
    }
    ~EventDispatcherSceneTest() override { Clock::install(nullptr); }

    void SetUp() override
    {
        // A process-wide singleton; TearDown ends it so each test starts afresh.
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
    }

    void TearDown() override
    {
        // The two clears bracket the final main-loop pass so objects autoreleased before and
        // during it are drained.
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Runs the scene: the first pass after the start is skipped, the next one switches. */
    void runScene()
    {
        director->runWithScene(scene);
        // At most three frames; the loop stops as soon as the scene runs, and the assert reports
        // when it never does.
        for (int i = 0; i < 3 && director->getRunningScene() != scene; ++i)
            frame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    /** One drawn frame: children are sorted by the visit; the pool is drained. */
    void frame()
    {
        // A fixed step keeps frame timing identical on every run.
        _clock.advance(16667);
        director->mainLoop();
    }

    Node* layer(Node* parent, int localZOrder = 0)
    {
        Node* node = Node::create();
        // The local z order given here decides drawing order once a visit sorts the children.
        parent->addChild(node, localZOrder);
        return node;
    }

    /** A listener of `id` bound to `node` that writes its name into the trace. */
    CountedListener* listen(Node* node, const std::string& name,
                            std::function<void(EventCustom*)> extra = {},
                            const std::string& id = "X")
    {
        auto* listener = tracingListener(id, name, &trace, &destroyed, std::move(extra));
        // Binds the listener to the node; it stays paused while the node is not running, as tests
        // below check.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    Trace post(const std::string& id = "X")
    {
        // Cleared first, so the returned copy holds only this dispatch's names.
        trace.clear();
        dispatcher->dispatchCustomEvent(id);
        return trace;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Trace trace;
    int destroyed = 0;

private:
    e2d_test::TempDir _dataHome;
    e2d_test::ScopedEnv _env;
    VirtualClock _clock;
};

TEST_F(EventDispatcherSceneTest, ListenersRankByGlobalZOrderThenDrawingOrder)
{
    runScene();

    struct Case
    {
        const char* what;
        std::function<void(Node* root)> build;
        Trace expected;
    };
    // Each case lists the order the trace must show, front-most drawn first.
    const Case cases[] = {
        {"three layers at z 0: the last added is drawn on top",
         [this](Node* root) {
             listen(layer(root), "A");
             listen(layer(root), "B");
             listen(layer(root), "C");
         },
         {"C", "B", "A"}},
        {"the front-most stops the event",
         [this](Node* root) {
             listen(layer(root), "A");
             listen(layer(root), "B");
             // Stopping propagation in the front-most listener keeps A and B from being called.
             listen(layer(root), "C", [](EventCustom* e) { e->stopPropagation(); });
         },
         {"C"}},
        {"a child at local z -1 is drawn before its parent, one at 0 after it",
         [this](Node* root) {
             Node* parent = layer(root);
             listen(parent, "P");
             listen(layer(parent, 0), "front child");
             listen(layer(parent, -1), "back child"); // added last: the visit sorts it first
         },
         {"front child", "P", "back child"}},
        {"global z 1 ranks above everything at 0, wherever it stands",
         [this](Node* root) {
             Node* a = layer(root);
             // Global z outranks tree position: A was added first yet is reached first.
             a->setGlobalZOrder(1);
             listen(a, "A global 1");
             listen(layer(root), "B");
             Node* c = layer(root);
             listen(c, "C");
             // A child is drawn after its parent at local z 0, so it ranks before C.
             listen(layer(c), "child of C");
         },
         {"A global 1", "child of C", "C", "B"}},
        {"global z -1 ranks below everything at 0",
         [this](Node* root) {
             listen(layer(root), "A");
             Node* b = layer(root);
             b->setGlobalZOrder(-1);
             listen(b, "B global -1");
             listen(layer(root), "C");
         },
         {"C", "A", "B global -1"}},
    };

    // Each case builds under a fresh root, draws a frame so the visit sorts children, posts, then
    // removes the root and draws again so the next case's trace holds only its own names.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Node* root = layer(scene);
        c.build(root);
        frame();
        EXPECT_EQ(post(), c.expected);
        root->removeFromParent();
        frame();
    }
}

TEST_F(EventDispatcherSceneTest, ChildrenAddedOutOfOrderRankByTheirZBeforeAFrameSortsThem)
{
    runScene();
    Node* root = layer(scene);
    // No frame in between: only the dispatcher can put them in drawing order.
    listen(layer(root, 6), "z 6");
    listen(layer(root, 2), "z 2");
    Node* middle = layer(root, 4);
    listen(middle, "z 4");
    listen(layer(middle, -1), "z 4, child at -1");
    // Local z 6 ranks above 4 above 2, and the child at -1 of the z 4 node falls between its
    // parent and the z 2 node.
    EXPECT_EQ(post(), (Trace{"z 6", "z 4", "z 4, child at -1", "z 2"}));
}

TEST_F(EventDispatcherSceneTest, WithoutRunningSceneTheOrderStaysAndSortsOnceOneRuns)
{
    Node* a = layer(scene);
    Node* b = layer(scene);
    Node* c = layer(scene);
    listen(a, "A");
    listen(b, "B");
    listen(c, "C");
    // The node takes the director's dispatcher, so listen registers with the same object this test
    // inspects.
    EXPECT_TRUE(a->getEventDispatcher() == dispatcher);
    // Nothing runs yet, so the listeners are paused: wake them by hand.
    dispatcher->resumeEventListenersForTarget(scene, true);

    // While no scene runs, delivery keeps insertion order.
    EXPECT_EQ(post(), (Trace{"A", "B", "C"}));
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), SCENE_GRAPH_DIRTY) << "the sort waits";

    // Once the scene runs, the pending sort takes effect and the last added is reached first.
    runScene();
    EXPECT_EQ(post(), (Trace{"C", "B", "A"}));
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), 0u);
}

TEST_F(EventDispatcherSceneTest, ListenersPauseAndResumeWithTheirNode)
{
    runScene();
    Node* a = layer(scene);
    Node* b = layer(scene);
    CountedListener* la = listen(a, "A");
    listen(b, "B");
    EXPECT_FALSE(la->isPaused()) << "a running node's listener is active at once";
    EXPECT_EQ(post(), (Trace{"B", "A"}));

    // Pausing the node pauses its listener, so only B is reached until resume.
    a->pause();
    EXPECT_EQ(post(), (Trace{"B"}));
    a->resume();
    EXPECT_EQ(post(), (Trace{"B", "A"}));

    // Off the running scene and back.
    a->retain();
    a->removeFromParentAndCleanup(false);
    EXPECT_TRUE(la->isPaused());
    EXPECT_EQ(post(), (Trace{"B"}));
    scene->addChild(a);
    // Balances the retain above now that the scene holds a again.
    a->release();
    // The frame sorts a, re-added last, in front of b.
    frame();
    EXPECT_EQ(post(), (Trace{"A", "B"})) << "re-added last, so drawn on top";

    // A node that is not running keeps a new listener paused until it enters.
    Node* loose = Node::create();
    CountedListener* lloose = listen(loose, "loose");
    // Paused because loose is not yet part of the running scene.
    EXPECT_TRUE(lloose->isPaused());
    EXPECT_EQ(post(), (Trace{"A", "B"}));
    scene->addChild(loose);
    // Entering the running scene resumes the listener, and the frame puts loose in front.
    frame();
    EXPECT_EQ(post(), (Trace{"loose", "A", "B"}));

    // Registering on a running node wakes every listener of that node, also paused ones.
    b->pause();
    EXPECT_EQ(post(), (Trace{"loose", "A"}));
    listen(b, "B2");
    const Trace got = post();
    // An assert, since the slices below read four elements.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(Trace(got.begin(), got.begin() + 2), (Trace{"loose", "A"}));
    // Listeners of one node share a rank: their order among themselves is not promised.
    EXPECT_EQ(std::set<std::string>(got.begin() + 2, got.end()),
              (std::set<std::string>{"B", "B2"}));
}

TEST_F(EventDispatcherSceneTest, DisabledDispatcherLeavesDirtyNodesAndFlagsAlone)
{
    runScene();
    Node* a = layer(scene);
    listen(a, "A");
    listen(layer(scene), "B");
    frame();
    EXPECT_EQ(post(), (Trace{"B", "A"}));

    // Changing local z marks a as a dirty node.
    a->setLocalZOrder(5);
    EXPECT_TRUE(Probe::isDirtyNode(dispatcher, a));
    dispatcher->setEnabled(false);
    EXPECT_TRUE(post().empty());
    EXPECT_TRUE(Probe::isDirtyNode(dispatcher, a));
    // A disabled dispatch skips the dirty-node pass: a stays in the set and X's flag is not
    // raised.
    EXPECT_EQ(Probe::dirtyFlags(dispatcher, "X"), 0u);

    dispatcher->setEnabled(true);
    // Re-enabled, the frame and post apply the new z, so A with z 5 is reached first.
    frame();
    EXPECT_EQ(post(), (Trace{"A", "B"}));
    EXPECT_FALSE(Probe::isDirtyNode(dispatcher, a));
}

TEST_F(EventDispatcherSceneTest, StoppedEventPostedAgainReachesOnlyTheFirstListener)
{
    runScene();
    int calls = 0;
    listen(layer(scene), "A");
    // B is front-most and stops only the first event it sees.
    listen(layer(scene), "B", [&](EventCustom* e) {
        if (++calls == 1)
            e->stopPropagation();
    });
    frame();

    // One event object dispatched twice: the stop set on the first dispatch stays on it, so the
    // second reaches only B even though B no longer stops it.
    auto* event = new EventCustom("X");
    dispatcher->dispatchEvent(event);
    dispatcher->dispatchEvent(event);
    EXPECT_EQ(trace, (Trace{"B", "B"}));
    event->release();

    EXPECT_EQ(post(), (Trace{"B", "A"})) << "a fresh event goes on";
}

// Deferred changes: while an event is delivered the sequences keep their length and order.

TEST_F(EventDispatcherSceneTest, ListenerRemovingItselfStaysFiledUntilTheDeliveryEnds)
{
    runScene();
    CountedListener* b = nullptr;
    listen(layer(scene), "A");
    // b is assigned before any dispatch runs the callback, which needs it to remove itself.
    b = listen(layer(scene), "B", [&](EventCustom*) {
        dispatcher->removeEventListener(b);
        EXPECT_FALSE(b->isRegistered());
        EXPECT_EQ(b->getAssociatedNode(), nullptr);
        EXPECT_EQ(b->getReferenceCount(), 1u) << "the dispatcher keeps its reference for now";
        EXPECT_EQ(Probe::filed(dispatcher, "X"), 2);
    });
    frame(); // drains the pool: the dispatcher alone holds the listeners

    EXPECT_EQ(post(), (Trace{"B", "A"}));
    // The purge after the delivery drops the dispatcher's reference, the last one after the frame
    // drained the pool.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Probe::filed(dispatcher, "X"), 1);
    EXPECT_EQ(post(), (Trace{"A"}));
}

TEST_F(EventDispatcherSceneTest, ListenerAddedDuringDeliveryIsFiledAfterIt)
{
    runScene();
    Node* back = layer(scene);
    Node* front = layer(scene);
    CountedListener* added = nullptr;
    listen(back, "A", [&](EventCustom*) {
        // Guards against adding a second listener on later posts.
        if (added)
            return;
        added = listen(front, "added");
        EXPECT_EQ(Probe::queued(dispatcher), 1u);
        EXPECT_EQ(added->getReferenceCount(), 2u); // the pool's and the queue's
        EXPECT_EQ(Probe::filed(dispatcher, "X"), 1);
    });
    frame();

    // A listener added mid-delivery is not called by that delivery, even though it ranks in front.
    EXPECT_EQ(post(), (Trace{"A"}));
    EXPECT_EQ(Probe::queued(dispatcher), 0u);
    EXPECT_EQ(Probe::filed(dispatcher, "X"), 2);
    // Filed on a running node, so it is active for the next delivery.
    EXPECT_FALSE(added->isPaused());
    // Drains the pool, leaving the sequence's reference as the only one.
    frame();
    EXPECT_EQ(added->getReferenceCount(), 1u) << "the queue's reference passed to the sequence";
    EXPECT_EQ(post(), (Trace{"added", "A"}));
}

TEST_F(EventDispatcherSceneTest, ListenerAddedAndRemovedInOneDeliveryNeverGetsFiled)
{
    runScene();
    Node* front = layer(scene);
    CountedListener* added = nullptr;
    listen(layer(scene), "A", [&](EventCustom*) {
        // Registered and removed in the same callback, so it never leaves the queue.
        added = listen(front, "added");
        dispatcher->removeEventListener(added);
        EXPECT_FALSE(added->isRegistered());
        EXPECT_EQ(Probe::queued(dispatcher), 0u);
        EXPECT_EQ(added->getReferenceCount(), 1u) << "the queued reference went at the removal";
    });
    frame();

    EXPECT_EQ(post(), (Trace{"A"}));
    EXPECT_EQ(Probe::filed(dispatcher, "X"), 1);
    // The frame drains the pool, which held the last reference.
    frame();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EventDispatcherSceneTest, ListenerRemovedByAnEarlierOneGetsNothing)
{
    runScene();
    CountedListener* a = listen(layer(scene), "A");
    // B ranks in front and removes A before A's turn, so A gets nothing and is freed once the
    // delivery ends.
    listen(layer(scene), "B", [&](EventCustom*) { dispatcher->removeEventListener(a); });
    frame();

    EXPECT_EQ(post(), (Trace{"B"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EventDispatcherSceneTest, RemoveAllInCallbackSparesTheInternalIds)
{
    runScene();
    Node* a = layer(scene);
    Node* b = layer(scene);
    CountedListener* queued = nullptr;
    listen(a, "A");
    // A different id on the same node, to show which listeners the removal purges at once.
    listen(a, "Y", {}, "Y");
    // An internal id, spared by removeAllEventListeners as in the fixed-priority test.
    listen(a, "internal", {}, "event_come_to_foreground");
    listen(b, "B", [&](EventCustom*) {
        queued = listen(a, "queued");
        // Also drops the listener queued just above, so it is never filed.
        dispatcher->removeAllEventListeners();
        EXPECT_EQ(Probe::queued(dispatcher), 0u);
    });
    frame();

    EXPECT_EQ(post(), (Trace{"B"}));
    // The queued listener was autoreleased during the delivery, so this frame's drain frees it.
    frame();
    EXPECT_EQ(destroyed, 3) << "B, A and the queued one";

    // The other id's listener stays filed, unregistered, until its own next delivery.
    EXPECT_EQ(Probe::filed(dispatcher, "Y"), 1);
    // Y's unregistered listener is purged when Y is next delivered, bringing the count to 4.
    EXPECT_TRUE(post("Y").empty());
    EXPECT_EQ(destroyed, 4);

    EXPECT_EQ(post("event_come_to_foreground"), (Trace{"internal"}));
    dispatcher->removeAllEventListeners();
    // A second removal outside any delivery still spares the internal id.
    EXPECT_EQ(post("event_come_to_foreground"), (Trace{"internal"}));
}

TEST_F(EventDispatcherSceneTest, RecursiveRemovalTakesTheSubtreeAndItsQueuedListeners)
{
    runScene();
    Node* parent = layer(scene);
    Node* child = layer(parent);
    Node* grandchild = layer(child);
    listen(parent, "P");
    listen(child, "K");
    listen(grandchild, "G");
    CountedListener* queued = nullptr;
    // Guards so later posts do not queue again after the subtree is gone.
    listen(layer(scene), "S", [&](EventCustom*) {
        if (queued)
            return;
        queued = listen(grandchild, "queued");
        // Recursive removal takes P, K and G, plus the listener still queued for the grandchild.
        dispatcher->removeEventListenersForTarget(parent, true);
        EXPECT_FALSE(queued->isRegistered());
        EXPECT_EQ(queued->getAssociatedNode(), nullptr);
        EXPECT_EQ(Probe::queued(dispatcher), 0u);
    });
    frame();

    EXPECT_EQ(post(), (Trace{"S"}));
    frame();
    // P, K, G and the queued listener, after the frame drained the pool.
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(post(), (Trace{"S"}));

    // Without recursion the children keep theirs.
    listen(parent, "P");
    listen(child, "K");
    // Without recursion only P goes; K on the child stays.
    dispatcher->removeEventListenersForTarget(parent, false);
    EXPECT_EQ(post(), (Trace{"S", "K"}));
}

// A delivery of the same id inside a delivery must not erase, re-sort or free what the outer one
// walks: the only listener of X removes itself and posts X again.
TEST_F(EventDispatcherSceneTest, SelfRemovalThenRepostOfTheSameIdIsSafe)
{
    runScene();
    struct Case
    {
        const char* what;
        bool sceneGraph;
        bool listenerBehind;
    };
    const Case cases[] = {
        {"scene graph, alone", true, false},
        {"scene graph, one behind", true, true},
        {"fixed priority, alone", false, false},
        {"fixed priority, one behind", false, true},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        destroyed = 0;
        EventCustom outer("X");
        EventCustom inner("X");
        std::vector<Event*> behindGot;
        Node* back = layer(scene);
        Node* front = layer(scene);
        CountedListener* self = nullptr;
        auto onSelf = [&](EventCustom* event) {
            // Only the outer event triggers removal, so the inner dispatch does not recurse.
            if (event != &outer)
                return;
            dispatcher->removeEventListener(self);
            dispatcher->dispatchEvent(&inner);
            EXPECT_EQ(destroyed, 0) << "freed while its own callback runs";
        };
        auto onBehind = [&](EventCustom* event) { behindGot.push_back(event); };

        self = CountedListener::create("X", onSelf, &destroyed);
        // Behind ranks after self either way: on the back node in the scene graph, or at priority
        // 2 after priority 1.
        CountedListener* behind = c.listenerBehind
                                      ? CountedListener::create("X", onBehind, &destroyed)
                                      : nullptr;
        if (c.sceneGraph)
        {
            dispatcher->addEventListenerWithSceneGraphPriority(self, front);
            if (behind)
                dispatcher->addEventListenerWithSceneGraphPriority(behind, back);
        }
        else
        {
            Probe::addFixed(dispatcher, self, 1);
            if (behind)
                Probe::addFixed(dispatcher, behind, 2);
        }
        // Drains the pool, so the dispatcher alone holds the listeners and the counter shows its
        // releases.
        frame();

        dispatcher->dispatchEvent(&outer);
        EXPECT_EQ(destroyed, 1) << "released once, after the outer delivery";
        if (behind)
        {
            // Behind sees inner first: the inner delivery finishes inside self's callback before
            // the outer one reaches behind.
            EXPECT_EQ(behindGot, (std::vector<Event*>{&inner, &outer}));
            EXPECT_EQ(Probe::filed(dispatcher, "X"), 1);
        }
        else
        {
            EXPECT_EQ(Probe::filed(dispatcher, "X"), -1) << "the emptied entry is gone";
        }

        // Resets the dispatcher and the scene for the next case.
        dispatcher->removeAllEventListeners();
        back->removeFromParent();
        front->removeFromParent();
        frame();
    }
}

TEST_F(EventDispatcherSceneTest, NodeReorderedDuringDeliveryTakesEffectAtTheNextOne)
{
    runScene();
    EventCustom outer("X");
    EventCustom inner("X");
    std::map<std::string, int> outerCalls;
    Node* a = layer(scene);
    auto count = [&](const std::string& name) {
        // The name is captured by value since each call to count has its own; only the outer event
        // is counted.
        return [&, name](EventCustom* event) {
            if (event == &outer)
                ++outerCalls[name];
        };
    };
    listen(a, "A", count("A"));
    listen(layer(scene), "B", count("B"));
    listen(layer(scene), "C", [&](EventCustom* event) {
        if (event != &outer)
            return;
        ++outerCalls["C"];
        // Moves A to the front in the middle of the outer delivery.
        a->setGlobalZOrder(5);
        dispatcher->dispatchEvent(&inner);
    });
    frame();

    dispatcher->dispatchEvent(&outer);
    EXPECT_EQ(outerCalls, (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"C", 1}}));
    // C at outer, then the whole inner delivery C, B, A in the old order, then the outer one
    // resumes with B and A.
    EXPECT_EQ(trace, (Trace{"C", "C", "B", "A", "B", "A"})) << "the inner delivery kept the order";

    // The next delivery applies the global z set during the last one, so A is reached first.
    EXPECT_EQ(post(), (Trace{"A", "C", "B"}));
}

} // namespace
