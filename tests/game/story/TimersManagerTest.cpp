/*
 * Checks TimersManager, a singleton that keeps refilling slot counters in UserDefault under
 * "TimersManager_<timer>_<field>": the count, the maximum, the period start as decimal text ("0"
 * when stopped) and the period length. Reading a timer settles the whole periods passed since the
 * start on the virtual wall clock. Each period adds a slot up to the maximum, after which the
 * start moves forward or the clock stops when full. Scenarios are tables of Step replayed by play,
 * which advances the clock, makes one call and checks the result, stored count and stored start.
 * home.restart() before getInstance shows what was stored and how a fresh instance treats it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "core/io/UserDefault.h"
#include "story/TimersManager.h"
#include "support/LogLines.h"

using e2d::UserDefault;

namespace {

using namespace e2d_test;

// Each value names the one TimersManager call play makes for a step.
enum class Op
{
    Use,
    Add,
    Slots,
    Next,
    Full,
};

/** The start as stored: an offset from the test's epoch, or one of these. */
constexpr std::int64_t kStopped = INT64_MIN;

/** One step of a scenario: move the calendar, call, and what the call and the store show. */
struct Step
{
    // Seconds added to the virtual calendar before the call; negative values move it back.
    std::int64_t advance;
    Op op;
    // Expected return value. Bool results compare as 0 or 1, and Add returns nothing, so it
    // expects 0.
    std::int64_t result;
    int slots;
    // Expected stored start as an offset from kTestEpoch, or kStopped for a stored "0".
    std::int64_t start;
    // The count passed to addSlots; only Add steps use it.
    int argument = 0;
};

class TimersManagerTest : public StoryFixture
{
protected:
    std::string text(const char* timer, const char* field)
    {
        // The "(missing)" default keeps an absent key apart from a stored "0".
        return UserDefault::getInstance()->getStringForKey(
            (std::string("TimersManager_") + timer + "_" + field).c_str(), "(missing)");
    }

    void setText(const char* timer, const char* field, const std::string& value)
    {
        UserDefault::getInstance()->setStringForKey(
            (std::string("TimersManager_") + timer + "_" + field).c_str(), value);
    }

    int slots(const char* timer)
    {
        // A default of -99 likewise shows when the count key is absent.
        return UserDefault::getInstance()->getIntegerForKey(
            (std::string("TimersManager_") + timer + "_slots").c_str(), -99);
    }

    void play(const char* timer, const std::vector<Step>& steps)
    {
        TimersManager* timers = TimersManager::getInstance();
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Step& step = steps[i];
            SCOPED_TRACE(testing::Message() << timer << " step " << i);
            // The clock moves first, so the call sees the step's time.
            wallClock.advance(step.advance);
            std::int64_t result = 0;
            switch (step.op)
            {
            case Op::Use: result = timers->useSlot(timer); break;
            case Op::Add: timers->addSlots(timer, step.argument); break;
            case Op::Slots: result = timers->getSlots(timer); break;
            case Op::Next: result = timers->getSecondsToNextSlot(timer); break;
            case Op::Full: result = timers->getSecondsToFull(timer); break;
            }
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(slots(timer), step.slots);
            if (step.start == kStopped)
            {
                EXPECT_EQ(text(timer, "seconds"), "0");
            }
            else
            {
                // The absolute start is the test epoch plus the step's offset, compared as stored
                // decimal text.
                EXPECT_EQ(text(timer, "seconds"), std::to_string(kTestEpoch + step.start));
            }
        }
    }
};

TEST_F(TimersManagerTest, TimersAreCreatedOnFirstUse)
{
    // Creation writes each timer from a table. Hearts starts full and stopped with 5 slots and a
    // 3600 s period. The reward timers start full with their creation time as the running start.
    TimersManager::getInstance();
    EXPECT_EQ(text("hearts", "seconds"), "0");
    EXPECT_EQ(text("hearts", "elapsed_seconds"), "3600");
    EXPECT_EQ(slots("hearts"), 5);
    EXPECT_EQ(TimersManager::getInstance()->getMaxSlots("hearts"), 5);
    EXPECT_EQ(text("reward_movie", "seconds"), std::to_string(kTestEpoch));
    EXPECT_EQ(text("reward_movie", "elapsed_seconds"), "86400");
    EXPECT_EQ(slots("reward_movie"), 2);
    EXPECT_EQ(text("reward_tweet", "seconds"), std::to_string(kTestEpoch));
    EXPECT_EQ(slots("reward_tweet"), 1);
    EXPECT_EQ(TimersManager::getInstance()->getMaxSlots("reward_tweet"), 1);

    // Existing timers are left as they are, also when they differ from the table.
    UserDefault::getInstance()->setIntegerForKey("TimersManager_hearts_max_slots", 7);
    home.restart();
    TimersManager::getInstance();
    EXPECT_EQ(TimersManager::getInstance()->getMaxSlots("hearts"), 7);
}

