#pragma once

#include <cstdint>

#include "foundation/time/Clock.h"

namespace e2d_test {

/** Calendar time that moves only when told: installs itself as the game's wall clock and puts
 *  the system clock back when it goes. */
class VirtualWallClock
{
public:
    explicit VirtualWallClock(std::int64_t epochSeconds);
    ~VirtualWallClock();
    VirtualWallClock(const VirtualWallClock&) = delete;
    VirtualWallClock& operator=(const VirtualWallClock&) = delete;

    /** Moves calendar time on (back, when negative). */
    void advance(std::int64_t seconds);
    /** What the game's wall clock answers now. */
    std::int64_t now() const;

private:
    e2d::VirtualClock _clock;
};

/** The game's random numbers from a fixed seed while it lives; seeded from the device again
 *  afterwards. */
class SeededGameRandom
{
public:
    explicit SeededGameRandom(std::uint32_t seed);
    ~SeededGameRandom();
    SeededGameRandom(const SeededGameRandom&) = delete;
    SeededGameRandom& operator=(const SeededGameRandom&) = delete;
};

} // namespace e2d_test
