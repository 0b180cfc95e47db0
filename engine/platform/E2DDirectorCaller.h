#pragma once

#include <cstdint>

namespace e2d {

/**
 * The frame pump: a link that ticks on a grid of 60 Hz refreshes of the process clock (e2d::Clock)
 * and, on each tick, makes the view current and runs one pass of the director's main loop.
 *
 * The platform's run loop drives it: it asks when the next tick is due, sleeps until then (no
 * tick is due while the link is stopped) and calls `pump`. Ticks fall on previous tick + interval
 * ÷ 60 s; after a stall the grid starts again from now, so a late loop never gets a burst of
 * ticks. Main thread only.
 */
class E2DDirectorCaller
{
public:
    /** The shared pump, made on first use. */
    static E2DDirectorCaller* sharedDirectorCaller();
    /** The shared pump if one exists, without making one. */
    static E2DDirectorCaller* peekDirectorCaller();
    /** Stops and forgets the shared pump (the GL view's end). Safe from inside a tick: the pump
     *  then goes once that tick is over. */
    static void destroy();

    /** (Re)starts the link: the first tick is due one interval from now. */
    void startMainLoop();
    void stopMainLoop();
    bool isRunning() const { return _running; }

    /** Seconds per frame into refreshes (truncated; less than one counts as one), then a
     *  restart of the link. */
    void setAnimationInterval(double seconds);
    int interval() const { return _interval; }
    /** Values below 1 count as 1. Takes effect at the next start. */
    void setInterval(int interval);

    /** One tick: the director's view current, then the director's mainLoop. */
    void doCaller();

    /** Runs one tick when the link is running and the tick is due on the clock. True when it
     *  ticked. The pump may be gone after a tick that purged the director: do not use it after
     *  a true answer without asking peekDirectorCaller again. */
    bool pump();
    /** Clock time (microseconds) of the next due tick; false while the link is stopped. */
    bool nextTickTime(std::int64_t* microseconds) const;
    /** Microseconds until the next tick is due (0 when due already, or when the grid still waits
     *  for a clock reading); -1 while stopped or when the clock cannot be read. */
    std::int64_t microsecondsUntilNextTick() const;

private:
    E2DDirectorCaller() = default;
    ~E2DDirectorCaller() = default;
    E2DDirectorCaller(const E2DDirectorCaller&) = delete;
    E2DDirectorCaller& operator=(const E2DDirectorCaller&) = delete;

    /** The tick time `count` periods after the grid's base. */
    std::int64_t tickTime(std::int64_t count) const;

    int _interval = 1;
    bool _running = false;
    // The grid: ticks fall on _base + n × _interval / 60 s; _count is n of the next tick.
    std::int64_t _base = 0;
    std::int64_t _count = 0;
    bool _hasBase = false;
    bool _ticking = false;
    bool _destroyPending = false;
};

} // namespace e2d
