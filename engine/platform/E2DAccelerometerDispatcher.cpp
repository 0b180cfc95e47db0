/*
 * Connects an AccelerometerSource to the engine's events. Enabling starts the source with a sink
 * that posts each reading to the director's scheduler, so accelerometer runs on the frame thread.
 * There the reading is rotated to the interface orientation, stored in an Acceleration and
 * dispatched as an EventAcceleration. A generation number, raised on every start and stop, lets
 * readings still queued from an earlier start be dropped. The dispatcher retains the scheduler it
 * started on until it stops.
 */
#include "platform/E2DAccelerometerDispatcher.h"

#include "foundation/base/Log.h"
#include "foundation/events/Acceleration.h"
#include "foundation/events/EventAcceleration.h"
#include "platform/PlatformDirector.h"
#include "foundation/time/Scheduler.h"

namespace e2d {

namespace {

E2DAccelerometerDispatcher* s_sharedDispatcher = nullptr;

} // namespace

E2DAccelerometerDispatcher* E2DAccelerometerDispatcher::sharedAccelerometerDispather()
{
    // The dispatcher is created on first use, without locking.
    if (s_sharedDispatcher == nullptr)
        s_sharedDispatcher = new E2DAccelerometerDispatcher();
    return s_sharedDispatcher;
}

E2DAccelerometerDispatcher::E2DAccelerometerDispatcher() : _acceleration(new Acceleration()) {}

E2DAccelerometerDispatcher::~E2DAccelerometerDispatcher()
{
    stopSource();
    if (s_sharedDispatcher == this)
        s_sharedDispatcher = nullptr;
    _acceleration->release();
}

void E2DAccelerometerDispatcher::setAccelerometerEnabled(bool enabled)
{
    if (!enabled)
    {
        if (_enabled)
            stopSource();
        _enabled = false;
        return;
    }
    _enabled = true;
    // Readings travel through the director's scheduler: after a new director (a purge and a
    // restart) switching on again moves them over to the new one.
    PlatformDirector* director = PlatformDirector::peekInstance();
    // Already running on the current director's scheduler, so there is nothing to restart. Without
    // a source, _scheduler stays null, and each enable goes through stop and start again.
    if (_scheduler != nullptr && director != nullptr && _scheduler == director->getScheduler())
        return;
    stopSource();
    startSource();
}

void E2DAccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    _interval = interval;
    if (_source != nullptr)
        _source->setInterval(interval);
}

void E2DAccelerometerDispatcher::setSource(std::unique_ptr<AccelerometerSource> source)
{
    // The old source is stopped before it is replaced, so it can no longer post readings.
    stopSource();
    _source = std::move(source);
    if (_enabled)
        startSource();
}

void E2DAccelerometerDispatcher::setOrientationProvider(std::function<int()> provider)
{
    _orientationProvider = std::move(provider);
}

void E2DAccelerometerDispatcher::startSource()
{
    // Without a source or a director nothing starts and _scheduler stays null, so a later enable
    // or setSource tries again.
    if (_source == nullptr)
        return;
    PlatformDirector* director = PlatformDirector::peekInstance();
    if (director == nullptr)
        return;
    _scheduler = director->getScheduler();
    _scheduler->retain();

    // The sink captures the scheduler and the generation, not this. On the frame thread it finds
    // the dispatcher through the shared pointer, so a reading that arrives after destruction sees
    // null and is dropped.
    const unsigned int generation = ++_generation;
    Scheduler* scheduler = _scheduler;
    _source->start(_interval, [scheduler, generation](const AccelerometerSample& sample) {
        scheduler->performFunctionInEngineThread([generation, sample] {
            E2DAccelerometerDispatcher* dispatcher = s_sharedDispatcher;
            if (dispatcher != nullptr && dispatcher->_enabled
                && dispatcher->_generation == generation)
                dispatcher->accelerometer(sample);
        });
    });
}

void E2DAccelerometerDispatcher::stopSource()
{
    // The generation is raised even when nothing is running, so readings already posted by an
    // earlier start are discarded.
    ++_generation;
    if (_scheduler == nullptr)
        return;
    if (_source != nullptr)
        _source->stop();
    _scheduler->release();
    _scheduler = nullptr;
}

void E2DAccelerometerDispatcher::accelerometer(const AccelerometerSample& sample)
{
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;

    const double x = _acceleration->x;
    const double y = _acceleration->y;
    // Without a provider the reading counts as portrait. In landscape right, a raw (0.2, 0.5)
    // becomes (-0.5, 0.2). An unknown value is logged and the reading is dropped without an event.
    const int orientation = _orientationProvider ? _orientationProvider() : ORIENTATION_PORTRAIT;
    switch (orientation)
    {
    case ORIENTATION_PORTRAIT:
        break;
    case ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        _acceleration->x = -y;
        _acceleration->y = -x;
        break;
    case ORIENTATION_LANDSCAPE_RIGHT:
        _acceleration->x = -y;
        _acceleration->y = x;
        break;
    case ORIENTATION_LANDSCAPE_LEFT:
        _acceleration->x = y;
        _acceleration->y = -x;
        break;
    default:
        log("unknow orientation");
        return;
    }

    PlatformDirector* director = PlatformDirector::peekInstance();
    if (director == nullptr)
        return;
    // The event is built on the stack from the adjusted reading and is handed to the director only
    // if one exists.
    EventAcceleration event(*_acceleration);
    director->dispatchEvent(&event);
}

} // namespace e2d
