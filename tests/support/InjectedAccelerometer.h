#pragma once

#include <utility>

#include "platform/AccelerometerSource.h"

namespace e2d_test {

/** What an injected accelerometer source was asked to do, and the sink it was given. */
struct SourceLog
{
    int starts = 0;
    int stops = 0;
    float interval = -1.0f;
    e2d::AccelerometerSource::Sink sink;
};

/** An accelerometer source that writes its calls into a SourceLog; tests hand readings to the
 *  sink it was given. */
class InjectedSource : public e2d::AccelerometerSource
{
public:
    explicit InjectedSource(SourceLog* log) : _log(log) {}
    void start(float interval, Sink sink) override
    {
        ++_log->starts;
        _log->interval = interval;
        _log->sink = std::move(sink);
    }
    void stop() override { ++_log->stops; }
    void setInterval(float interval) override { _log->interval = interval; }

private:
    SourceLog* _log;
};

} // namespace e2d_test