TEST_F(TimersManagerTest, AHeartUsedFromFullComesBackAfterOnePeriod)
{
    // A period counts only once more than its length has passed. At 3600 s the count is still 4,
    // and at 3601 s the fifth slot returns and the clock stops.
    play("hearts", {
                       {0, Op::Use, true, 4, 0},
                       {0, Op::Next, 3600, 4, 0},
                       {3600, Op::Slots, 4, 4, 0},
                       {1, Op::Slots, 5, 5, kStopped},
                       {0, Op::Next, 0, 5, kStopped},
                       {0, Op::Full, 0, 5, kStopped},
                   });
}

TEST_F(TimersManagerTest, SeveralPeriodsWhileClosedRefillUpToTheMaximum)
{
    // Uses below the maximum keep the start at 0. At 7230 s, two periods have passed: the count
    // rises from 1 to 3, and the start moves to 7200.
    play("hearts", {
                       {0, Op::Use, true, 4, 0},
                       {10, Op::Use, true, 3, 0},
                       {10, Op::Use, true, 2, 0},
                       {10, Op::Use, true, 1, 0},
                       {7200, Op::Slots, 3, 3, 7200},
                       {3600 * 10, Op::Slots, 5, 5, kStopped},
                   });
}

TEST_F(TimersManagerTest, TimesToTheNextHeartAndToFull)
{
    // At 2600 s the next heart is 1000 s away, and full needs two more periods: 1000 + 7200. At
    // 3601 s one slot returns, and the next is 7200 - 3601 = 3599 s away.
    play("hearts", {
                       {0, Op::Use, true, 4, 0},
                       {0, Op::Use, true, 3, 0},
                       {0, Op::Use, true, 2, 0},
                       {2600, Op::Next, 1000, 2, 0},
                       {0, Op::Full, 2 * 3600 + 1000, 2, 0},
                       {1001, Op::Slots, 3, 3, 3600},
                       {0, Op::Next, 3599, 3, 3600},
                       {0, Op::Full, 3600 + 3599, 3, 3600},
                   });
}

TEST_F(TimersManagerTest, AddedHeartsGoBeyondTheMaximumAndUsesBelowItKeepTheRunningPeriod)
{
    // Adding 5 to 3 gives 8, above the maximum, and stops the clock. Uses that leave 7, 6 or 5
    // each set the start to now. The use to 4 keeps 100120, so the refill comes at 100120 + 3601.
    play("hearts", {
                       {0, Op::Use, true, 4, 0},
                       {0, Op::Use, true, 3, 0},
                       {100, Op::Add, 0, 8, kStopped, 5},
                       {99999, Op::Slots, 8, 8, kStopped},
                       {1, Op::Use, true, 7, 100100},
                       {10, Op::Use, true, 6, 100110},
                       {10, Op::Use, true, 5, 100120},
                       {10, Op::Use, true, 4, 100120},
                       {3590, Op::Slots, 4, 4, 100120},
                       {1, Op::Slots, 5, 5, kStopped},
                   });
}

TEST_F(TimersManagerTest, TheRewardTimersStartFullWithTheirCreationAsStart)
{
    // A use at 100 s keeps the creation start, so the next slot is 86400 - 100 = 86300 s away.
    play("reward_movie", {
                             {100, Op::Use, true, 1, 0},
                             {0, Op::Next, 86300, 1, 0},
                             {86300, Op::Slots, 1, 1, 0},
                             {1, Op::Slots, 2, 2, kStopped},
                             {0, Op::Use, true, 1, 86401},
                             {0, Op::Use, true, 0, 86401},
                             {0, Op::Use, false, 0, 86401},
                         });
    // A first use after a whole period gives the slot back at once and starts a new period.
    play("reward_tweet", {
                             {100000, Op::Use, true, 1, 86401 + 100000},
                             {0, Op::Use, true, 0, 86401 + 100000},
                             {0, Op::Use, false, 0, 86401 + 100000},
                         });
}

