/*
 * Checks the listener classes on their own, with no dispatcher: which combinations of callbacks
 * each kind accepts, its type and ID, the fields a dispatcher sets, and the forwarder each kind
 * hands out through getCallback, which turns an Event into calls to the typed callbacks. Every
 * listener comes from create() and sits in the current autorelease pool with one reference. The
 * fixture clears that pool after each test, so a test that clears it early must retain what it
 * still needs. Clones are expected to start in the fresh state and to keep working once their
 * originals are gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/Acceleration.h"
#include "foundation/events/EventAcceleration.h"
#include "foundation/events/EventCustom.h"
#include "foundation/events/EventKeyboard.h"
#include "foundation/events/EventListenerAcceleration.h"
#include "foundation/events/EventListenerCustom.h"
#include "foundation/events/EventListenerKeyboard.h"
#include "foundation/events/EventListenerTouchAllAtOnce.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"

using namespace e2d;

namespace {

using KeyCode = EventKeyboard::KeyCode;
using Touches = std::vector<Touch*>;

// Every listener made in a test is owned by the pool alone, so the clear in TearDown releases all
// of them before the next test starts.
class ListenerTest : public ::testing::Test
{
protected:
    void TearDown() override { pool()->clear(); }
    // Looked up on each call, so it always names whichever pool is current at that moment.
    static AutoreleasePool* pool() { return PoolManager::getInstance()->getCurrentPool(); }

    // Callbacks append here in call order, and tests compare the whole vector, so both order and
    // count are checked.
    std::vector<std::string> log;
};

/** A listener that has just been made or cloned: unregistered, paused, enabled, unbound, and
 *  owned only by the pool. */
void expectFresh(EventListener* l)
{
    EXPECT_FALSE(l->isRegistered());
    EXPECT_TRUE(l->isPaused());
    EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(l->getFixedPriority(), 0);
    EXPECT_EQ(l->getAssociatedNode(), nullptr);
    // A count of 1 together with pool membership means the pool's pending release is the only
    // owner; keeping the listener past a clear takes a retain.
    EXPECT_EQ(l->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(l));
}

// For a one-by-one touch listener only onTouchBegan decides availability; moved, ended and
// cancelled without it still give false. Any one of the four all-at-once callbacks is enough, and
// so is either key callback. An acceleration listener is available even with a null callback,
// while a custom one is not.
TEST_F(ListenerTest, CheckAvailableByKindAndCallbacks)
{
    auto began = [](Touch*, Event*) { return true; };
    auto touch = [](Touch*, Event*) {};
    auto touches = [](const Touches&, Event*) {};
    auto key = [](KeyCode, Event*) {};

    struct Case
    {
        const char* name;
        // Built lazily inside the loop, so each case gets a listener of its own, made in the
        // current pool.
        std::function<EventListener*()> make;
        // Expected checkAvailable() answer for the original listener.
        bool available;
        // Only where the clone differs: it always gets a forwarder of its own.
        int cloneAvailable = -1;
    };
    const std::vector<Case> cases = {
        {"one-by-one, nothing", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one, all but began",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = touch;
             l->onTouchEnded = touch;
             l->onTouchCancelled = touch;
             return l;
         },
         false},
        {"one-by-one, began only",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = began;
             return l;
         },
         true},
        {"all-at-once, nothing", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once, began",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesBegan = touches;
             return l;
         },
         true},
        {"all-at-once, moved",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesMoved = touches;
             return l;
         },
         true},
        {"all-at-once, ended",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = touches;
             return l;
         },
         true},
        {"all-at-once, cancelled",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = touches;
             return l;
         },
         true},
        {"keyboard, nothing", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard, pressed",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyPressed = key;
             return l;
         },
         true},
        {"keyboard, released",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = key;
             return l;
         },
         true},
        {"acceleration, callback",
         [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }, true},
        {"acceleration, empty callback", [] { return EventListenerAcceleration::create(nullptr); },
         true},
        {"custom, callback", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); },
         true},
        {"custom, empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom, forwarder taken away",
         [] {
             // setCallback(nullptr) drops the forwarder, so the original reports unavailable. The
             // clone is built from the stored custom callback and gets a new forwarder, which is
             // why this case sets cloneAvailable to 1.
             auto* l = EventListenerCustom::create("x", [](EventCustom*) {});
             l->setCallback(nullptr);
             return l;
         },
         false, 1},
    };

    for (const auto& c : cases)
    {
        // Tags any failure in this iteration with the case name, since all cases share the same
        // assertions.
        SCOPED_TRACE(c.name);
        EventListener* l = c.make();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->checkAvailable(), c.available);
        expectFresh(l);

        // A clone has the same callbacks, so the same answer, and is a fresh listener of its own.
        EventListener* copy = l->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, l);
        EXPECT_EQ(copy->getType(), l->getType());
        EXPECT_EQ(copy->getListenerID(), l->getListenerID());
        // A negative cloneAvailable reuses the original's answer; otherwise 1 means true and 0
        // means false. For the last case, available is false and cloneAvailable is 1, so the clone
        // is expected to say true.
        EXPECT_EQ(copy->checkAvailable(), c.cloneAvailable < 0 ? c.available : c.cloneAvailable == 1);
        expectFresh(copy);
    }
}

