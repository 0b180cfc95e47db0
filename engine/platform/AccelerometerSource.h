#pragma once

#include <functional>

namespace e2d {

/** One reading as a sensor gives it: gravity units and seconds. */
struct AccelerometerSample
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/**
 * Where accelerometer readings come from. A desktop has none; a device back end or a test plugs
 * one into E2DAccelerometerDispatcher. The sink given to start() may be called from any thread (it
 * carries the reading over to the frame thread itself), but never after stop() has returned.
 */
class AccelerometerSource
{
public:
    using Sink = std::function<void(const AccelerometerSample& sample)>;

    virtual ~AccelerometerSource();

    /** Readings every `interval` seconds go to the sink until stop(). */
    virtual void start(float interval, Sink sink) = 0;
    virtual void stop() = 0;
    virtual void setInterval(float interval) = 0;
};

} // namespace e2d
