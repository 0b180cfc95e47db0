#pragma once

#include <cstdint>
#include <string>

#include "core/base/Ref.h"

/**
 * Counters of slots that refill over time and keep running while the game is closed: "hearts"
 * (one back per hour, up to 5), "reward_movie" (2, one back per day) and "reward_tweet" (1, one
 * back per day). Each is four store entries "TimersManager_<name>_<field>": "seconds" (start of
 * the running refill period, epoch seconds as decimal text; 0 = clock stopped),
 * "elapsed_seconds" (the period, decimal text), "slots" and "max_slots". There is no timer
 * object: every question first brings the stored state up to date from the wall clock.
 *
 * The stored state is taken as it is, within limits: a start in the future (the system clock
 * was set back) is moved to now, a start or period that is not decimal text counts as 0, a
 * period of 0 or less refills nothing, and no sum overflows. An unknown timer has no slots and
 * a maximum of 0. Main thread only.
 */
class TimersManager : public e2d::Ref
{
public:
    static const char* const kHearts;      // "hearts"
    static const char* const kRewardMovie; // "reward_movie"
    static const char* const kRewardTweet; // "reward_tweet"

    /** The one instance; the first call makes the missing timers. */
    static TimersManager* getInstance();
    /** Test seam: the next `getInstance` makes a new instance (and timers) again. */
    static void forgetInstanceForTesting();

    /** Makes each timer of the table whose start was never stored (or is not a number). */
    bool initTimers();

    /** Adds the slots whose periods have passed (start + period < now, strictly) and returns the
     *  count. */
    int refreshSlots(const std::string& name);
    int getSlots(const std::string& name);
    bool hasSlot(const std::string& name);
    /** The stored maximum; no refresh. */
    int getMaxSlots(const std::string& name);
    /** Seconds until the next slot comes back; 0 when none is coming. */
    std::int64_t getSecondsToNextSlot(const std::string& name);
    /** Seconds until the count reaches the maximum; 0 when it is there or the clock is stopped. */
    std::int64_t getSecondsToFull(const std::string& name);
    /** Takes one slot; starts the clock when it was stopped (or the count is still full). False
     *  when there is none. */
    bool useSlot(const std::string& name);
    /** Adds slots beyond the maximum too; a count at or above the maximum stops the clock. */
    void addSlots(const std::string& name, int count);
    /** What a completed share gives: one heart (beyond the maximum too) for the day's share
     *  reward, in one write, so that a kill cannot leave the heart without the share spent. */
    void rewardShare();

protected:
    TimersManager() = default;
    ~TimersManager() override;
};