TEST_F(TimersManagerTest, AStartInTheFutureIsMovedToNow)
{
    // Moving the clock back 1000 s puts the start after now. The next read moves the start to now,
    // and the full period counts again from there.
    play("hearts", {
                       {0, Op::Use, true, 4, 0},
                       {-1000, Op::Next, 3600, 4, -1000},
                       {3600, Op::Slots, 4, 4, -1000},
                       {1, Op::Slots, 5, 5, kStopped},
                   });
}

TEST_F(TimersManagerTest, UnreadableStoredTextsAndPeriods)
{
    TimersManager* timers = TimersManager::getInstance();
    timers->useSlot("hearts");
    timers->useSlot("hearts");

    // A start that is no number reads as a stopped clock.
    setText("hearts", "seconds", "12ab");
    wallClock.advance(100000);
    EXPECT_EQ(timers->getSlots("hearts"), 3);
    EXPECT_EQ(timers->getSecondsToNextSlot("hearts"), 0);
    // A use starts the clock again from now.
    EXPECT_TRUE(timers->useSlot("hearts"));
    EXPECT_EQ(text("hearts", "seconds"), std::to_string(wallClock.now()));

    // A period that is no number, or not above 0, refills nothing.
    for (const char* period : {"x", "0", "-3600", ""})
    {
        SCOPED_TRACE(period);
        // After each bad period, a million seconds still leave 2 slots, and both waiting times
        // read 0.
        setText("hearts", "elapsed_seconds", period);
        wallClock.advance(1000000);
        EXPECT_EQ(timers->getSlots("hearts"), 2);
        EXPECT_EQ(timers->getSecondsToNextSlot("hearts"), 0);
        EXPECT_EQ(timers->getSecondsToFull("hearts"), 0);
    }

}

TEST_F(TimersManagerTest, AStartThatIsNoNumberRestartsTheClockWithTheCountKept)
{
    TimersManager* timers = TimersManager::getInstance();
    timers->useSlot("hearts");
    timers->useSlot("hearts");
    timers->useSlot("hearts");
    for (const char* start : {"soon", "", "12ab", "-"})
    {
        SCOPED_TRACE(start);
        // Made anew, the timer would be full: a free refill.
        setText("hearts", "seconds", start);
        // Flushed before restart, so the new instance reads the damaged text from disk.
        UserDefault::getInstance()->flush();
        home.restart();
        wallClock.advance(10);
        LogLines log;
        TimersManager::getInstance();
        EXPECT_EQ(log.countContaining("TimersManager_hearts_seconds holds no time"), 1)
            << log.joined();
        EXPECT_EQ(slots("hearts"), 2);
        EXPECT_EQ(text("hearts", "seconds"), std::to_string(wallClock.now()));
        EXPECT_EQ(text("hearts", "elapsed_seconds"), "3600");
        EXPECT_EQ(TimersManager::getInstance()->getSecondsToNextSlot("hearts"), 3600);
    }
    // Full, the clock stays stopped.
    UserDefault::getInstance()->setIntegerForKey("TimersManager_hearts_slots", 5);
    // A full timer with an unreadable start is left stopped at "0".
    setText("hearts", "seconds", "x");
    UserDefault::getInstance()->flush();
    home.restart();
    TimersManager::getInstance();
    EXPECT_EQ(text("hearts", "seconds"), "0");
    EXPECT_EQ(slots("hearts"), 5);
}

TEST_F(TimersManagerTest, ACountBelowZeroCountsFromNoneAndRefills)
{
    TimersManager* timers = TimersManager::getInstance();
    // The stored count of -3 is read as 0. The first read logs it once and starts the clock at
    // now, the test epoch.
    UserDefault::getInstance()->setIntegerForKey("TimersManager_hearts_slots", -3);
    LogLines log;
    // The clock was stopped (the timer was full before the count was damaged).
    play("hearts", {
                       {0, Op::Slots, 0, 0, 0},
                       {0, Op::Next, 3600, 0, 0},
                       {3601, Op::Slots, 1, 1, 3600},
                       {0, Op::Use, true, 0, 3600},
                   });
    EXPECT_EQ(log.countContaining("TimersManager_hearts_slots held -3"), 1) << log.joined();
    // A running clock runs on.
    UserDefault::getInstance()->setIntegerForKey("TimersManager_hearts_slots", -1);
    // Here the clock was running from 3600. At 4601 s nothing is due yet, and at 7201 s one period
    // has passed, so the start moves to 7200.
    play("hearts", {
                       {1000, Op::Slots, 0, 0, 3600},
                       {2600, Op::Slots, 1, 1, 7200},
                   });
    EXPECT_EQ(log.countContaining("TimersManager_hearts_slots held -1"), 1) << log.joined();
    EXPECT_EQ(timers->getSlots("hearts"), 1);
}

