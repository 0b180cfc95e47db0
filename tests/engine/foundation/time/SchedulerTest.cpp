/*
 * Exercises the engine Scheduler through gtest: timers keyed by string or by member-function
 * selector, per-frame updates ordered by priority, pausing and bulk removal, refused
 * registrations, and functions queued from other threads. Most tests use the fixture's scheduler,
 * created in SetUp and released in TearDown, and advance it with run. Table-driven tests build a
 * fresh Scheduler per row so rows cannot leak timers into each other. A recurring rule is that a
 * timer's first update only starts it without counting time, so firings land one tick later than
 * the interval alone suggests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/Log.h"
#include "foundation/time/Scheduler.h"

using e2d::REPEAT_FOREVER;
using e2d::Ref;
using e2d::Scheduler;

namespace {

/** Collects the log lines written while it lives. */
class LogCapture
{
public:
    // The observer may run on another thread than lines(), so both sides take _mutex.
    LogCapture()
    {
        e2d::setLogLineObserver([this](const char* line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    // Clears the observer so the lambda, which captures this, cannot be called after the object is
    // gone.
    ~LogCapture() { e2d::setLogLineObserver(nullptr); }
    // Returns a copy made under the lock, so callers can count and index it while logging goes on.
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    // The scheduler is given up with release rather than deleted.
    void TearDown() override { scheduler->release(); }

    /** Runs ticks of `dt`, numbering them in `tick` from 0. */
    void run(int ticks, float dt)
    {
        for (int i = 0; i < ticks; ++i)
        {
            scheduler->update(dt);
            ++tick;
        }
    }

    Scheduler* scheduler = nullptr;
    int tick = 0;
};

// ---------------------------------------------------------------------------------------------
// Timer arithmetic

struct Firing
{
    // The tick index on which the callback ran and the elapsed time it was passed.
    int tick;
    float elapsed;
};

// One timer scenario: the arguments for schedule, the dt and tick count, the firings expected in
// order, whether the key is still registered at the end, and an optional second schedule call
// before tick reRegisterBeforeTick with newInterval.
struct TimerCase
{
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    bool paused;
    float dt;
    int ticks;
    std::vector<Firing> expected;
    bool scheduledAtEnd;
    int reRegisterBeforeTick;  // -1: never
    float newInterval;
};

// Adds dt one step at a time, so the expected elapsed value carries the rounding of a running sum
// rather than that of a single multiplication.
float sumOfSteps(int steps, float dt)
{
    float sum = 0;
    for (int i = 0; i < steps; ++i)
        sum += dt;
    return sum;
}

TEST_F(SchedulerTest, TimerTableFiresOnTheExpectedTicksWithTheAccumulatedTime)
{
    const float sixtieth = 1.0f / 60.0f;
    const float thirtySixtieths = sumOfSteps(30, sixtieth);
    // Together these pin the first firing to the 30th counted tick: 29 steps of 1/60 stay below
    // 0.5 and 30 reach it, however the sum rounds.
    ASSERT_LT(sumOfSteps(29, sixtieth), 0.5f);
    ASSERT_GE(thirtySixtieths, 0.5f);

    // Tick 0 only starts each timer; its time is not counted. dt 0.375 is exact in binary.
    const TimerCase cases[] = {
        {"half a second at 1/60: the 30th tick after the first", 0.5f, REPEAT_FOREVER, 0, false,
         sixtieth, 61, {{30, thirtySixtieths}, {60, thirtySixtieths}}, true, -1, 0},
        {"repeat 0 fires once, then removes itself", 1.0f, 0, 0, false, 0.5f, 8, {{2, 1.0f}},
         false, -1, 0},
        {"repeat 2 with delay: delay firing keeps the excess, three firings", 0.5f, 2, 1.0f, false,
         0.375f, 10, {{3, 1.125f}, {4, 0.5f}, {6, 0.75f}}, false, -1, 0},
        {"an interval firing drops the excess", 0.5f, REPEAT_FOREVER, 0, false, 0.375f, 7,
         {{2, 0.75f}, {4, 0.75f}, {6, 0.75f}}, true, -1, 0},
        {"forever with delay", 0.5f, REPEAT_FOREVER, 1.0f, false, 0.375f, 9,
         {{3, 1.125f}, {4, 0.5f}, {6, 0.75f}, {8, 0.75f}}, true, -1, 0},
        {"interval 0 fires on every tick after the first", 0, REPEAT_FOREVER, 0, false, 0.25f, 4,
         {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}, true, -1, 0},
        {"4294967295 is a count that never ends", 0.25f, 4294967295u, 0, false, 0.25f, 4,
         {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}, true, -1, 0},
        {"scheduled paused: never fires", 0, REPEAT_FOREVER, 0, true, 0.25f, 4, {}, true, -1, 0},
        // Registered again before tick 2 with interval 0.5, forever and a delay of 3: only the
        // interval changes, the elapsed 0.25 and the count of one stay.
        {"re-registration changes only the interval", 1.0f, 0, 0, false, 0.25f, 6, {{2, 0.5f}},
         false, 2, 0.5f},
    };

    // Trace of the delay row (interval 0.5, repeat 2, delay 1, dt 0.375): tick 0 starts the timer;
    // ticks 1 to 3 bring 1.125, past the delay, so it fires with 1.125 and keeps 0.125; tick 4
    // brings 0.5 and fires, now dropping the excess; ticks 5 and 6 bring 0.75 and fire a third
    // time, after which the timer is gone.
    for (const TimerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scheduler* s = new Scheduler();
        int target = 0;
        int currentTick = 0;
        std::vector<Firing> fired;
        // currentTick is captured by reference, so each firing records the loop's tick at the
        // moment update calls it.
        auto callback = [&](float elapsed) { fired.push_back({currentTick, elapsed}); };
        s->schedule(callback, &target, c.interval, c.repeat, c.delay, c.paused, "timer");

        for (currentTick = 0; currentTick < c.ticks; ++currentTick)
        {
            // Same key and target as the first call, so this reaches the existing timer instead of
            // adding a second one.
            if (currentTick == c.reRegisterBeforeTick)
                s->schedule(callback, &target, c.newInterval, REPEAT_FOREVER, 3.0f, true, "timer");
            s->update(c.dt);
        }

        ASSERT_EQ(fired.size(), c.expected.size());
        for (size_t i = 0; i < fired.size(); ++i)
        {
            EXPECT_EQ(fired[i].tick, c.expected[i].tick) << "firing " << i;
            // Elapsed values are compared exactly; each expected value is exact in binary or built
            // by sumOfSteps.
            EXPECT_EQ(fired[i].elapsed, c.expected[i].elapsed) << "firing " << i;
        }
        // Tells whether the timer removed itself once its repeat count ran out.
        EXPECT_EQ(s->isScheduled("timer", &target), c.scheduledAtEnd);
        s->release();
    }
}

TEST_F(SchedulerTest, TimeScaleMultipliesTheDeltaOfUpdatesAndTimers)
{
    int target = 0;
    std::vector<float> seen;
    scheduler->setTimeScale(2.0f);
    scheduler->schedulePerFrame([&](float dt) { seen.push_back(dt); }, &target, 0, false);
    scheduler->schedule([&](float elapsed) { seen.push_back(-elapsed); }, &target, 0,
                        REPEAT_FOREVER, 0, false, "t");
    run(2, 0.25f);
    // With scale 2, each dt of 0.25 arrives as 0.5. The per-frame update reports on both ticks,
    // the interval-0 timer only on the second, and the timer is recorded negated to tell the two
    // apart.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.5f, -0.5f}));
}

// ---------------------------------------------------------------------------------------------
// Member-function timers and per-frame updates of objects

class Ticker : public Ref
{
public:
    // Records what each member callback receives; tick and other serve as selector timers and
    // update as the per-frame callback that scheduleUpdate registers.
    void tick(float elapsed) { ticks.push_back(elapsed); }
    void other(float) { ++others; }
    void update(float dt) { updates.push_back(dt); }

    std::vector<float> ticks;
    std::vector<float> updates;
    int others = 0;
};

TEST_F(SchedulerTest, MemberFunctionTimersAreKnownBySelector)
{
    Ticker ticker;
    scheduler->schedule(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker, 0.5f, false);
    // Interval 0 with repeat 1 fires on ticks 1 and 2 and then removes itself.
    scheduler->schedule(E2D_SCHEDULE_SELECTOR(Ticker::other), &ticker, 0, 1, 0, false);
    EXPECT_TRUE(scheduler->isScheduled(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker));

    run(3, 0.25f);  // init, .25, .5
    EXPECT_EQ(ticker.ticks, std::vector<float>{0.5f});
    EXPECT_EQ(ticker.others, 2);  // repeat 1: two firings, then gone
    EXPECT_FALSE(scheduler->isScheduled(E2D_SCHEDULE_SELECTOR(Ticker::other), &ticker));

    // Same selector again: one timer, new interval, elapsed kept (0 after the firing).
    scheduler->schedule(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker, 0.25f, false);
    // One more 0.25 step reaches the new 0.25 interval, giving the second recorded value.
    run(1, 0.25f);
    EXPECT_EQ(ticker.ticks, (std::vector<float>{0.5f, 0.25f}));

    scheduler->unschedule(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker);
    // After unschedule no tick adds to ticks.
    run(2, 0.25f);
    EXPECT_EQ(ticker.ticks.size(), 2u);
    EXPECT_FALSE(scheduler->isScheduled(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker));
}

TEST_F(SchedulerTest, KeyAndSelectorTimersOfOneTargetAreSeparate)
{
    Ticker ticker;
    int keyed = 0;
    scheduler->schedule(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker, 0, false);
    scheduler->schedule([&](float) { ++keyed; }, &ticker, 0, REPEAT_FOREVER, 0, false, "k");
    run(2, 0.1f);
    // Removing key "k" must leave the selector timer on the same target, so the keyed timer fires
    // only on tick 1 and the selector timer on ticks 1 and 2.
    scheduler->unschedule("k", &ticker);
    run(1, 0.1f);
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(ticker.ticks.size(), 2u);
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTheTargetsUpdate)
{
    Ticker ticker;
    // Registers the target's own update(float) as its per-frame callback.
    scheduler->scheduleUpdate(&ticker, 0, false);
    run(2, 0.125f);
    scheduler->unscheduleUpdate(&ticker);
    run(1, 0.125f);
    // Per-frame updates run from the very first tick and get dt unchanged; the third tick comes
    // after unscheduleUpdate and adds nothing.
    EXPECT_EQ(ticker.updates, (std::vector<float>{0.125f, 0.125f}));
}

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityThenByRegistration)
{
    std::vector<std::string> order;
    // The targets only give each entry a distinct address; index 0 is unused.
    int t[7] = {};
    auto add = [&](int n, int priority) {
        scheduler->schedulePerFrame(
            [&order, n](float) { order.push_back("T" + std::to_string(n)); }, &t[n], priority,
            false);
    };
    add(1, 0);
    add(2, 3);
    add(3, -5);
    add(4, INT_MIN);
    add(5, 3);
    add(6, 0);
    run(1, 0.1f);
    // Lower priority runs first, INT_MIN included, and equal priorities keep registration order:
    // T1 before T6 at 0, T2 before T5 at 3.
    EXPECT_EQ(order, (std::vector<std::string>{"T4", "T3", "T1", "T6", "T2", "T5"}));

    // Outside a tick a new priority moves the entry.
    order.clear();
    // Registering T2 again between ticks with -6 puts it ahead of T3 at -5.
    add(2, -6);
    run(1, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"T4", "T2", "T3", "T1", "T6", "T5"}));
}

