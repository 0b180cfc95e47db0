/*
 * Tests E2DDirectorCaller, the pump that turns the director's animation interval into a count of
 * 60 Hz refreshes. It runs at most one tick per pump() call, on a grid measured by the fixture's
 * fake clock. PumpTest advances that clock and counts ticks through the view's makeCurrent calls,
 * because each tick makes the view current before running the main loop. The cases cover interval
 * conversion, the exact grid, starting twice, stalls, a failed clock read, pausing, stopping,
 * destroying and a purge inside a tick. They also check that Application::run starts the pump only
 * after a successful launch, unless the launch handler already started it.
 */
#include "engine/platform/PlatformTestSupport.h"

#include <gmock/gmock.h>

#include "platform/Application.h"
#include "platform/E2DDirectorCaller.h"
#include "support/TrackedRef.h"

using ::testing::ElementsAre;
using e2d::E2DDirectorCaller;
using e2d_test::PlatformFixture;
using e2d_test::RecordingScene;

namespace {

class PumpTest : public PlatformFixture
{
protected:
    // peek returns null once the pump is destroyed, instead of building a new one.
    static E2DDirectorCaller* caller() { return E2DDirectorCaller::peekDirectorCaller(); }

    /** Moves the clock on by `microseconds` and lets the pump tick if due; the ticks it ran. */
    int step(std::int64_t microseconds)
    {
        clock.advance(microseconds);
        // Ticks are counted as the makeCurrent calls made during this step; with no pump the count
        // is 0.
        const int before = view->makeCurrentCalls;
        E2DDirectorCaller* pump = caller();
        if (pump != nullptr)
            pump->pump();
        return view->makeCurrentCalls - before;
    }

    /** Ticks over `frames` steps of 1/60 s. */
    int ticksOver(int frames)
    {
        int ticks = 0;
        for (int i = 0; i < frames; ++i)
            ticks += step(kFrameMicroseconds);
        return ticks;
    }
};

TEST(PumpIntervalTest, SecondsBecomeRefreshes)
{
    struct Row
    {
        double seconds;
        int refreshes;
    } const rows[] = {{1.0 / 60.0, 1}, {1.0 / 30.0, 2}, {0.05, 3}, {0.25, 15},
                      {0.001, 1},      {0.0, 1},        {-1.0, 1}, {1.0, 60}};
    E2DDirectorCaller* pump = E2DDirectorCaller::sharedDirectorCaller();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.seconds);
        pump->setAnimationInterval(row.seconds);
        EXPECT_EQ(pump->interval(), row.refreshes);
        EXPECT_TRUE(pump->isRunning());
    }
    // setInterval takes refreshes directly and still raises 0 to 1.
    pump->setInterval(0);
    EXPECT_EQ(pump->interval(), 1);
    E2DDirectorCaller::destroy();
    EXPECT_EQ(E2DDirectorCaller::peekDirectorCaller(), nullptr);
}

TEST_F(PumpTest, TicksFallOnTheSixtyHertzGrid)
{
    director->runWithScene(e2d::Scene::create());
    ASSERT_NE(caller(), nullptr);
    ASSERT_TRUE(caller()->isRunning());

    // Sixty ticks, each run the moment it is due, take exactly one second.
    const std::int64_t start = clock.microseconds();
    for (int i = 0; i < 60; ++i)
    {
        // The loop steps to one microsecond short of the due time, where nothing ticks, then one
        // more microsecond, where exactly one tick runs.
        const std::int64_t wait = caller()->microsecondsUntilNextTick();
        ASSERT_GT(wait, 0);
        EXPECT_EQ(step(wait - 1), 0);
        EXPECT_EQ(step(1), 1);
    }
    // Exactly 1,000,000 µs shows the ticks sit on the k/60 s grid. Sixty fixed steps of 16,666 µs
    // would total only 999,960.
    EXPECT_EQ(clock.microseconds() - start, 1000000);
}

TEST_F(PumpTest, EachTickMakesTheViewCurrentThenRunsTheMainLoop)
{
    director->runWithScene(RecordingScene::create("A", &log));
    view->log = &log;
    step(kFrameMicroseconds);
    step(kFrameMicroseconds);
    log.clear();
    EXPECT_EQ(step(kFrameMicroseconds), 1);
    EXPECT_THAT(log, ElementsAre("view.makeCurrent", "A.visit", "view.swap"));
    view->log = nullptr;
}

TEST_F(PumpTest, StartingTwiceKeepsOneLink)
{
    director->runWithScene(e2d::Scene::create());
    caller()->startMainLoop();
    caller()->startMainLoop();
    // Ten frames give ten ticks, so the second start did not add a second schedule.
    EXPECT_EQ(ticksOver(10), 10);
    // Nothing is due twice at the same instant.
    EXPECT_FALSE(caller()->pump());
}

TEST_F(PumpTest, AStallResynchronisesInsteadOfBursting)
{
    director->runWithScene(e2d::Scene::create());
    ticksOver(3);
    // A one-second stall gives one tick, not the sixty it spanned, and nothing more at the same
    // instant.
    EXPECT_EQ(step(1000000), 1);
    EXPECT_EQ(step(0), 0);
    // The grid restarts from the late tick, so the next one is a full frame away.
    EXPECT_EQ(caller()->microsecondsUntilNextTick(), 16666);
    EXPECT_EQ(ticksOver(5), 5);
}

