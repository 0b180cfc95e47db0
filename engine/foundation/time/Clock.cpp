/*
 * Supplies the engine's time in microseconds, either from the monotonic system clock or from a
 * ClockSource installed in a process-wide atomic pointer. Clock::now reads whichever source is
 * installed, and the ClockTime overload splits that reading into seconds and microseconds.
 * VirtualClock is a source that tests advance by hand and can make reads fail on request.
 */
#include "foundation/time/Clock.h"

#include <time.h>

namespace e2d {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

// Atomic because a test may swap clocks while a helper thread still reads the time.
std::atomic<ClockSource*> s_source{nullptr};

// Converts the timespec to microseconds by dropping the sub-microsecond nanoseconds: tv_sec 3 and
// tv_nsec 1500 give 3000001.
bool readSystemClock(std::int64_t* microseconds)
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    *microseconds = static_cast<std::int64_t>(ts.tv_sec) * kMicrosecondsPerSecond +
                    static_cast<std::int64_t>(ts.tv_nsec) / 1000;
    return true;
}

} // namespace

bool Clock::now(std::int64_t* microseconds)
{
    // The reading goes into a local first, so the caller's value changes only after a successful
    // read.
    if (!microseconds)
        return false;
    std::int64_t value = 0;
    // The pointer is loaded once, so an install on another thread during this call cannot split
    // the check from the read.
    ClockSource* source = s_source.load();
    const bool ok = source ? source->read(&value) : readSystemClock(&value);
    if (ok)
        *microseconds = value;
    return ok;
}

bool Clock::now(ClockTime* time)
{
    if (!time)
        return false;
    std::int64_t value = 0;
    if (!now(&value))
        return false;
    *time = split(value);
    return true;
}

ClockTime Clock::split(std::int64_t microseconds)
{
    ClockTime t;
    t.seconds = microseconds / kMicrosecondsPerSecond;
    // C++ division truncates toward zero, so a negative count leaves a negative remainder that is
    // borrowed from the seconds: −1 gives seconds −1 and 999999 microseconds, while 2500000 gives
    // 2 and 500000.
    std::int64_t rest = microseconds % kMicrosecondsPerSecond;
    if (rest < 0)
    {
        rest += kMicrosecondsPerSecond;
        t.seconds -= 1;
    }
    t.microseconds = static_cast<std::int32_t>(rest);
    return t;
}

void Clock::install(ClockSource* source)
{
    s_source.store(source);
}

ClockSource* Clock::installed()
{
    return s_source.load();
}

VirtualClock::VirtualClock(std::int64_t startMicroseconds) : _now(startMicroseconds), _failures(0)
{
}

VirtualClock::~VirtualClock()
{
    // A forgotten uninstall must not leave the process reading a dead clock.
    ClockSource* self = this;
    // Clears the pointer only if it still points at this clock, so another source installed since
    // then stays.
    s_source.compare_exchange_strong(self, nullptr);
}

void VirtualClock::advance(std::int64_t microseconds)
{
    _now.fetch_add(microseconds);
}

bool VirtualClock::read(std::int64_t* microseconds)
{
    int pending = _failures.load();
    // Each pending failure is consumed by exactly one read, even with concurrent readers; a failed
    // compare reloads pending and retries.
    while (pending > 0)
    {
        if (_failures.compare_exchange_weak(pending, pending - 1))
            return false;
    }
    *microseconds = _now.load();
    return true;
}

} // namespace e2d