TEST_F(SchedulerTest, PerFrameUpdatesRunBeforeTimers)
{
    std::vector<std::string> order;
    int a = 0, b = 0;
    scheduler->schedule([&](float) { order.push_back("timer"); }, &a, 0, REPEAT_FOREVER, 0, false,
                        "t");
    scheduler->schedulePerFrame([&](float) { order.push_back("update"); }, &b, 10, false);
    // Tick 0 runs only the update, as the timer is just starting; on tick 1 the update still comes
    // first even though its priority is 10.
    run(2, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "update", "timer"}));
}

// ---------------------------------------------------------------------------------------------
// Callbacks that change the schedule while it runs

struct World
{
    Scheduler* s = nullptr;
    int tick = 0;
    std::vector<std::string> trace;
    // Targets whose addresses tell the callbacks apart; several timers may share one.
    int A = 0, B = 0, C = 0, T1 = 0, T2 = 0, T3 = 0;

    // Each trace entry reads tick:name, using tick as the test loop set it.
    void note(const std::string& what) { trace.push_back(std::to_string(tick) + ":" + what); }

    /** A timer of interval 0 (fires every tick after the first) that notes itself and runs
     *  `action` on the given tick. */
    void timer(int* target, const std::string& name, int onTick = -1,
               std::function<void()> action = nullptr)
    {
        s->schedule(
            [this, name, onTick, action](float) {
                note(name);
                // The action runs after the note, so a callback that unschedules itself still
                // shows in that tick's trace.
                if (tick == onTick && action)
                    action();
            },
            target, 0, REPEAT_FOREVER, 0, false, name);
    }

