#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/base/Ref.h"
#include "foundation/time/Timer.h"

namespace e2d {

struct SchedulerListEntry;
struct SchedulerUpdateEntry;
struct SchedulerTimerEntry;

/** Calls, once per frame, the per-frame updates by priority, then the interval timers, then the
 *  work other threads queued for the frame thread.
 *
 *  Targets are only keys: the scheduler never looks inside them. Every callback may schedule or
 *  unschedule anything, itself included; removals during a tick are deferred or compensated so
 *  that the walk in progress stays valid. Everything except performFunctionInEngineThread belongs
 *  to the frame thread. */
class Scheduler : public Ref
{
public:
    /** The action manager's priority: before every other per-frame update. */
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    /** Multiplies every tick's delta time; 1 leaves it as the director measured it. */
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    /** One tick, `dt` seconds after the previous one. */
    void update(float dt);

    /** Registers a timer under (target, key). A key the target already has only gets the new
     *  interval; its repeat, delay, pause state and elapsed time stay. Refused, with a log line,
     *  for a null target or an empty key. `paused` only applies to a target seen for the first
     *  time (one without timers). */
    void schedule(const SchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    /** The same for a member function of the target, which is the timer's identity. */
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                  float delay, bool paused);
    /** For ever, without delay. */
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    /** Calls `target->update(dt)` every tick, lower priorities first, equal ones in order of
     *  registration. */
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    /** At most one per-frame callback per target. Registering a target again keeps the first
     *  callback, clears a pending removal and takes the new paused flag; a new priority applies
     *  only outside a tick. A null target or an empty callback is refused with a log line. */
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    /** During a tick the entry is only marked: it stops being called at once and goes at the end
     *  of the tick, unless registered again before. */
    void unscheduleUpdate(void* target);
    /** Every timer of the target and its per-frame update. */
    void unscheduleAllForTarget(void* target);
    /** Every timer, whatever its target, and the per-frame updates of priority >= `minPriority`. */
    void unscheduleAllWithMinPriority(int minPriority);
    /** Everything, the system-priority update included. */
    void unscheduleAll();

    bool isScheduled(const std::string& key, void* target) const;
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    /** A paused target's timers keep their elapsed time and continue from it when resumed. */
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    /** Runs `function` on the frame thread at the end of the next tick, after the timers, in the
     *  order of queuing. Callable from any thread. An empty function is refused with a log line. */
    void performFunctionInEngineThread(std::function<void()> function);

private:
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    SchedulerTimerEntry* timerEntryForSchedule(void* target, bool paused);
    void removeTimerAt(SchedulerTimerEntry* element, std::int64_t index);
    void removeTimerEntry(SchedulerTimerEntry* element);
    void addUpdateEntry(SchedulerListEntry** list, const SchedulerFunc& callback, void* target,
                        int priority, bool paused);
    void removeUpdateEntry(SchedulerUpdateEntry* element);
    void setTargetPaused(void* target, bool paused);

    float _timeScale;

    SchedulerListEntry* _updatesNegList;
    SchedulerListEntry* _updates0List;
    SchedulerListEntry* _updatesPosList;
    SchedulerUpdateEntry* _hashForUpdates;
    SchedulerTimerEntry* _hashForTimers;
    SchedulerTimerEntry* _currentTarget;
    bool _currentTargetSalvaged;
    bool _updateHashLocked;

    // Two queues swapped under the mutex: the frame thread runs one while others fill the
    // other, and both keep their capacity from frame to frame.
    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<std::function<void()>> _functionsRunning;
    std::mutex _performMutex;
    // Lets a tick with nothing queued skip the mutex; written only while holding it.
    std::atomic<bool> _hasFunctionsToPerform;
};

} // namespace e2d
