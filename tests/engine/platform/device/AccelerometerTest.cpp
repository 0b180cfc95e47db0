/*
 * Tests the shared accelerometer dispatcher. A reading passed to accelerometer() has x and y
 * remapped for the current orientation and reaches listeners at once. A reading fed through an
 * installed source's sink is queued and delivered at the next scheduler update, on the thread that
 * runs that update. The fixture starts a director and runs a scene whose acceleration listener
 * records every reading and the thread it arrived on. SourceLog counts the source's starts and
 * stops and keeps the sink the dispatcher handed it. Tear-down puts back each dispatcher setting
 * the tests change, because the dispatcher is a process-wide object that outlives each test.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/events/Acceleration.h"
#include "foundation/events/EventListenerAcceleration.h"
#include "foundation/time/Scheduler.h"
#include "engine/director/DirectorFixture.h"
#include "platform/Device.h"
#include "platform/E2DAccelerometerDispatcher.h"
#include "support/GLFixture.h"
#include "support/InjectedAccelerometer.h"

namespace {

using e2d::AccelerometerSample;
using e2d::E2DAccelerometerDispatcher;

using e2d_test::InjectedSource;
using e2d_test::SourceLog;

// One delivered reading, plus the id of the thread the listener ran on, so a test can check that
// readings from a sensor thread were handed over to the frame thread.
struct Seen
{
    double x, y, z, timestamp;
    std::thread::id thread;
};

class AccelerometerTest : public e2d_test::DirectorFixture
{
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        dispatcher = E2DAccelerometerDispatcher::sharedAccelerometerDispather();
        listenInRunningScene();
    }

    /** Layers listen through their node, so a scene runs and its listener writes down every
     *  reading it hears. */
    void listenInRunningScene()
    {
        e2d::Scene* scene = e2d::Scene::create();
        director->runWithScene(scene);
        // runWithScene does not make the scene the running one straight away, so up to three
        // frames are pumped; the assert stops the test if the scene still has not taken over.
        for (int i = 0; i < 3 && director->getRunningScene() != scene; ++i)
            frame();
        ASSERT_EQ(director->getRunningScene(), scene);
        // The listener is attached to the scene with scene-graph priority, so it hears readings
        // only while that scene is running; a new director needs a new scene and listener.
        auto* listener = e2d::EventListenerAcceleration::create(
            [this](e2d::Acceleration* acc, e2d::Event*) {
                seen.push_back({acc->x, acc->y, acc->z, acc->timestamp,
                                std::this_thread::get_id()});
            });
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    void TearDown() override
    {
        // Switched off, without a source or orientation provider, and back at 1/60 s: the state
        // the next test expects to find on the shared dispatcher.
        dispatcher->setAccelerometerEnabled(false);
        dispatcher->setSource(nullptr);
        dispatcher->setOrientationProvider({});
        dispatcher->setAccelerometerInterval(1.0f / 60.0f);
        DirectorFixture::TearDown();
    }

    void installSource()
    {
        // The SourceLog belongs to the fixture and the injected source writes into it, so counters
        // and the sink stay readable after the dispatcher takes ownership of the source or
        // replaces it.
        dispatcher->setSource(std::make_unique<InjectedSource>(&source));
    }

    /** The next scheduler update, where handed-over readings are delivered. */
    void update() { director->getScheduler()->update(1.0f / 60.0f); }

    E2DAccelerometerDispatcher* dispatcher = nullptr;
    SourceLog source;
    SourceLog second;
    std::vector<Seen> seen;
};

// Reading (0.5, 0.25): portrait keeps it, upside-down gives (-y, -x), landscape right (-y, x),
// landscape left (y, -x). z and the timestamp pass through unchanged, and no update is needed.
TEST_F(AccelerometerTest, OrientationRemapsXAndY)
{
    struct Case
    {
        int orientation;
        double x, y;
    };
    const Case cases[] = {
        {E2DAccelerometerDispatcher::ORIENTATION_PORTRAIT, 0.5, 0.25},
        {E2DAccelerometerDispatcher::ORIENTATION_PORTRAIT_UPSIDE_DOWN, -0.25, -0.5},
        {E2DAccelerometerDispatcher::ORIENTATION_LANDSCAPE_RIGHT, -0.25, 0.5},
        {E2DAccelerometerDispatcher::ORIENTATION_LANDSCAPE_LEFT, 0.25, -0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        seen.clear();
        dispatcher->setOrientationProvider([&c] { return c.orientation; });
        dispatcher->accelerometer({0.5, 0.25, -0.75, 12.5});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].x, c.x);
        EXPECT_EQ(seen[0].y, c.y);
        EXPECT_EQ(seen[0].z, -0.75);
        EXPECT_EQ(seen[0].timestamp, 12.5);
    }
}

