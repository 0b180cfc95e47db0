#pragma once

#include <functional>
#include <memory>

#include "platform/AccelerometerSource.h"

namespace e2d {

class Acceleration;
class Scheduler;

/**
 * Turns accelerometer readings into acceleration events on the frame thread. Readings come from
 * an AccelerometerSource (none on a desktop); each is remapped to the interface orientation and
 * dispatched through the director's event dispatcher. Frame thread only, except the sink the
 * source is given.
 */
class E2DAccelerometerDispatcher
{
public:
    /** Interface orientation codes, as the remap table knows them. */
    enum Orientation
    {
        ORIENTATION_PORTRAIT = 1,
        ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
        ORIENTATION_LANDSCAPE_RIGHT = 3,
        ORIENTATION_LANDSCAPE_LEFT = 4,
    };

    /** The process's dispatcher, made on first use and kept. */
    static E2DAccelerometerDispatcher* sharedAccelerometerDispather();

    ~E2DAccelerometerDispatcher();

    /** Starts or stops the source. Readings already on their way when it stops are dropped.
     *  Switching on again while on restarts the source only for a new director. */
    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return _interval; }

    /** One reading, on the frame thread: remapped and dispatched as an EventAcceleration. An
     *  orientation outside the table logs "unknow orientation" and drops the reading. */
    void accelerometer(const AccelerometerSample& sample);

    /** Takes the source over (null: none). A running source is stopped first and the new one
     *  started when the accelerometer is on. */
    void setSource(std::unique_ptr<AccelerometerSource> source);
    AccelerometerSource* getSource() const { return _source.get(); }

    /** Answers the current interface orientation; an empty function means portrait, which the
     *  desktop always is. */
    void setOrientationProvider(std::function<int()> provider);

private:
    E2DAccelerometerDispatcher();

    void startSource();
    void stopSource();

    Acceleration* _acceleration;
    std::unique_ptr<AccelerometerSource> _source;
    std::function<int()> _orientationProvider;
    bool _enabled = false;
    float _interval = 1.0f / 60.0f;
    // Readings carry the generation they were taken in; a stop or restart makes older ones stale.
    unsigned int _generation = 0;
    // Retained while a source runs: the sink queues readings on it from the source's thread.
    Scheduler* _scheduler = nullptr;
};

} // namespace e2d