    void update(int* target, const std::string& name, int priority, int onTick = -1,
                std::function<void()> action = nullptr)
    {
        // Like timer but registers a per-frame update, which also runs on tick 0.
        s->schedulePerFrame(
            [this, name, onTick, action](float) {
                note(name);
                if (tick == onTick && action)
                    action();
            },
            target, priority, false);
    }
};

// setup registers callbacks on a fresh World; after ticks updates of 0.1 the trace must equal
// expected exactly.
struct ReentryCase
{
    const char* name;
    std::function<void(World&)> setup;
    int ticks;
    std::vector<std::string> expected;
};

TEST_F(SchedulerTest, CallbacksMayChangeTheScheduleDuringATick)
{
    const ReentryCase cases[] = {
        {"a timer unschedules itself; the next timer still runs",
         [](World& w) {
             // A.k1 is removed while running, yet A.k2 after it on the same target still fires on
             // tick 1.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unschedule("A.k1", &w.A); });
             w.timer(&w.A, "A.k2");
         },
         3, {"1:A.k1", "1:A.k2", "2:A.k2"}},
        {"a target's last timer unschedules itself: the entry goes after the turn",
         [](World& w) {
             // A.k1 is A's only timer, so removing it leaves A's entry empty; the trace shows that
             // entry gone once the turn ends.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unschedule("A.k1", &w.A); });
             // Scheduled paused for a target without an entry: the new entry is paused, so it
             // never fires. Had the old unpaused entry survived, it would.
             w.timer(&w.B, "B.k1", 2, [&w] {
                 w.s->schedule([&w](float) { w.note("A.late"); }, &w.A, 0, REPEAT_FOREVER, 0,
                               true, "A.late");
             });
         },
         5, {"1:A.k1", "1:B.k1", "2:B.k1", "3:B.k1", "4:B.k1"}},
        {"a timer registered in the turn that emptied the target keeps its entry",
         [](World& w) {
             // A.k3 is added in the very callback that removed A's last timer, so A's entry must
             // survive; A.k3 fires from tick 2, tick 1 having only started it.
             w.timer(&w.A, "A.k1", 1, [&w] {
                 w.s->unschedule("A.k1", &w.A);
                 w.timer(&w.A, "A.k3");  // starts counting in this very turn
             });
         },
         4, {"1:A.k1", "2:A.k3", "3:A.k3"}},
        {"a timer unschedules the timer before it; the next one still runs",
         [](World& w) {
             w.timer(&w.A, "A.k1");
             // Removing A.k1, which already ran this tick, does not disturb the walk: A.k3 still
             // follows on tick 1, and A.k1 is missing from tick 2.
             w.timer(&w.A, "A.k2", 1, [&w] { w.s->unschedule("A.k1", &w.A); });
             w.timer(&w.A, "A.k3");
         },
         3, {"1:A.k1", "1:A.k2", "1:A.k3", "2:A.k2", "2:A.k3"}},
        {"a timer unschedules the next target's timers",
         [](World& w) {
             // B is removed before its turn on tick 1, so B.k1 never fires, while C after it still
             // runs.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unscheduleAllForTarget(&w.B); });
             w.timer(&w.B, "B.k1");
             w.timer(&w.C, "C.k1");
         },
         3, {"1:A.k1", "1:C.k1", "2:A.k1", "2:C.k1"}},
        {"a timer unschedules the next target's only timer by key",
         [](World& w) {
             // The same removal by key: B loses its only timer before its turn, and C still runs.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unschedule("B.k1", &w.B); });
             w.timer(&w.B, "B.k1");
             w.timer(&w.C, "C.k1");
         },
         3, {"1:A.k1", "1:C.k1", "2:A.k1", "2:C.k1"}},
        {"a timer unschedules its whole target, its per-frame update included",
         [](World& w) {
             w.update(&w.A, "A.update", 0);
             // Removing all of A also drops A.update, which had already run on tick 1; A.k2 is
             // skipped and B still fires.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unscheduleAllForTarget(&w.A); });
             w.timer(&w.A, "A.k2");
             w.timer(&w.B, "B.k1");
         },
         3, {"0:A.update", "1:A.update", "1:A.k1", "1:B.k1", "2:B.k1"}},
        {"a timer unschedules everything",
         [](World& w) {
             w.update(&w.C, "C.update", INT_MIN);
             // After this nothing fires for the rest of tick 1 or later, C.update at INT_MIN
             // included.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unscheduleAll(); });
             w.timer(&w.A, "A.k2");
             w.timer(&w.B, "B.k1");
         },
         3, {"0:C.update", "1:C.update", "1:A.k1"}},
        {"an update unschedules another target's update",
         [](World& w) {
             // T2 follows T1 at the same priority, so it is already skipped on tick 1.
             w.update(&w.T1, "T1", 0, 1, [&w] { w.s->unscheduleUpdate(&w.T2); });
             w.update(&w.T2, "T2", 0);
         },
         3, {"0:T1", "0:T2", "1:T1", "2:T1"}},
        {"removed and added again at the same priority: kept, with its first callback",
         [](World& w) {
             w.update(&w.T1, "T1", 0, 1, [&w] {
                 w.s->unscheduleUpdate(&w.T2);
                 // Removed and added back at the same priority in one callback; the trace keeps
                 // the original T2 in its place and never shows T2.new.
                 w.update(&w.T2, "T2.new", 0);
             });
             w.update(&w.T2, "T2", 0);
         },
         3, {"0:T1", "0:T2", "1:T1", "1:T2", "2:T1", "2:T2"}},
        {"removed and added again paused",
         [](World& w) {
             w.update(&w.T1, "T1", 0, 1, [&w] {
                 w.s->unscheduleUpdate(&w.T2);
                 // Added back paused, so T2 appears in neither form from tick 1 on.
                 w.s->schedulePerFrame([&w](float) { w.note("T2.new"); }, &w.T2, 0, true);
             });
             w.update(&w.T2, "T2", 0);
         },
         3, {"0:T1", "0:T2", "1:T1", "2:T1"}},
        {"added again with another priority during a tick: the old place stays",
         [](World& w) {
             w.update(&w.T1, "T1", 0, 1, [&w] {
                 w.s->unscheduleUpdate(&w.T2);
                 // A new priority given during a tick is not applied: T2 keeps running at 0 with
                 // its old callback.
                 w.update(&w.T2, "T2.new", -5);
             });
             w.update(&w.T2, "T2", 0);
         },
         3, {"0:T1", "0:T2", "1:T1", "1:T2", "2:T1", "2:T2"}},
        {"an update added to a later list runs in the same tick",
         [](World& w) {
             // T1 at -1 adds T3 at priority 1 on tick 0, and T3 already runs later in that tick.
             w.update(&w.T1, "T1", -1, 0, [&w] { w.update(&w.T3, "T3", 1); });
         },
         2, {"0:T1", "0:T3", "1:T1", "1:T3"}},
        {"a timer removes an update: it stops at once",
         [](World& w) {
             // Timers run after updates, so T1 has already run on tick 1; it is gone from tick 2
             // on.
             w.timer(&w.A, "A.k1", 1, [&w] { w.s->unscheduleUpdate(&w.T1); });
             w.update(&w.T1, "T1", 0);
         },
         3, {"0:T1", "1:T1", "1:A.k1", "2:A.k1"}},
    };

    for (const ReentryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        World w;
        w.s = new Scheduler();
        c.setup(w);
        // w.tick is set before each update, so notes and actions see the current tick.
        for (w.tick = 0; w.tick < c.ticks; ++w.tick)
            w.s->update(0.1f);
        EXPECT_EQ(w.trace, c.expected);
        w.s->release();
    }
}