// Each listener kind's type is pinned as a plain int, so a reordered enum fails here. A custom
// listener's ID is the name it was created with. The touch kinds expose no forwarder: their
// callbacks are public members called directly. Keyboard, acceleration and custom listeners always
// get one, even when their own callbacks are null.
TEST_F(ListenerTest, TypesAndListenerIds)
{
    struct Case
    {
        EventListener* listener;
        int type;
        std::string id;
        bool hasForwarder;
    };
    const std::vector<Case> cases = {
        {EventListenerTouchOneByOne::create(), 1, "__e2d_touch_one_by_one", false},
        {EventListenerTouchAllAtOnce::create(), 2, "__e2d_touch_all_at_once", false},
        {EventListenerKeyboard::create(), 3, "__e2d_keyboard", true},
        {EventListenerAcceleration::create(nullptr), 5, "__e2d_acceleration", true},
        {EventListenerCustom::create("StagePlay", nullptr), 8, "StagePlay", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(static_cast<int>(c.listener->getType()), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // Only checks whether a forwarder is present, not what it does; the forwarder tests below
        // cover that.
        EXPECT_EQ(c.listener->getCallback() != nullptr, c.hasForwarder);
    }

    // The static IDs have to match what getListenerID returns above. The mouse, focus and
    // controller IDs are checked as constants only, since no listener of those kinds is built
    // here.
    EXPECT_EQ(EventListenerTouchOneByOne::LISTENER_ID, "__e2d_touch_one_by_one");
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, "__e2d_touch_all_at_once");
    EXPECT_EQ(EventListenerKeyboard::LISTENER_ID, "__e2d_keyboard");
    EXPECT_EQ(EventListenerAcceleration::LISTENER_ID, "__e2d_acceleration");
    EXPECT_EQ(EventListener::MOUSE_LISTENER_ID, "__e2d_mouse");
    EXPECT_EQ(EventListener::FOCUS_LISTENER_ID, "__e2d_focus_event");
    EXPECT_EQ(EventListener::CONTROLLER_LISTENER_ID, "__e2d_controller");
}

// The setters store each dispatcher field independently: disabling the listener leaves
// registration, pause state, priority and node as they were set. A negative fixed priority is
// stored unchanged.
TEST_F(ListenerTest, DispatcherFieldsAndEnabledFlag)
{
    auto* l = EventListenerKeyboard::create();
    // The test only stores this pointer and compares it; it never uses it as a Node.
    auto* node = reinterpret_cast<Node*>(&log);
    l->setRegistered(true);
    l->setPaused(false);
    l->setFixedPriority(-3);
    l->setAssociatedNode(node);
    l->setEnabled(false);
    EXPECT_TRUE(l->isRegistered());
    EXPECT_FALSE(l->isPaused());
    EXPECT_EQ(l->getFixedPriority(), -3);
    EXPECT_EQ(l->getAssociatedNode(), node);
    EXPECT_FALSE(l->isEnabled());

    // The clone starts over whatever state the original is in.
    expectFresh(l->clone());
}

// The forwarder reads the event's pressed flag and calls only the callback for that phase. If that
// callback is null, nothing runs: the other phase's callback is never used as a fallback. The
// expected strings hold the key code cast to int.
TEST_F(ListenerTest, KeyForwarderCallsTheCallbackOfThePhase)
{
    struct Case
    {
        const char* name;
        bool withPressed;
        bool withReleased;
        bool pressed;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"press, both set", true, true, true, {"pressed 4"}},
        {"release, both set", true, true, false, {"released 4"}},
        {"press, only released set", false, true, true, {}},
        {"release, only released set", false, true, false, {"released 4"}},
        {"press, only pressed set", true, false, true, {"pressed 4"}},
        {"release, only pressed set", true, false, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        // The event is built first because the callbacks capture it by reference and check that
        // they receive this exact object.
        EventKeyboard event(KeyCode::KEY_ENTER, c.pressed);
        auto* l = EventListenerKeyboard::create();
        if (c.withPressed)
            l->onKeyPressed = [&](KeyCode code, Event* e) {
                EXPECT_EQ(e, &event);
                calls.push_back("pressed " + std::to_string(static_cast<int>(code)));
            };
        if (c.withReleased)
            l->onKeyReleased = [&](KeyCode code, Event* e) {
                EXPECT_EQ(e, &event);
                calls.push_back("released " + std::to_string(static_cast<int>(code)));
            };
        // Calls the forwarder directly, the way a dispatcher would once it has matched the
        // listener ID.
        l->getCallback()(&event);
        EXPECT_EQ(calls, c.expected);
    }
}

// The forwarder passes a pointer to the sample held inside the event, not to the local copy the
// event was built from.
TEST_F(ListenerTest, AccelerationForwarderPassesTheEmbeddedSample)
{
    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1.0;
    sample.z = 9.81;
    sample.timestamp = 12.25;
    EventAcceleration event(sample);

    Acceleration* seen = nullptr;
    Event* seenEvent = nullptr;
    auto* l = EventListenerAcceleration::create([&](Acceleration* acc, Event* e) {
        seen = acc;
        seenEvent = e;
    });
    l->getCallback()(&event);
    // Equality with getAcceleration() shows the pointer is the event's own sample; the values read
    // next are that copy's.
    EXPECT_EQ(seen, event.getAcceleration());
    EXPECT_EQ(seenEvent, &event);
    ASSERT_NE(seen, nullptr);
    EXPECT_DOUBLE_EQ(seen->z, 9.81);
    EXPECT_DOUBLE_EQ(seen->timestamp, 12.25);

    // An empty callback is skipped rather than called.
    auto* empty = EventListenerAcceleration::create(nullptr);
    // Nothing is asserted: the test passes only if this call returns normally with no callback
    // set.
    empty->getCallback()(&event);
}

// The custom forwarder passes the EventCustom itself, so the callback reads the name and the
// untyped user-data pointer. The test casts that pointer back to the int it stored.
TEST_F(ListenerTest, CustomForwarderHandsOnThePayload)
{
    int payload = 42;
    EventCustom event("ActEnd");
    event.setUserData(&payload);

    std::vector<int> seen;
    auto* l = EventListenerCustom::create("ActEnd", [&](EventCustom* e) {
        EXPECT_EQ(e, &event);
        EXPECT_EQ(e->getEventName(), "ActEnd");
        seen.push_back(*static_cast<int*>(e->getUserData()));
    });
    l->getCallback()(&event);
    EXPECT_EQ(seen, std::vector<int>{42});

    // An event without user data still arrives.
    EventCustom bare("ActEnd");
    // A new custom event carries no user data until setUserData is called.
    EXPECT_EQ(bare.getUserData(), nullptr);
    auto* nothing = EventListenerCustom::create("ActEnd", [&](EventCustom* e) {
        // Pushes -1 for a null payload, so the final vector shows the second event arrived without
        // data.
        seen.push_back(e->getUserData() == nullptr ? -1 : 0);
    });
    nothing->getCallback()(&bare);
    EXPECT_EQ(seen, (std::vector<int>{42, -1}));
}

// Forwarders check the kind of event, not just the name it is filed under. A custom event named
// with the keyboard ID does not reach key callbacks, and a custom listener that uses the keyboard
// ID ignores a real keyboard event.
TEST_F(ListenerTest, ForwardersIgnoreEventsOfAnotherKindFiledUnderTheirId)
{
    std::vector<std::string> calls;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](KeyCode, Event*) { calls.push_back("key pressed"); };
    keyboard->onKeyReleased = [&](KeyCode, Event*) { calls.push_back("key released"); };
    auto* acc = EventListenerAcceleration::create(
        [&](Acceleration*, Event*) { calls.push_back("acceleration"); });
    auto* custom = EventListenerCustom::create(EventListenerKeyboard::LISTENER_ID,
                                               [&](EventCustom*) { calls.push_back("custom"); });

    EventCustom namedLikeKeys(EventListenerKeyboard::LISTENER_ID);
    EventCustom namedLikeSamples(EventListenerAcceleration::LISTENER_ID);
    EventKeyboard key(KeyCode::KEY_BACK, true);
    keyboard->getCallback()(&namedLikeKeys);
    acc->getCallback()(&namedLikeSamples);
    custom->getCallback()(&key);
    // None of the three mismatched calls reached a callback.
    EXPECT_TRUE(calls.empty());

    // With matching kinds both forwarders go through; the KEY_BACK event is a press, so
    // onKeyPressed runs.
    custom->getCallback()(&namedLikeKeys);
    keyboard->getCallback()(&key);
    EXPECT_EQ(calls, (std::vector<std::string>{"custom", "key pressed"}));
}