TEST_F(PumpTest, AClockThatFailsAtTheStartOnlyDelaysTheGrid)
{
    director->runWithScene(e2d::Scene::create());
    // The read at startMainLoop fails, so the next tick counts as due at once.
    clock.failNextRead();
    caller()->startMainLoop();
    EXPECT_TRUE(caller()->isRunning());
    EXPECT_EQ(caller()->microsecondsUntilNextTick(), 0);
    // That first step does not tick; it anchors the grid at a good read, and the usual 16666 µs
    // wait follows.
    EXPECT_EQ(step(kFrameMicroseconds), 0);
    EXPECT_EQ(caller()->microsecondsUntilNextTick(), 16666);
    EXPECT_EQ(ticksOver(3), 3);
}

TEST_F(PumpTest, PausedDirectorDrawsAFrameEveryQuarterSecond)
{
    director->runWithScene(e2d::Scene::create());
    ticksOver(3);
    director->pause();
    // Pausing sets 15 refreshes, a quarter second at 60 Hz, so thirty frames give two ticks.
    EXPECT_EQ(caller()->interval(), 15);
    EXPECT_EQ(ticksOver(30), 2);
    // Past the pass a restart skips, every paused tick draws.
    const int presents = view->presents;
    EXPECT_EQ(ticksOver(15), 1);
    EXPECT_EQ(view->presents, presents + 1);

    director->resume();
    // Resuming brings back one tick per frame.
    EXPECT_EQ(caller()->interval(), 1);
    EXPECT_EQ(ticksOver(6), 6);
}

TEST_F(PumpTest, AStoppedDirectorStillTicksButDrawsNothingAndKeepsThePool)
{
    director->runWithScene(e2d::Scene::create());
    ticksOver(3);
    director->stopAnimation();
    // Stopping the animation leaves the pump running.
    EXPECT_TRUE(caller()->isRunning());

    std::vector<std::string> gone;
    (new e2d_test::TrackedRef("kept", &gone))->autorelease();
    const int presents = view->presents;
    // The stopped ticks still count through makeCurrent, but they present nothing and leave the
    // autorelease pool alone. The first tick after startAnimation releases "kept".
    EXPECT_EQ(ticksOver(4), 4);
    EXPECT_EQ(view->presents, presents);
    EXPECT_TRUE(gone.empty());

    director->startAnimation();
    ticksOver(1);
    EXPECT_THAT(gone, ElementsAre("kept"));
}

TEST_F(PumpTest, DestroyStopsTheTicks)
{
    director->runWithScene(e2d::Scene::create());
    ticksOver(2);
    E2DDirectorCaller::destroy();
    EXPECT_EQ(caller(), nullptr);
    EXPECT_EQ(ticksOver(5), 0);
}

TEST_F(PumpTest, APurgeInsideATickEndsThePumpSafely)
{
    director->runWithScene(e2d::Scene::create());
    ticksOver(2);
    // Draining the pool and retaining the view first lets the test read the view's count after the
    // director lets go.
    drainPool();
    view->retain();
    director->end();
    // The tick after end() does the purge: the director, the pump and the view's place all go,
    // leaving only the test's reference.
    EXPECT_EQ(step(kFrameMicroseconds), 1);
    // The director no longer exists, so the fixture's pointer is cleared before teardown could use
    // it.
    director = nullptr;

    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
    EXPECT_EQ(caller(), nullptr);
    EXPECT_EQ(view->removals, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    EXPECT_EQ(step(kFrameMicroseconds), 0);
    view->release();
    view = nullptr;
}

// The application object

class PumpApplication : public e2d::Application
{
public:
    // answer is what the launch returns. startsAnimation runs a scene from inside the launch,
    // which starts the pump without run's help.
    explicit PumpApplication(bool answer, bool startsAnimation)
        : _answer(answer), _startsAnimation(startsAnimation)
    {
    }

    bool applicationDidFinishLaunching() override
    {
        if (_startsAnimation)
            e2d::Director::getInstance()->runWithScene(e2d::Scene::create());
        return _answer;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    bool _answer;
    bool _startsAnimation;
};

TEST_F(PumpTest, RunStartsThePumpOnlyWhenTheLaunchSucceeds)
{
    {
        PumpApplication application(false, false);
        EXPECT_EQ(application.run(), 0);
        // A failed launch leaves the pump absent or stopped.
        EXPECT_TRUE(caller() == nullptr || !caller()->isRunning());
    }
    {
        PumpApplication application(true, false);
        EXPECT_EQ(application.run(), 0);
        ASSERT_NE(caller(), nullptr);
        EXPECT_TRUE(caller()->isRunning());
        // Stopped so this case's running pump does not tick on after it.
        caller()->stopMainLoop();
    }
}

TEST_F(PumpTest, ALinkTheLaunchHandlerStartedKeepsTickingWhenItFails)
{
    PumpApplication application(false, true);
    EXPECT_EQ(application.run(), 0);
    ASSERT_NE(caller(), nullptr);
    // The launch handler's scene set the default interval of one sixtieth of a second, and ticks
    // keep coming despite the false answer.
    EXPECT_DOUBLE_EQ(application.getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(ticksOver(5), 5);
}

} // namespace