TEST_F(SchedulerTest, ASelfUnschedulingTimerSurvivesUntilItsUpdateReturns)
{
    // The callback owns state whose lifetime ends with the timer: it must still be alive after
    // the unschedule, while the callback goes on using it.
    int target = 0;
    // Once owned is reset below, the lambda holds the only strong reference, so the vector lives
    // exactly as long as the timer's callback.
    auto owned = std::make_shared<std::vector<int>>();
    std::weak_ptr<std::vector<int>> watch = owned;
    scheduler->schedule(
        [this, &target, owned](float) {
            scheduler->unschedule("self", &target);
            owned->push_back(1);
        },
        &target, 0, REPEAT_FOREVER, 0, false, "self");
    // From here only the callback keeps the vector alive.
    owned.reset();
    run(2, 0.1f);
    // Expired after two ticks: the callback and its capture were freed once the timer was removed.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(scheduler->isScheduled("self", &target));
}

// ---------------------------------------------------------------------------------------------
// Pause and bulk removal

TEST_F(SchedulerTest, PauseKeepsElapsedTimeAndSkipsUpdates)
{
    int target = 0;
    std::vector<float> fired;
    int updates = 0;
    scheduler->schedule([&](float e) { fired.push_back(e); }, &target, 1.0f, REPEAT_FOREVER, 0,
                        false, "t");
    scheduler->schedulePerFrame([&](float) { ++updates; }, &target, 0, false);
    run(3, 0.25f);  // init, .25, .5
    // Pausing the target stops both its timer and its per-frame update; the timer's elapsed time
    // stays at 0.5.
    scheduler->pauseTarget(&target);
    EXPECT_TRUE(scheduler->isTargetPaused(&target));
    run(10, 0.25f);
    EXPECT_TRUE(fired.empty());
    // Only the three ticks before the pause ran the update.
    EXPECT_EQ(updates, 3);

    scheduler->resumeTarget(&target);
    EXPECT_FALSE(scheduler->isTargetPaused(&target));
    run(1, 0.25f);
    // After resuming, the first tick brings elapsed to 0.75 and the second to 1.0, where the timer
    // fires; the ten paused ticks added nothing.
    EXPECT_TRUE(fired.empty());
    run(1, 0.25f);
    EXPECT_EQ(fired, std::vector<float>{1.0f});
    EXPECT_EQ(updates, 5);
}