// A one-by-one clone copies the four callbacks, the claimed-touch list and the swallow flag. It
// does not copy registration or pause state, as expectFresh shows.
TEST_F(ListenerTest, OneByOneCloneCopiesCallbacksClaimsAndSwallowing)
{
    Touch first;
    Touch second;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("began");
        return true;
    };
    l->onTouchMoved = [&](Touch*, Event*) { log.push_back("moved"); };
    l->onTouchEnded = [&](Touch*, Event*) { log.push_back("ended"); };
    l->onTouchCancelled = [&](Touch*, Event*) { log.push_back("cancelled"); };
    // getClaimedTouches returns the listener's own list by reference, so these pushes change the
    // original.
    l->getClaimedTouches().push_back(&first);
    l->getClaimedTouches().push_back(&second);
    l->setSwallowTouches(true);
    l->setRegistered(true);
    l->setPaused(false);

    auto* copy = l->clone();
    ASSERT_NE(copy, nullptr);
    // The clone holds the same Touch pointers in the same order, but in a separate vector.
    EXPECT_EQ(copy->getClaimedTouches(), (Touches{&first, &second}));
    EXPECT_TRUE(copy->isSwallowTouches());
    expectFresh(copy);

    EventTouch event;
    EXPECT_TRUE(copy->onTouchBegan(&first, &event));
    copy->onTouchMoved(&first, &event);
    copy->onTouchEnded(&first, &event);
    copy->onTouchCancelled(&first, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "moved", "ended", "cancelled"}));

    // The two lists are separate afterwards.
    copy->getClaimedTouches().pop_back();
    // Popping from the clone's list left the original with both entries.
    EXPECT_EQ(l->getClaimedTouches().size(), 2u);

    // A fresh listener neither claims nor swallows.
    auto* plain = EventListenerTouchOneByOne::create();
    EXPECT_TRUE(plain->getClaimedTouches().empty());
    EXPECT_FALSE(plain->isSwallowTouches());
    // The clone of a listener that does not swallow does not swallow either.
    EXPECT_FALSE(plain->clone()->isSwallowTouches());
}

