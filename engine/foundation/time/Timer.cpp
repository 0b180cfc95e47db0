/*
 * Runs one scheduled call. setupTimerWithInterval stores the interval, the repeat count and the
 * delay. update, called once per tick, adds up elapsed time and calls trigger when the delay or
 * the interval is reached, then calls cancel once the repeat count is used up. The subclasses
 * supply trigger and cancel: one calls a member function on a Ref, the other a stored callable.
 * Each cancels by asking its scheduler to unschedule it by (selector, target) or (key, target). An
 * _elapsed of -1 marks a timer whose first tick has not yet come.
 */
#include "foundation/time/Timer.h"

#include "foundation/time/Scheduler.h"

namespace e2d {

Timer::Timer()
    : _scheduler(nullptr),
      _elapsed(-1),
      _runForever(false),
      _useDelay(false),
      _timesExecuted(0),
      _repeat(0),
      _delay(0),
      _interval(0)
{
}

Timer::~Timer() {}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
}

void Timer::update(float dt)
{
    // The first tick only resets the count and throws away that tick's dt, so a timer set up
    // mid-frame cannot fire on the frame it was scheduled in.
    if (_elapsed == -1)
    {
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    // Endless timers without a delay never count firings. Resetting to 0 drops any overshoot: with
    // interval 1 and elapsed 1.3, the timer fires and restarts from 0.
    if (_runForever && !_useDelay)
    {
        if (_elapsed >= _interval)
        {
            trigger();
            _elapsed = 0;
        }
        return;
    }

    if (_useDelay)
    {
        if (_elapsed >= _delay)
        {
            trigger();
            // The wait beyond the delay counts towards the first interval.
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    }
    else if (_elapsed >= _interval)
    {
        trigger();
        _elapsed = 0;
        _timesExecuted += 1;
    }

    // Repeat 2 fires at counts 1, 2 and 3, and after the third firing 3 > 2 cancels, so there are
    // repeat + 1 firings. cancel runs from inside update, so nothing after this line may touch
    // state that unscheduling could invalidate.
    if (!_runForever && _timesExecuted > _repeat)
        cancel();
}

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger()
{
    // With a null target or selector nothing is called, but update still counts the firing towards
    // the repeat limit.
    if (_target && _selector)
        (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel()
{
    _scheduler->unschedule(_selector, _target);
}

TimerTargetCallback::TimerTargetCallback() : _target(nullptr) {}

TimerTargetCallback::~TimerTargetCallback() {}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger()
{
    if (_callback)
        _callback(_elapsed);
}

void TimerTargetCallback::cancel()
{
    _scheduler->unschedule(_key, _target);
}

} // namespace e2d
