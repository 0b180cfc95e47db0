#pragma once

#include <functional>
#include <string>

#include "foundation/base/Ref.h"

namespace e2d {

class Scheduler;

/** What a timer or a per-frame update calls, with seconds as argument. */
typedef std::function<void(float)> SchedulerFunc;

/** A repeat count that never ends. 4294967295 is an ordinary count, but since the counter can
 *  never pass it, such a timer never ends either. */
constexpr unsigned int REPEAT_FOREVER = 4294967294u;

/** One scheduled call of a target: waits `delay`, fires, then fires every `interval` until it has
 *  fired repeat + 1 times (or for ever). */
class Timer : public Ref
{
public:
    ~Timer() override;

    virtual void trigger() = 0;
    /** Removes this timer from its scheduler. */
    virtual void cancel() = 0;

    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    /** Advances by one tick. The first tick after scheduling only starts the count, so a timer
     *  scheduled in the middle of a frame does not fire at once. */
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer();

    Scheduler* _scheduler;
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;
    float _delay;
    float _interval;
};

/** A timer that calls a member function of a Ref. */
class TimerTargetSelector : public Timer
{
public:
    TimerTargetSelector();

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }

    void trigger() override;
    void cancel() override;

protected:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

/** A timer that calls a callable, known to its scheduler by (target, key). */
class TimerTargetCallback : public Timer
{
public:
    TimerTargetCallback();
    ~TimerTargetCallback() override;

    bool initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const SchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }

    void trigger() override;
    void cancel() override;

protected:
    void* _target;
    SchedulerFunc _callback;
    std::string _key;
};

} // namespace e2d