TEST_F(TimersManagerTest, ExtremeStoredValuesNeverOverflow)
{
    TimersManager* timers = TimersManager::getInstance();
    UserDefault* store = UserDefault::getInstance();

    // A start long before the epoch refills the missing slots and no more.
    store->setIntegerForKey("TimersManager_hearts_slots", 0);
    // From the earliest start, far more periods have passed than slots are missing. The count
    // stops at the maximum of 5, and the clock stops.
    setText("hearts", "seconds", "-9223372036854775808");
    EXPECT_EQ(timers->getSlots("hearts"), 5);
    EXPECT_EQ(text("hearts", "seconds"), "0");

    // The largest period: nothing comes back, and the times saturate.
    store->setIntegerForKey("TimersManager_hearts_slots", 1);
    setText("hearts", "seconds", std::to_string(kTestEpoch));
    // With the largest period nothing is ever due, and both waiting times saturate at INT64_MAX
    // instead of wrapping.
    setText("hearts", "elapsed_seconds", "9223372036854775807");
    EXPECT_EQ(timers->getSlots("hearts"), 1);
    EXPECT_EQ(timers->getSecondsToNextSlot("hearts"), INT64_MAX);
    EXPECT_EQ(timers->getSecondsToFull("hearts"), INT64_MAX);

    // A start far in the future is now.
    setText("hearts", "elapsed_seconds", "3600");
    // The largest start lies after now, so it is moved to now, and a whole 3600 s period remains.
    setText("hearts", "seconds", "9223372036854775807");
    EXPECT_EQ(timers->getSecondsToNextSlot("hearts"), 3600);

    // Counts at the ends of the integer range.
    store->setIntegerForKey("TimersManager_hearts_slots", INT_MAX - 1);
    // Adding 10 to INT_MAX - 1 stops at INT_MAX.
    timers->addSlots("hearts", 10);
    EXPECT_EQ(slots("hearts"), INT_MAX);
    // More slots missing than an int holds, all refilled.
    store->setIntegerForKey("TimersManager_hearts_max_slots", INT_MAX);
    // With a period of 1 s since the earliest start, the periods passed exceed any int, and the
    // count ends at the INT_MAX maximum.
    store->setIntegerForKey("TimersManager_hearts_slots", INT_MIN);
    setText("hearts", "seconds", "-9223372036854775808");
    setText("hearts", "elapsed_seconds", "1");
    EXPECT_EQ(timers->getSlots("hearts"), INT_MAX);

    // One slot per second since second 1, counted from none (a count below none is damage).
    store->setIntegerForKey("TimersManager_hearts_slots", INT_MIN);
    // Counting from 0, the period of 1 s gives (kTestEpoch - 1) - 1 whole periods. So the count is
    // kTestEpoch - 2, and the start moves to 1 + that count.
    setText("hearts", "seconds", "1");
    EXPECT_EQ(timers->getSlots("hearts"), static_cast<int>(kTestEpoch - 2));
    EXPECT_EQ(text("hearts", "seconds"), std::to_string(kTestEpoch - 1));
}

TEST_F(TimersManagerTest, AnUnknownTimerHasNothing)
{
    TimersManager* timers = TimersManager::getInstance();
    // A name with no timer gives 0 or false from every call.
    EXPECT_EQ(timers->getSlots("energy"), 0);
    EXPECT_EQ(timers->getMaxSlots("energy"), 0);
    EXPECT_FALSE(timers->hasSlot("energy"));
    EXPECT_FALSE(timers->useSlot("energy"));
    EXPECT_EQ(timers->getSecondsToNextSlot("energy"), 0);
    EXPECT_EQ(timers->getSecondsToFull("energy"), 0);
    // A 200-character name also reads as 0.
    EXPECT_EQ(timers->getSlots(std::string(200, 'x')), 0) << "a name too long for a key";
    // After these calls, the known timer still answers as before.
    EXPECT_TRUE(timers->hasSlot("hearts"));
}

TEST_F(TimersManagerTest, EveryChangeIsOnDiskAtOnce)
{
    TimersManager::getInstance()->useSlot("hearts");
    // No flush is called, but the use is already on disk after the restart.
    home.restart();
    EXPECT_EQ(slots("hearts"), 4);
    EXPECT_EQ(text("hearts", "seconds"), std::to_string(kTestEpoch));
}

} // namespace
