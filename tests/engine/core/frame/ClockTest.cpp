/*
 * Checks e2d::Clock, which reads a monotonic time in microseconds, either from the system or from
 * an installed VirtualClock. It gives that time as one integer or split into seconds and a
 * non-negative microsecond part. The fixture uninstalls any clock in TearDown, so a clock
 * installed by one test cannot leak into the next. The tests cover the unit of the system reading,
 * the split of negative times, a virtual clock that moves only when advanced, a failure that
 * affects exactly one read, and uninstalling when the installed clock is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/frame/Clock.h"

using e2d::Clock;
using e2d::ClockTime;
using e2d::VirtualClock;

namespace {

class ClockTest : public ::testing::Test
{
protected:
    void TearDown() override { Clock::install(nullptr); }
};

TEST_F(ClockTest, SystemClockIsMonotonicInMicroseconds)
{
    ASSERT_EQ(Clock::installed(), nullptr);
    std::int64_t first = 0;
    ASSERT_TRUE(Clock::now(&first));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::int64_t second = 0;
    ASSERT_TRUE(Clock::now(&second));
    // Three milliseconds of sleep must show as at least 3000 units, which rules out milliseconds
    // as the unit.
    EXPECT_GE(second - first, 3000);
    // Microseconds of the monotonic clock, not nanoseconds or milliseconds: bracketed by the
    // standard steady clock read just before and after, however long the reads take.
    using std::chrono::microseconds;
    using std::chrono::steady_clock;
    const auto before = std::chrono::duration_cast<microseconds>(
        steady_clock::now().time_since_epoch()).count();
    std::int64_t between = 0;
    ASSERT_TRUE(Clock::now(&between));
    const auto after = std::chrono::duration_cast<microseconds>(
        steady_clock::now().time_since_epoch()).count();
    EXPECT_GE(between, before);
    EXPECT_LE(between, after + 1);

    ClockTime split;
    ASSERT_TRUE(Clock::now(&split));
    EXPECT_GE(split.microseconds, 0);
    EXPECT_LT(split.microseconds, 1000000);
    // split is read after second, so its parts joined back together cannot be smaller than second.
    EXPECT_GE(split.seconds * 1000000 + split.microseconds, second);
}

TEST_F(ClockTest, SplitKeepsTheMicrosecondsNonNegative)
{
    struct Case
    {
        std::int64_t microseconds;
        std::int64_t seconds;
        std::int32_t rest;
    };
    // The split floors toward minus infinity. -1 is -1 s plus 999999 µs, and -1500001 is -2 s plus
    // 499999 µs, since -2000000 + 499999 = -1500001.
    const Case cases[] = {
        {0, 0, 0},
        {999999, 0, 999999},
        {1500000, 1, 500000},
        {-1, -1, 999999},
        {-1000000, -1, 0},
        {-1500001, -2, 499999},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.microseconds);
        const ClockTime t = Clock::split(c.microseconds);
        EXPECT_EQ(t.seconds, c.seconds);
        EXPECT_EQ(t.microseconds, c.rest);
    }
}

TEST_F(ClockTest, VirtualClockMovesOnlyWhenTold)
{
    VirtualClock clock(5000000);
    Clock::install(&clock);
    EXPECT_EQ(Clock::installed(), &clock);

    std::int64_t now = 0;
    ASSERT_TRUE(Clock::now(&now));
    EXPECT_EQ(now, 5000000);
    ASSERT_TRUE(Clock::now(&now));
    EXPECT_EQ(now, 5000000);

    // 5000000 + 16667 splits into 5 s and 16667 µs.
    clock.advance(16667);
    ClockTime t;
    ASSERT_TRUE(Clock::now(&t));
    EXPECT_EQ(t.seconds, 5);
    EXPECT_EQ(t.microseconds, 16667);

    clock.advance(-2000000);  // a clock that jumps back
    ASSERT_TRUE(Clock::now(&now));
    // 3016667 = 5016667 - 2000000: the virtual clock follows a backward step exactly as given.
    EXPECT_EQ(now, 3016667);
}

TEST_F(ClockTest, AFailedReadLeavesTheValueAndOnlyTheNextReadFails)
{
    VirtualClock clock(42);
    Clock::install(&clock);
    clock.failNextRead();

    // -7 here and seconds = 9 below are markers that only a successful write would change.
    std::int64_t now = -7;
    EXPECT_FALSE(Clock::now(&now));
    EXPECT_EQ(now, -7);

    ClockTime t;
    t.seconds = 9;
    EXPECT_TRUE(Clock::now(&t));
    // The read right after a failed one succeeds and writes both fields.
    EXPECT_EQ(t.seconds, 0);
    EXPECT_EQ(t.microseconds, 42);

    clock.failNextRead();
    t.seconds = 9;
    EXPECT_FALSE(Clock::now(&t));
    EXPECT_EQ(t.seconds, 9);
    EXPECT_TRUE(Clock::now(&now));
    EXPECT_EQ(now, 42);
}

TEST_F(ClockTest, UninstallingOrDestroyingTheVirtualClockRestoresTheSystemClock)
{
    {
        VirtualClock clock(1);
        Clock::install(&clock);
        Clock::install(nullptr);
        std::int64_t now = 0;
        ASSERT_TRUE(Clock::now(&now));
        // After install(nullptr) the reading comes from the system clock rather than the virtual
        // clock's 1.
        EXPECT_NE(now, 1);
    }

    auto clock = std::make_unique<VirtualClock>(1);
    Clock::install(clock.get());
    // Destroying the installed clock uninstalls it, so Clock::now never reads a destroyed object.
    clock.reset();
    EXPECT_EQ(Clock::installed(), nullptr);
    std::int64_t now = 0;
    EXPECT_TRUE(Clock::now(&now));

    // Destroying a clock that is not the installed one leaves the installed one alone.
    VirtualClock installed(77);
    Clock::install(&installed);
    {
        VirtualClock other(5);
    }
    ASSERT_TRUE(Clock::now(&now));
    EXPECT_EQ(now, 77);
}

TEST_F(ClockTest, NullOutputIsAFailedRead)
{
    EXPECT_FALSE(Clock::now(static_cast<std::int64_t*>(nullptr)));
    EXPECT_FALSE(Clock::now(static_cast<ClockTime*>(nullptr)));
}

} // namespace
