/*
 * Tests ShellRunLoop on a VirtualClock installed in SetUp and removed in TearDown. post() queues a
 * task for the next runDue(), performBlock() delays one by seconds, and runDue() runs what is due
 * and returns how many ran. Tasks can carry a RunLoopOwner token, and tasks whose owner has gone
 * are dropped. The loop also reports its next due time, calls a wake hook, and keeps each posting
 * thread's order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/ShellRunLoop.h"
#include "foundation/time/Clock.h"

namespace {

class ShellRunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { e2d::Clock::install(&clock); }
    void TearDown() override { e2d::Clock::install(nullptr); }

    // Seconds become whole microseconds with the fractional part truncated, e.g. 0.099 gives
    // 99000.
    void advance(double seconds) { clock.advance(static_cast<std::int64_t>(seconds * 1e6)); }

    // The clock starts at 1,000,000 µs, which is the base of the due times checked below.
    e2d::VirtualClock clock{1000000};
    ShellRunLoop loop;
    std::vector<std::string> ran;
};

// Immediate tasks, including negative and NaN delays, run in posting order first. Delayed ones run
// by due time, and equal times keep posting order.
TEST_F(ShellRunLoopTest, RunsByDueTimeThenPostingOrder)
{
    loop.performBlock([&] { ran.push_back("b 0.5"); }, 0.5);
    loop.performBlock([&] { ran.push_back("a 0.1"); }, 0.1);
    loop.post([&] { ran.push_back("now 1"); });
    loop.performBlock([&] { ran.push_back("c 0.5"); }, 0.5);
    loop.performBlock([&] { ran.push_back("negative"); }, -3.0);
    loop.performBlock([&] { ran.push_back("nan"); }, std::nan(""));
    loop.post([&] { ran.push_back("now 2"); });

    EXPECT_EQ(loop.runDue(), 4);
    EXPECT_EQ(ran, (std::vector<std::string>{"now 1", "negative", "nan", "now 2"}));
    // After 0.099 s the 0.1 s task is not due. Another 0.001 s reaches exactly 0.1 s, and it runs.
    advance(0.099);
    EXPECT_EQ(loop.runDue(), 0);
    advance(0.001);
    EXPECT_EQ(loop.runDue(), 1);
    advance(1.0);
    EXPECT_EQ(loop.runDue(), 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"now 1", "negative", "nan", "now 2", "a 0.1",
                                             "b 0.5", "c 0.5"}));
}

// A task posted while runDue() is running waits for the next turn, so one turn cannot run forever.
TEST_F(ShellRunLoopTest, TasksPostedDuringATurnWaitForTheNext)
{
    loop.post([&] {
        ran.push_back("first");
        loop.post([&] { ran.push_back("posted by first"); });
    });
    EXPECT_EQ(loop.runDue(), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(loop.runDue(), 1);
    EXPECT_EQ(ran.back(), "posted by first");
}

TEST_F(ShellRunLoopTest, AGoneOwnersTasksAreDroppedAndOthersRun)
{
    auto owner = std::make_unique<RunLoopOwner>();
    RunLoopOwner keeper;
    loop.post([&] { ran.push_back("owned"); }, owner->token());
    loop.performBlock([&] { ran.push_back("owned later"); }, 1.0, owner->token());
    loop.post([&] { ran.push_back("kept"); }, keeper.token());
    loop.post([&] { ran.push_back("free"); });
    // Destroying the owner drops its tasks, including the delayed one, so pendingCount ends at
    // zero instead of keeping them queued.
    owner.reset();
    EXPECT_EQ(loop.runDue(), 2);
    advance(2.0);
    EXPECT_EQ(loop.runDue(), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept", "free"}));
    EXPECT_EQ(loop.pendingCount(), 0u);

    // After reset the keeper hands out a token whose tasks still run.
    keeper.reset();
    loop.post([&] { ran.push_back("after reset"); }, keeper.token());
    EXPECT_EQ(loop.runDue(), 1);
}

TEST_F(ShellRunLoopTest, NextDueTimeAndTheWakeHook)
{
    std::int64_t due = -1;
    // With nothing queued, nextDueTime returns false.
    EXPECT_FALSE(loop.nextDueTime(&due));
    int wakes = 0;
    loop.setWakeHook([&] { ++wakes; });
    loop.performBlock([] {}, 2.5);
    loop.performBlock([] {}, 0.25);
    ASSERT_TRUE(loop.nextDueTime(&due));
    // The earliest due time is the start plus 0.25 s in microseconds: 1,000,000 + 250,000. The
    // hook fires once per performBlock, so wakes is 2.
    EXPECT_EQ(due, 1000000 + 250000);
    EXPECT_EQ(wakes, 2);
    // A delay past the clock's range saturates instead of wrapping to the past.
    loop.performBlock([&] { ran.push_back("never"); }, 1e300);
    advance(10.0);
    // After ten seconds the 2.5 s and 0.25 s tasks run, while the saturated one stays pending.
    EXPECT_EQ(loop.runDue(), 2);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST_F(ShellRunLoopTest, NothingRunsWhileTheClockCannotBeRead)
{
    loop.post([&] { ran.push_back("x"); });
    // A turn with an unreadable clock runs nothing, not even tasks due now. The next turn runs it.
    clock.failNextRead();
    EXPECT_EQ(loop.runDue(), 0);
    EXPECT_EQ(loop.runDue(), 1);
}

TEST_F(ShellRunLoopTest, FourPostingThreadsKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Threads spin until go is set, so all four post at once while this thread runs turns.
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                loop.post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    go.store(true);
    int total = 0;
    // The frame thread runs turns while the others post.
    while (total < kThreads * kPerThread)
    {
        total += loop.runDue();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(loop.runDue(), 0);
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread's 250 values must arrive in order; only the order across threads is free.
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(ShellRunLoopTest, ClearDropsWithoutRunning)
{
    loop.post([&] { ran.push_back("x"); });
    loop.performBlock([&] { ran.push_back("y"); }, 1.0);
    // clear() drops both the immediate and the delayed task, so nothing runs even after they fall
    // due.
    loop.clear();
    advance(5.0);
    EXPECT_EQ(loop.runDue(), 0);
    EXPECT_TRUE(ran.empty());
}

} // namespace
