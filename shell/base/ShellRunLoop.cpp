#include "base/ShellRunLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/time/Clock.h"

namespace {

/** The delay in microseconds: NaN and negative are now, beyond the range saturates. */
std::int64_t delayMicroseconds(double seconds)
{
    if (!(seconds > 0.0))
        return 0;
    const double micro = seconds * 1e6;
    if (micro >= 9.0e18)
        return std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(micro);
}

std::int64_t saturatedAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

} // namespace

ShellRunLoop* ShellRunLoop::getInstance()
{
    static ShellRunLoop instance;
    return &instance;
}

ShellRunLoop::ShellRunLoop()
{
    // A steady frame posts only a handful of tasks; growing the heap is then never needed.
    _heap.reserve(64);
}

ShellRunLoop::~ShellRunLoop() = default;

void ShellRunLoop::performBlock(Task task, double delaySeconds, OwnerToken owner)
{
    if (!task)
        return;
    std::int64_t now = 0;
    // A clock that cannot be read makes the task due at once rather than lost.
    e2d::Clock::now(&now);
    const bool hasOwner = namesOwner(owner);
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Entry entry;
        entry.due = saturatedAdd(now, delayMicroseconds(delaySeconds));
        entry.sequence = _nextSequence++;
        entry.task = std::move(task);
        entry.owner = std::move(owner);
        entry.hasOwner = hasOwner;
        _heap.push_back(std::move(entry));
        std::push_heap(_heap.begin(), _heap.end(), Later());
        hook = _wakeHook;
    }
    if (hook)
        hook();
}

void ShellRunLoop::post(Task task, OwnerToken owner)
{
    performBlock(std::move(task), 0.0, std::move(owner));
}

int ShellRunLoop::runDue()
{
    std::int64_t now = 0;
    if (!e2d::Clock::now(&now))
        return 0;
    int ran = 0;
    std::uint64_t limit = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_heap.empty() || _heap.front().due > now)
            return 0;
        // Tasks posted while this turn runs wait for the next one.
        limit = _nextSequence;
    }
    for (;;)
    {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_heap.empty() || _heap.front().due > now || _heap.front().sequence >= limit)
                break;
            std::pop_heap(_heap.begin(), _heap.end(), Later());
            entry = std::move(_heap.back());
            _heap.pop_back();
        }
        if (entry.hasOwner)
        {
            // Held for the run, so the owner cannot go away in the middle of its task.
            std::shared_ptr<const void> alive = entry.owner.lock();
            if (!alive)
                continue;
            entry.task();
        }
        else
        {
            entry.task();
        }
        ++ran;
    }
    return ran;
}

bool ShellRunLoop::nextDueTime(std::int64_t* microseconds) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_heap.empty())
        return false;
    if (microseconds != nullptr)
        *microseconds = _heap.front().due;
    return true;
}

void ShellRunLoop::setWakeHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _wakeHook = std::move(hook);
}

std::size_t ShellRunLoop::pendingCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _heap.size();
}

void ShellRunLoop::clear()
{
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        dropped.swap(_heap);
        _heap.reserve(64);
    }
    // The tasks (and what they captured) are destroyed outside the lock.
}

RunLoopOwner::RunLoopOwner() : _anchor(std::make_shared<int>(0)) {}

void RunLoopOwner::reset()
{
    _anchor = std::make_shared<int>(0);
}
