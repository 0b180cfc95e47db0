/*
 * Checks the two story seams for outside state. WallClock reads the system calendar unless a
 * virtual clock is in place. GameRandom draws a sequence that a seed can fix. VirtualWallClock and
 * SeededGameRandom are scoped objects: the override lasts for their lifetime, and the tests expect
 * the normal source back once the scope ends. The engine's own frame clock is also checked, to
 * show it leaves WallClock's calendar alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "foundation/time/Clock.h"
#include "story/GameRandom.h"
#include "story/WallClock.h"
#include "support/game/GameSeams.h"

namespace {

using namespace e2d_test;

// Whole seconds since the system clock's epoch, truncated by duration_cast. A test reads it before
// and after WallClock::now() to bracket a value it cannot know exactly.
std::int64_t systemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(WallClockTest, ReadsTheSystemCalendarUnlessMadeVirtual)
{
    const std::int64_t before = systemSeconds();
    // The before/after bracket still holds when a second boundary passes between the three reads.
    const std::int64_t now = WallClock::now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, systemSeconds());

    {
        // The braces bound this object's lifetime, so the virtual calendar ends at the closing
        // brace.
        VirtualWallClock clock(2208988800);
        EXPECT_EQ(WallClock::now(), 2208988800);
        clock.advance(3601);
        EXPECT_EQ(WallClock::now(), 2208988800 + 3601);
        // advance takes negative deltas: 3601 - 7200 leaves the clock 3599 seconds before its
        // start.
        clock.advance(-7200);
        EXPECT_EQ(WallClock::now(), 2208988800 - 3599);
    }
    EXPECT_GE(WallClock::now(), before) << "back to the system clock";
}

TEST(WallClockTest, TheVirtualClocksWholeSecondsAreFloored)
{
    // The VirtualClock counts microseconds here. Starting at -1 with base second 1000 gives 1000 +
    // floor(-1/1000000) = 999, so negative fractions round down, not toward zero.
    e2d::VirtualClock clock(-1);
    // No scope guard is used here, so useSystem must be called at the end or the virtual clock
    // stays in use after the test.
    WallClock::useVirtual(&clock, 1000);
    EXPECT_EQ(WallClock::now(), 999);
    clock.advance(1000000);
    EXPECT_EQ(WallClock::now(), 1000) << "999999 microseconds are not a second";
    clock.advance(1);
    EXPECT_EQ(WallClock::now(), 1001);
    WallClock::useSystem();
}

TEST(WallClockTest, TheEnginesFrameClockDoesNotChangeTheCalendar)
{
    // The headless launcher installs a stepped frame clock; dates stay real.
    e2d::VirtualClock frames(0);
    // The engine clock is swapped only for one read of WallClock and restored with nullptr right
    // after, before any assertion.
    e2d::Clock::install(&frames);
    const std::int64_t before = systemSeconds();
    // A year in microseconds: 86400 seconds a day, times 365 days.
    frames.advance(86400LL * 1000000 * 365);
    const std::int64_t now = WallClock::now();
    e2d::Clock::install(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, systemSeconds());
}

// Draws n values from GameRandom::next in order, so two runs can be compared value by value.
std::vector<std::uint32_t> draws(int n)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < n; ++i)
        values.push_back(GameRandom::next());
    return values;
}

TEST(GameRandomTest, ASeedRepeatsTheSequence)
{
    std::vector<std::uint32_t> first, second, other;
    {
        // Each SeededGameRandom lives only inside its braces, so every run of eight draws starts
        // from its own seed.
        SeededGameRandom seed(42);
        first = draws(8);
    }
    {
        SeededGameRandom seed(42);
        second = draws(8);
    }
    {
        SeededGameRandom seed(43);
        other = draws(8);
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // The standard Mersenne twister's first value for seed 42.
    EXPECT_EQ(first[0], 1608637542u);
}

} // namespace
