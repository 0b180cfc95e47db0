#pragma once

#include <cstdint>

namespace e2d {
class VirtualClock;
}

/**
 * The calendar time of the game's timed rules (energy timers, save dates): whole seconds since
 * the Unix epoch. It reads the system clock, never the engine's frame clock, so a headless run
 * that steps frames still keeps real dates. A test makes it virtual instead.
 */
class WallClock
{
public:
    /** Seconds since the epoch, the sub-second part dropped. */
    static std::int64_t now();

    /** From now on `now` answers epochSeconds plus the clock's whole seconds (floored), so a
     *  test moves calendar time by advancing the clock. The clock must outlive this use. */
    static void useVirtual(const e2d::VirtualClock* clock, std::int64_t epochSeconds);
    /** Back to the system clock. */
    static void useSystem();
};