TEST_F(SchedulerTest, ExistingTargetIgnoresThePausedArgument)
{
    int target = 0;
    int a = 0, b = 0;
    scheduler->schedule([&](float) { ++a; }, &target, 0, REPEAT_FOREVER, 0, false, "a");
    // The target already has an entry from "a", so paused true is ignored and "b" fires like "a",
    // once each on tick 1.
    scheduler->schedule([&](float) { ++b; }, &target, 0, REPEAT_FOREVER, 0, true, "b");
    run(2, 0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityFiltersOnlyPerFrameUpdates)
{
    struct Case
    {
        int minPriority;
        std::vector<int> remaining;
    };
    // Per-frame updates with priority at or above minPriority are removed and lower ones kept;
    // with 1, for example, INT_MIN, -1 and 0 remain.
    const Case cases[] = {
        {0, {INT_MIN, -1}},
        {INT_MIN, {}},
        {-1, {INT_MIN}},
        {1, {INT_MIN, -1, 0}},
        {6, {INT_MIN, -1, 0, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minPriority);
        Scheduler* s = new Scheduler();
        const int priorities[] = {INT_MIN, -1, 0, 5};
        int targets[4] = {};
        int timerTarget = 0;
        std::vector<int> ran;
        int timers = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int p = priorities[i];
            s->schedulePerFrame([&ran, p](float) { ran.push_back(p); }, &targets[i], p, false);
        }
        s->schedule([&](float) { ++timers; }, &timerTarget, 0, REPEAT_FOREVER, 0, false, "t");
        s->update(0.1f);
        // The first update runs all four entries and starts the timer; clearing ran isolates the
        // tick after the removal.
        ran.clear();

        s->unscheduleAllWithMinPriority(c.minPriority);
        s->update(0.1f);
        EXPECT_EQ(ran, c.remaining);
        // The timer was only started on the first tick and is removed before it could fire,
        // whatever minPriority is.
        EXPECT_EQ(timers, 0);
        EXPECT_FALSE(s->isScheduled("t", &timerTarget));
        s->release();
    }
}

// ---------------------------------------------------------------------------------------------
// Refused input

TEST_F(SchedulerTest, BadRegistrationsAreRefusedWithALogLine)
{
    // Installed before any call, so each refusal's log line can be counted.
    LogCapture capture;
    int target = 0;
    int calls = 0;
    Ticker ticker;
    auto count = [&](float) { ++calls; };

    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"timer without target",
         [&] { scheduler->schedule(count, nullptr, 0, REPEAT_FOREVER, 0, false, "k"); }},
        {"timer with empty key",
         [&] { scheduler->schedule(count, &target, 0, REPEAT_FOREVER, 0, false, ""); }},
        {"member-function timer without function",
         [&] { scheduler->schedule(nullptr, &ticker, 0, false); }},
        {"member-function timer without target",
         [&] { scheduler->schedule(E2D_SCHEDULE_SELECTOR(Ticker::tick), nullptr, 0, false); }},
        {"per-frame update without target",
         [&] { scheduler->schedulePerFrame(count, nullptr, 0, false); }},
        {"per-frame update with empty callback",
         [&] { scheduler->schedulePerFrame(nullptr, &target, 0, false); }},
        {"empty function queued", [&] { scheduler->performFunctionInEngineThread(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = capture.lines().size();
        c.call();
        const std::vector<std::string> lines = capture.lines();
        ASSERT_EQ(lines.size(), before + 1);
        // Each refused call must add exactly one line, starting with "Scheduler: "; rfind at
        // position 0 tests that prefix.
        EXPECT_EQ(lines.back().rfind("Scheduler: ", 0), 0u) << lines.back();
    }

    // None of the refused registrations may fire or leave a timer behind.
    run(3, 0.1f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ticker.ticks.empty());
    EXPECT_FALSE(scheduler->isScheduled(E2D_SCHEDULE_SELECTOR(Ticker::tick), &ticker));
}

TEST_F(SchedulerTest, UnschedulingWhatIsNotScheduledDoesNothing)
{
    LogCapture capture;
    int target = 0;
    int calls = 0;
    scheduler->schedule([&](float) { ++calls; }, &target, 0, REPEAT_FOREVER, 0, false, "k");
    scheduler->unschedule("other", &target);
    scheduler->unschedule("", &target);
    scheduler->unschedule("k", nullptr);
    // The cast picks the overload taking a Ref target, with key and target both null.
    scheduler->unschedule(nullptr, static_cast<Ref*>(nullptr));
    scheduler->unscheduleUpdate(&target);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    run(3, 0.1f);
    // Only "k" is left, firing on ticks 1 and 2, and none of these calls may write a log line.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(capture.lines().empty());
}

// ---------------------------------------------------------------------------------------------
// Work queued from other threads

TEST_F(SchedulerTest, QueuedFunctionsRunOnceInOrderAfterTheTimers)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    // Updates run on this thread, and each queued function checks that it runs here.
    const std::thread::id frameThread = std::this_thread::get_id();

    int target = 0;
    bool timerRan = false;
    bool ranBeforeTimer = false;
    bool ranElsewhere = false;
    // Written only on the frame thread, by the queued functions.
    std::vector<std::vector<int>> seen(kThreads);
    int total = 0;

    scheduler->schedule([&](float) { timerRan = true; }, &target, 0, REPEAT_FOREVER, 0, false,
                        "t");
    run(1, 0.01f);  // the timer's first tick only starts it

    // Start barrier: each worker waits until all have started, so their queueing overlaps.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
            {
                // Each function records its thread index and sequence number, so per-thread order
                // can be checked after the queues interleave.
                scheduler->performFunctionInEngineThread([&, t, i] {
                    // timerRan is cleared before every update, so false here means this function
                    // ran before the tick's timer.
                    if (!timerRan)
                        ranBeforeTimer = true;
                    if (std::this_thread::get_id() != frameThread)
                        ranElsewhere = true;
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }

    // Ticks go on while the threads queue.
    std::atomic<bool> joined{false};
    // Joining on a helper thread lets this thread keep calling update while the workers queue.
    std::thread joiner([&] {
        for (std::thread& th : threads)
            th.join();
        joined = true;
    });
    // Runs until all workers have finished and every function has run; the guard bounds the loop.
    for (int guard = 0; guard < 1000000 && !(joined.load() && total == kThreads * kPerThread);
         ++guard)
    {
        timerRan = false;
        scheduler->update(0.01f);
    }
    joiner.join();
    timerRan = false;
    scheduler->update(0.01f);

    EXPECT_FALSE(ranBeforeTimer);
    EXPECT_FALSE(ranElsewhere);
    EXPECT_EQ(total, kThreads * kPerThread);
    for (int t = 0; t < kThreads; ++t)
    {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST_F(SchedulerTest, AFunctionQueuedByAQueuedFunctionRunsAtTheNextTick)
{
    std::vector<std::string> ran;
    scheduler->performFunctionInEngineThread([&] {
        ran.push_back("first");
        scheduler->performFunctionInEngineThread([&] { ran.push_back("second"); });
    });
    // A function queued from inside a queued function waits for the next update instead of running
    // in the same one.
    run(1, 0.1f);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    run(1, 0.1f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    run(1, 0.1f);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(SchedulerTest, FunctionsStillQueuedAtDestructionAreDroppedUnrun)
{
    auto token = std::make_shared<int>(0);
    Scheduler* s = new Scheduler();
    s->performFunctionInEngineThread([token] { ++*token; });
    // The queue holds the lambda, and with it a second reference to token.
    EXPECT_EQ(token.use_count(), 2);
    s->release();
    // Releasing the scheduler destroyed the queued function without calling it: the count is back
    // to 1 and the value is still 0.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
}

} // namespace