// With no orientation provider installed, the portrait mapping applies and x and y arrive
// unchanged.
TEST_F(AccelerometerTest, DesktopIsPortrait)
{
    dispatcher->accelerometer({0.5, 0.25, 1.0, 3.0});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 0.5);
    EXPECT_EQ(seen[0].y, 0.25);
}

// Any value other than the four orientation constants produces exactly one log line and no
// delivery at all.
TEST_F(AccelerometerTest, UnknownOrientationLogsAndDropsTheReading)
{
    for (int orientation : {0, 5, -1})
    {
        SCOPED_TRACE(orientation);
        e2d_test::LogLines log;
        dispatcher->setOrientationProvider([orientation] { return orientation; });
        dispatcher->accelerometer({0.5, 0.25, 1.0, 3.0});
        EXPECT_TRUE(seen.empty());
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_EQ(log.lines()[0], "unknow orientation\n");
    }
}

TEST_F(AccelerometerTest, ReadingsArriveAtTheNextSchedulerUpdate)
{
    installSource();
    // Device forwards both settings to the shared dispatcher. Enabling starts the source once,
    // with the interval set before it, and a later interval change reaches the running source.
    e2d::Device::setAccelerometerInterval(0.05f);
    e2d::Device::setAccelerometerEnabled(true);
    ASSERT_EQ(source.starts, 1);
    EXPECT_FLOAT_EQ(source.interval, 0.05f);

    source.sink({0.1, 0.2, 0.3, 1.0});
    source.sink({0.4, 0.5, 0.6, 2.0});
    EXPECT_TRUE(seen.empty());
    update();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].x, 0.1);
    EXPECT_EQ(seen[1].timestamp, 2.0);

    e2d::Device::setAccelerometerInterval(0.2f);
    EXPECT_FLOAT_EQ(source.interval, 0.2f);
}

TEST_F(AccelerometerTest, ThreadedSourceHandsReadingsToTheFrameThread)
{
    installSource();
    dispatcher->setAccelerometerEnabled(true);
    ASSERT_TRUE(source.sink);

    const int count = 50;
    // All fifty readings are queued from another thread before any update; the single update then
    // delivers them in order, on the test's own thread.
    std::thread sensor([this] {
        for (int i = 0; i < count; ++i)
            source.sink({static_cast<double>(i), 0.0, 0.0, i * 0.01});
    });
    sensor.join();
    EXPECT_TRUE(seen.empty());

    update();
    ASSERT_EQ(seen.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(seen[i].x, static_cast<double>(i));
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
}

TEST_F(AccelerometerTest, DisabledNothingArrives)
{
    installSource();
    // Never switched on: the source does not even start.
    EXPECT_EQ(source.starts, 0);

    dispatcher->setAccelerometerEnabled(true);
    AccelerometerSample reading{0.1, 0.2, 0.3, 1.0};
    source.sink(reading);
    // Switched off with a reading on its way: it is dropped.
    dispatcher->setAccelerometerEnabled(false);
    EXPECT_EQ(source.stops, 1);
    update();
    EXPECT_TRUE(seen.empty());

    // A sink from before a restart stays dead; the new one works.
    auto oldSink = source.sink;
    // Restarting gives the source a new sink; readings through the sink kept from before are
    // dropped, and only the new one delivers.
    dispatcher->setAccelerometerEnabled(true);
    oldSink(reading);
    update();
    EXPECT_TRUE(seen.empty());
    source.sink(reading);
    update();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AccelerometerTest, ReplacingTheSourceWhileOnRestartsIt)
{
    installSource();
    dispatcher->setAccelerometerEnabled(true);
    // Replacing the source while enabled stops the old one and starts the new one; the old sink's
    // reading is dropped, so only x = 2.0 arrives.
    dispatcher->setSource(std::make_unique<InjectedSource>(&second));
    EXPECT_EQ(source.stops, 1);
    EXPECT_EQ(second.starts, 1);
    source.sink({1.0, 0.0, 0.0, 0.0});
    second.sink({2.0, 0.0, 0.0, 0.0});
    update();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 2.0);
}

TEST_F(AccelerometerTest, SwitchingOnAgainFollowsANewDirector)
{
    installSource();
    dispatcher->setAccelerometerEnabled(true);
    dispatcher->setAccelerometerEnabled(true);
    EXPECT_EQ(source.starts, 1) << "the same director: the source keeps running";

    // The engine is torn down and started again while the accelerometer is on; a layer of the
    // new scene switches it on.
    purge();
    director = e2d::Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    listenInRunningScene();

    dispatcher->setAccelerometerEnabled(true);
    EXPECT_EQ(source.starts, 2);
    EXPECT_EQ(source.stops, 1);
    source.sink({0.5, 0.0, 0.0, 0.0});
    update();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 0.5);
}

} // namespace
