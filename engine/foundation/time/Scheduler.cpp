/*
 * Runs a frame's callbacks in three stages. Per-frame updates live in three doubly linked lists by
 * priority sign (negative, zero, positive), with a hash from target to list entry. Interval timers
 * are kept in a hash from target to an array of Timer objects. Other threads queue functions under
 * a mutex for the frame thread to run. During update, removals are deferred: update entries are
 * marked and purged at the end, and timer entries or the timer being run are kept alive with
 * salvage flags until the walk has left them.
 */
#include "foundation/time/Scheduler.h"

#include <new>
#include <utility>

#include <uthash.h>
#include <utlist.h>

#include "foundation/base/E2DArray.h"
#include "foundation/base/Log.h"

namespace e2d {

/** A target's per-frame callback, linked into the list of its priority class. */
struct SchedulerListEntry
{
    SchedulerListEntry* prev;
    SchedulerListEntry* next;
    // Set in place of unlinking while a tick walks the lists; cleared again if the target is
    // registered anew before the purge.
    SchedulerFunc callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

/** Finds a target's list entry by address. */
struct SchedulerUpdateEntry
{
    // Address of the head of the list holding the entry, so removal unlinks it from the right one
    // of the three lists.
    SchedulerListEntry** list;
    SchedulerListEntry* entry;
    void* target;
    UT_hash_handle hh;
};

/** A target's timers. The hash keeps insertion order, which is the order of the timer walk. */
struct SchedulerTimerEntry
{
    // Holds the target's Timer objects, walked by index during update.
    e2dArray* timers;
    void* target;
    // Position of the timer walk in update; removeTimerAt moves it back when an earlier or current
    // slot is removed.
    int timerIndex;
    Timer* currentTimer;
    // True when an extra retain was taken on currentTimer to keep it alive through its own update;
    // update releases it after the call.
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

// Starting capacity of a target's timer array.
constexpr std::int64_t kTimersPerTargetCapacity = 10;
constexpr size_t kQueuedFunctionsCapacity = 30;

SchedulerTimerEntry* findTimerEntry(SchedulerTimerEntry* table, void* target)
{
    SchedulerTimerEntry* found = nullptr;
    HASH_FIND_PTR(table, &target, found);
    return found;
}

SchedulerUpdateEntry* findUpdateEntry(SchedulerUpdateEntry* table, void* target)
{
    SchedulerUpdateEntry* found = nullptr;
    HASH_FIND_PTR(table, &target, found);
    return found;
}

// Linear scan that only matches callback timers, so member-function timers never collide with a
// key; E2D_INVALID_INDEX when none matches.
std::int64_t indexOfKey(const e2dArray* timers, const std::string& key)
{
    for (std::int64_t i = 0; i < timers->num; ++i)
    {
        auto* timer = dynamic_cast<TimerTargetCallback*>(timers->arr[i]);
        if (timer && timer->getKey() == key)
            return i;
    }
    return E2D_INVALID_INDEX;
}

std::int64_t indexOfSelector(const e2dArray* timers, SEL_SCHEDULE selector)
{
    for (std::int64_t i = 0; i < timers->num; ++i)
    {
        auto* timer = dynamic_cast<TimerTargetSelector*>(timers->arr[i]);
        if (timer && timer->getSelector() == selector)
            return i;
    }
    return E2D_INVALID_INDEX;
}

} // namespace

// All list and hash heads start null, which utlist and uthash read as empty.
Scheduler::Scheduler()
    : _timeScale(1.0f),
      _updatesNegList(nullptr),
      _updates0List(nullptr),
      _updatesPosList(nullptr),
      _hashForUpdates(nullptr),
      _hashForTimers(nullptr),
      _currentTarget(nullptr),
      _currentTargetSalvaged(false),
      _updateHashLocked(false),
      _hasFunctionsToPerform(false)
{
    _functionsToPerform.reserve(kQueuedFunctionsCapacity);
    _functionsRunning.reserve(kQueuedFunctionsCapacity);
}

Scheduler::~Scheduler()
{
    // INT_MIN is the lowest priority, so every timer and every per-frame update goes.
    unscheduleAllWithMinPriority(INT_MIN);
}

// ---------------------------------------------------------------------------------------------
// Timers

SchedulerTimerEntry* Scheduler::timerEntryForSchedule(void* target, bool paused)
{
    // An existing entry is returned as is, so `paused` only takes effect when the entry is
    // created.
    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    if (element)
        return element;

    element = new (std::nothrow) SchedulerTimerEntry();
    if (!element)
        return nullptr;
    element->timers = e2dArrayNew(kTimersPerTargetCapacity);
    // The entry is freed before it ever enters the hash, so no half-built entry is reachable.
    if (!element->timers)
    {
        delete element;
        return nullptr;
    }
    element->target = target;
    element->paused = paused;
    // Keyed on the pointer value of target; the scheduler never dereferences it.
    HASH_ADD_PTR(_hashForTimers, target, element);
    return element;
}

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval,
                         unsigned int repeat, float delay, bool paused, const std::string& key)
{
    if (!target)
    {
        log("Scheduler: timer \"%s\" refused: no target", key.c_str());
        return;
    }
    if (key.empty())
    {
        log("Scheduler: timer refused: empty key");
        return;
    }

    SchedulerTimerEntry* element = timerEntryForSchedule(target, paused);
    if (!element)
    {
        log("Scheduler: timer \"%s\" refused: out of memory", key.c_str());
        return;
    }

    // A key the target already has only gets the new interval.
    const std::int64_t existing = indexOfKey(element->timers, key);
    if (existing != E2D_INVALID_INDEX)
    {
        static_cast<Timer*>(element->timers->arr[existing])->setInterval(interval);
        return;
    }

    auto* timer = new (std::nothrow) TimerTargetCallback();
    // Room is reserved before the timer is set up, so the append that follows needs no further
    // allocation.
    if (!timer || !e2dArrayEnsureExtraCapacity(element->timers, 1))
    {
        delete timer;
        log("Scheduler: timer \"%s\" refused: out of memory", key.c_str());
        return;
    }
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    e2dArrayAppendObject(element->timers, timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused)
{
    if (!target || !selector)
    {
        log("Scheduler: member-function timer refused: %s",
            target ? "no member function" : "no target");
        return;
    }

    SchedulerTimerEntry* element = timerEntryForSchedule(target, paused);
    if (!element)
    {
        log("Scheduler: member-function timer refused: out of memory");
        return;
    }

    // The member function identifies the timer, so scheduling it again only changes the interval.
    const std::int64_t existing = indexOfSelector(element->timers, selector);
    if (existing != E2D_INVALID_INDEX)
    {
        static_cast<Timer*>(element->timers->arr[existing])->setInterval(interval);
        return;
    }

    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (!timer || !e2dArrayEnsureExtraCapacity(element->timers, 1))
    {
        delete timer;
        log("Scheduler: member-function timer refused: out of memory");
        return;
    }
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    e2dArrayAppendObject(element->timers, timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    // Repeats for ever with no delay.
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::removeTimerAt(SchedulerTimerEntry* element, std::int64_t index)
{
    auto* timer = static_cast<Timer*>(element->timers->arr[index]);
    // The timer being updated right now must outlive its own update.
    if (timer == element->currentTimer && !element->currentTimerSalvaged)
    {
        timer->retain();
        element->currentTimerSalvaged = true;
    }

    // Walk example: if update is at index 2 and index 1 is removed, the timer at 2 shifts to 1,
    // timerIndex becomes 1, and the loop's ++ lands on the old index 3, now at 2.
    e2dArrayRemoveObjectAtIndex(element->timers, index, true);

    // Keeps the running walk from skipping the timer that moved into the freed place.
    if (element->timerIndex >= index)
        element->timerIndex--;

    // An entry left empty is freed at once, unless update is walking it; then the flag makes
    // update free it after its turn.
    if (element->timers->num == 0)
    {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            removeTimerEntry(element);
    }
}

void Scheduler::removeTimerEntry(SchedulerTimerEntry* element)
{
    // Unlinked from the hash before freeing, so lookups and the hash walk never see a freed entry.
    HASH_DEL(_hashForTimers, element);
    e2dArrayFree(element->timers);
    delete element;
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    // Null targets and empty keys are ignored here without a log line.
    if (!target || key.empty())
        return;
    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    if (!element)
        return;
    const std::int64_t index = indexOfKey(element->timers, key);
    if (index != E2D_INVALID_INDEX)
        removeTimerAt(element, index);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!target || !selector)
        return;
    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    if (!element)
        return;
    const std::int64_t index = indexOfSelector(element->timers, selector);
    if (index != E2D_INVALID_INDEX)
        removeTimerAt(element, index);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const
{
    if (!target || key.empty())
        return false;
    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    return element && indexOfKey(element->timers, key) != E2D_INVALID_INDEX;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const
{
    if (!target || !selector)
        return false;
    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    return element && indexOfSelector(element->timers, selector) != E2D_INVALID_INDEX;
}

// ---------------------------------------------------------------------------------------------
// Per-frame updates

void Scheduler::addUpdateEntry(SchedulerListEntry** list, const SchedulerFunc& callback,
                               void* target, int priority, bool paused)
{
    // Both nodes are needed, so if either allocation fails neither is kept.
    auto* listElement = new (std::nothrow) SchedulerListEntry();
    auto* hashElement = new (std::nothrow) SchedulerUpdateEntry();
    if (!listElement || !hashElement)
    {
        delete listElement;
        delete hashElement;
        log("Scheduler: per-frame update refused: out of memory");
        return;
    }
    listElement->callback = callback;
    listElement->target = target;
    listElement->priority = priority;
    listElement->paused = paused;
    listElement->markedForDeletion = false;

    // Priority 0 entries all share one list, so they are appended in order of registration.
    if (priority == 0)
    {
        DL_APPEND(*list, listElement);
    }
    else
    {
        SchedulerListEntry* before = nullptr;
        SchedulerListEntry* element = nullptr;
        // Inserts before the first strictly higher priority, so equal priorities keep their
        // registration order: in [−5, −2, −2], −3 goes before the first −2 and another −2 goes
        // last.
        DL_FOREACH(*list, element)
        {
            if (priority < element->priority)
            {
                before = element;
                break;
            }
        }
        if (before)
            DL_PREPEND_ELEM(*list, before, listElement);
        else
            DL_APPEND(*list, listElement);
    }

    // The hash entry records the list, the node and the target, so later lookups by target reach
    // both.
    hashElement->list = list;
    hashElement->entry = listElement;
    hashElement->target = target;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority,
                                 bool paused)
{
    if (!target)
    {
        log("Scheduler: per-frame update refused: no target");
        return;
    }
    if (!callback)
    {
        log("Scheduler: per-frame update refused: empty callback");
        return;
    }

    SchedulerUpdateEntry* hashElement = findUpdateEntry(_hashForUpdates, target);
    if (hashElement)
    {
        // Moving an entry between lists while they are being walked is not safe, so during a
        // tick the old priority stays.
        if (hashElement->entry->priority == priority || _updateHashLocked)
        {
            hashElement->entry->markedForDeletion = false;
            hashElement->entry->paused = paused;
            return;
        }
        // Outside a tick with a different priority, the entry is rebuilt from the arguments, so
        // the new callback and the new priority both take effect.
        unscheduleUpdate(target);
    }

    // The sign of the priority chooses the list, each sorted by priority.
    if (priority == 0)
        addUpdateEntry(&_updates0List, callback, target, priority, paused);
    else if (priority < 0)
        addUpdateEntry(&_updatesNegList, callback, target, priority, paused);
    else
        addUpdateEntry(&_updatesPosList, callback, target, priority, paused);
}

void Scheduler::removeUpdateEntry(SchedulerUpdateEntry* element)
{
    SchedulerListEntry* entry = element->entry;
    // Unlinked from its list and the hash before both nodes are freed.
    DL_DELETE(*element->list, entry);
    HASH_DEL(_hashForUpdates, element);
    delete element;
    delete entry;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    SchedulerUpdateEntry* element = findUpdateEntry(_hashForUpdates, target);
    if (!element)
        return;
    // While update walks the lists, unlinking would invalidate its saved next pointer, so the
    // entry is only marked.
    if (_updateHashLocked)
        element->entry->markedForDeletion = true;
    else
        removeUpdateEntry(element);
}

// ---------------------------------------------------------------------------------------------
// Whole targets

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;

    SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target);
    if (element)
    {
        // The running timer gets a salvage retain only if it is still in the array; if it was
        // removed earlier, removeTimerAt already took one.
        if (element->currentTimer && !element->currentTimerSalvaged &&
            e2dArrayContainsObject(element->timers, element->currentTimer))
        {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        e2dArrayRemoveAllObjects(element->timers);

        // The entry being walked by update stays allocated until its turn ends; update frees it
        // once it is empty.
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            removeTimerEntry(element);
    }

    // The per-frame update goes too, deferred if a tick is running.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    SchedulerTimerEntry* element = _hashForTimers;
    while (element)
    {
        // The next entry is read first because unscheduleAllForTarget may free this one.
        auto* next = static_cast<SchedulerTimerEntry*>(element->hh.next);
        unscheduleAllForTarget(element->target);
        element = next;
    }

    SchedulerListEntry* entry = nullptr;
    SchedulerListEntry* tmp = nullptr;
    // The negative list holds only negative priorities, so it is scanned only for a negative
    // minimum; the zero list is removed whole when the minimum is at most 0. With minPriority 0,
    // the negative list stays and the other two are emptied.
    if (minPriority < 0)
    {
        DL_FOREACH_SAFE(_updatesNegList, entry, tmp)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0)
    {
        DL_FOREACH_SAFE(_updates0List, entry, tmp)
        {
            unscheduleUpdate(entry->target);
        }
    }
    // The positive list is always checked, since any minimum up to its priorities includes them.
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdate(entry->target);
    }
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(INT_MIN);
}

void Scheduler::pauseTarget(void* target)
{
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target)
{
    setTargetPaused(target, false);
}

// Pauses or resumes both the target's timers and its per-frame update.
void Scheduler::setTargetPaused(void* target, bool paused)
{
    if (!target)
        return;
    if (SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target))
        element->paused = paused;
    if (SchedulerUpdateEntry* element = findUpdateEntry(_hashForUpdates, target))
        element->entry->paused = paused;
}

bool Scheduler::isTargetPaused(void* target) const
{
    if (!target)
        return false;
    // When a target has both timers and a per-frame update, the timer entry's flag is the answer.
    if (SchedulerTimerEntry* element = findTimerEntry(_hashForTimers, target))
        return element->paused;
    if (SchedulerUpdateEntry* element = findUpdateEntry(_hashForUpdates, target))
        return element->entry->paused;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Other threads

void Scheduler::performFunctionInEngineThread(std::function<void()> function)
{
    if (!function)
    {
        log("Scheduler: empty function not queued");
        return;
    }
    // Pushed under the mutex that update holds while swapping the queues; the flag is set while
    // still locked.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
    _hasFunctionsToPerform.store(true);
}

// ---------------------------------------------------------------------------------------------
// The tick

void Scheduler::update(float dt)
{
    // While set, unscheduleUpdate only marks entries and schedulePerFrame keeps existing
    // priorities.
    _updateHashLocked = true;
    // Every callback and timer this tick sees the scaled value: dt 0.016 at scale 0.5 becomes
    // 0.008.
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    SchedulerListEntry* entry = nullptr;
    SchedulerListEntry* tmp = nullptr;

    // While locked, entries are only marked, never unlinked, so the saved next stays valid.
    DL_FOREACH_SAFE(_updatesNegList, entry, tmp)
    {
        // A marked entry stops being called at once, even before the purge.
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }
    DL_FOREACH_SAFE(_updates0List, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->callback(dt);
    }

    // Timer entries are visited in the hash's insertion order.
    for (SchedulerTimerEntry* element = _hashForTimers; element;)
    {
        // Marks the entry under work, so removing its last timer defers freeing it to the end of
        // its turn.
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused)
        {
            // The size is read again at every step: callbacks add and remove timers.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num;
                 ++element->timerIndex)
            {
                element->currentTimer = static_cast<Timer*>(element->timers->arr[element->timerIndex]);
                element->currentTimerSalvaged = false;

                // The timer's callback may add or remove timers of any target, this one included.
                element->currentTimer->update(dt);

                // Releases the retain taken when this timer was removed during its own update.
                if (element->currentTimerSalvaged)
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        // Read only now: the turn may have removed the entry that followed.
        auto* next = static_cast<SchedulerTimerEntry*>(element->hh.next);
        // Frees the entry only if something emptied it during its turn; other empty entries were
        // already freed where they emptied.
        if (_currentTargetSalvaged && element->timers->num == 0)
            removeTimerEntry(element);
        element = next;
    }

    // Purges marked entries now that the walk is over; the SAFE loop is needed because each
    // removal unlinks the node.
    DL_FOREACH_SAFE(_updatesNegList, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateEntry(findUpdateEntry(_hashForUpdates, entry->target));
    }
    DL_FOREACH_SAFE(_updates0List, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateEntry(findUpdateEntry(_hashForUpdates, entry->target));
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateEntry(findUpdateEntry(_hashForUpdates, entry->target));
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    // The flag is only a hint read without the lock; the queue itself is touched under it.
    if (_hasFunctionsToPerform.load())
    {
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            // Swapping hands the whole queue to the frame thread and leaves the other, emptied
            // vector for new work.
            _functionsRunning.swap(_functionsToPerform);
            _hasFunctionsToPerform.store(false);
        }
        // Without the lock, so that a function may queue more work: it waits for the next tick.
        for (auto& function : _functionsRunning)
            function();
        // Clearing keeps the vector's capacity for the next swap.
        _functionsRunning.clear();
    }
}

} // namespace e2d
