/*
 * Answers calendar seconds from one of two sources: a test's virtual clock offset by a fixed
 * epoch, or the system realtime clock. The choice rests on two file-level statics that useVirtual
 * and useSystem set.
 */
#include "story/WallClock.h"

#include <ctime>

#include "foundation/time/Clock.h"

namespace {

const e2d::VirtualClock* s_virtualClock = nullptr;
std::int64_t s_virtualEpoch = 0;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t q = value / divisor;
    // Rounds toward negative infinity: -1500000 microseconds gives -2, where plain division gives
    // -1.
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

} // namespace

std::int64_t WallClock::now()
{
    if (s_virtualClock)
        return s_virtualEpoch + floorDiv(s_virtualClock->microseconds(), 1000000);
    struct timespec ts;
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return static_cast<std::int64_t>(std::time(nullptr));
    return static_cast<std::int64_t>(ts.tv_sec);
}

void WallClock::useVirtual(const e2d::VirtualClock* clock, std::int64_t epochSeconds)
{
    s_virtualClock = clock;
    s_virtualEpoch = epochSeconds;
}

void WallClock::useSystem()
{
    s_virtualClock = nullptr;
    s_virtualEpoch = 0;
}
