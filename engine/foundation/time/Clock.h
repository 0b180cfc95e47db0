#pragma once

#include <atomic>
#include <cstdint>

namespace e2d {

/** A point in time as whole seconds plus the microseconds into that second (0 to 999999). */
struct ClockTime
{
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
};

/** Where the engine's time comes from. A read may fail; the caller then skips what needed it. */
class ClockSource
{
public:
    virtual ~ClockSource() {}
    /** Microseconds since an arbitrary fixed origin; false when no time could be read. */
    virtual bool read(std::int64_t* microseconds) = 0;
};

/** The engine's one clock. The director and the frame pump read time only through it, so a test
 *  that installs a VirtualClock decides every frame's delta time. */
class Clock
{
public:
    /** Monotonic time in microseconds. False (the out value untouched) when the read fails. */
    static bool now(std::int64_t* microseconds);
    /** The same reading split into seconds and microseconds. */
    static bool now(ClockTime* time);

    /** Splits a microsecond count; the microsecond part is never negative. */
    static ClockTime split(std::int64_t microseconds);

    /** Makes `source` the clock of the process; null goes back to the monotonic system clock.
     *  The source must outlive its installation (a VirtualClock removes itself when destroyed). */
    static void install(ClockSource* source);
    /** The installed source, or null while the system clock is in use. */
    static ClockSource* installed();
};

/** A clock that moves only when told to. Tests install it to run frames of exact lengths. */
class VirtualClock : public ClockSource
{
public:
    explicit VirtualClock(std::int64_t startMicroseconds = 0);
    ~VirtualClock() override;

    /** Moves the time on; a negative step moves it back (to test a clock that jumps). */
    void advance(std::int64_t microseconds);
    std::int64_t microseconds() const { return _now.load(); }

    /** The next read fails; the one after it succeeds again. */
    void failNextRead() { _failures.store(1); }

    bool read(std::int64_t* microseconds) override;

private:
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::atomic<std::int64_t> _now;
    std::atomic<int> _failures;
};

} // namespace e2d