// Each clone must keep working once its original is destroyed, so no forwarder may point back into
// the listener it was copied from.
TEST_F(ListenerTest, ClonesCallTheSameCallbacksAndOutliveTheOriginal)
{
    Touch touch;
    Touches list{&touch};
    EventTouch touchEvent;
    EventKeyboard keyUp(KeyCode::KEY_SPACE, false);
    EventAcceleration sample{Acceleration()};
    EventCustom named("SharePoint");

    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const Touches& t, Event*) { log.push_back("b" + std::to_string(t.size())); };
    all->onTouchesMoved = [&](const Touches&, Event*) { log.push_back("m"); };
    all->onTouchesEnded = [&](const Touches&, Event*) { log.push_back("e"); };
    all->onTouchesCancelled = [&](const Touches&, Event*) { log.push_back("c"); };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode, Event*) { log.push_back("pressed"); };
    keys->onKeyReleased = [&](KeyCode, Event*) { log.push_back("released"); };
    auto* acc = EventListenerAcceleration::create([&](Acceleration*, Event*) { log.push_back("acc"); });
    auto* custom = EventListenerCustom::create("SharePoint", [&](EventCustom*) { log.push_back("custom"); });

    auto* allCopy = all->clone();
    auto* keysCopy = keys->clone();
    auto* accCopy = acc->clone();
    auto* customCopy = custom->clone();
    // The retain raises each clone to two references, so the clear below drops the pool's
    // reference and leaves the clone alive.
    for (EventListener* copy : std::vector<EventListener*>{allCopy, keysCopy, accCopy, customCopy})
        copy->retain();

    // The originals go away; the clones' forwarders must not lean on them.
    pool()->clear();

    // The begin entry is logged as "b1" because the list holds one touch.
    allCopy->onTouchesBegan(list, &touchEvent);
    allCopy->onTouchesMoved(list, &touchEvent);
    allCopy->onTouchesEnded(list, &touchEvent);
    allCopy->onTouchesCancelled(list, &touchEvent);
    // The event is a release (pressed is false), so only onKeyReleased is expected.
    keysCopy->getCallback()(&keyUp);
    accCopy->getCallback()(&sample);
    customCopy->getCallback()(&named);
    EXPECT_EQ(customCopy->getListenerID(), "SharePoint");
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "m", "e", "c", "released", "acc", "custom"}));

    // Balances the retain above; the clear already took back the pool's reference, so this gives
    // up the last one the test holds.
    for (EventListener* copy : std::vector<EventListener*>{allCopy, keysCopy, accCopy, customCopy})
        copy->release();
}

} // namespace
