/*
 * Tests NotificationCenter, which keeps handlers keyed by an owner pointer and a notification
 * name. post calls the matching handlers at once on the posting thread, in the order they were
 * added. The tests check removal by owner and name or by owner alone, handlers that post, add or
 * remove while a post is running, posts from several threads, removal that waits for a handler
 * still running on another thread, and the shared instance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/NotificationCenter.h"
#include "foundation/base/Ref.h"

using namespace e2d::audio;

namespace {

class Payload : public e2d::Ref
{
};

TEST(NotificationCenterTest, DeliversSynchronouslyInOrderOnThePostingThread)
{
    NotificationCenter centre;
    std::vector<std::string> calls;
    const std::thread::id self = std::this_thread::get_id();
    Payload payload;
    // Owners are only addresses; the centre never reads through them.
    int ownerA = 0;
    int ownerB = 0;
    centre.addObserver(&ownerA, "ping", [&](const std::string& name, e2d::Ref* object) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        EXPECT_EQ(object, &payload);
        calls.push_back("A " + name);
    });
    centre.addObserver(&ownerB, "ping",
                       [&](const std::string& name, e2d::Ref*) { calls.push_back("B " + name); });
    centre.addObserver(&ownerB, "pong",
                       [&](const std::string& name, e2d::Ref*) { calls.push_back("B " + name); });
    // No post uses the empty name, so this handler must never run.
    centre.addObserver(&ownerB, "",
                       [&](const std::string&, e2d::Ref*) { calls.push_back("empty name"); });
    // A null handler is neither called nor counted: the count for ping stays at 2.
    centre.addObserver(&ownerB, "ping", nullptr);

    centre.post("ping", &payload);
    // A runs before B because A was added first. The pong, empty-name and null registrations are
    // not called for ping.
    EXPECT_EQ(calls, (std::vector<std::string>{"A ping", "B ping"}));
    EXPECT_EQ(centre.observerCount("ping"), 2u);

    calls.clear();
    // Removing by owner and name leaves ownerB's pong handler in place.
    centre.removeObserver(&ownerB, "ping");
    centre.post("ping", &payload);
    centre.post("pong");
    // Posting a name nobody observes does nothing.
    centre.post("nobody");
    EXPECT_EQ(calls, (std::vector<std::string>{"A ping", "B pong"}));

    calls.clear();
    // Removing by owner alone drops all of that owner's names.
    centre.removeObserver(&ownerA);
    centre.removeObserver(&ownerB);
    centre.post("ping", &payload);
    centre.post("pong");
    EXPECT_TRUE(calls.empty());
}

// Handlers run outside the lock: they may post, add and remove, themselves included.
TEST(NotificationCenterTest, HandlersMayPostAddAndRemove)
{
    NotificationCenter centre;
    int owner = 0;
    int later = 0;
    std::vector<std::string> calls;
    // The handler posts, adds a handler for its own name and removes itself, all while the post is
    // running.
    centre.addObserver(&owner, "first", [&](const std::string&, e2d::Ref*) {
        calls.push_back("first");
        centre.post("second");
        centre.addObserver(&later, "first",
                           [&](const std::string&, e2d::Ref*) { calls.push_back("later"); });
        centre.removeObserver(&owner, "first");
    });
    centre.addObserver(&owner, "second",
                       [&](const std::string&, e2d::Ref*) { calls.push_back("second"); });
    centre.post("first");
    // second runs nested inside first. later, added during the post, is not called by that post.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    centre.post("first");
    // first's removal of itself has taken effect, so only later runs now.
    EXPECT_EQ(calls, (std::vector<std::string>{"later"}));
}

// A handler removed by an earlier handler of the same post is not called.
TEST(NotificationCenterTest, AHandlerRemovedDuringAPostIsSkipped)
{
    NotificationCenter centre;
    int first = 0;
    int second = 0;
    int secondCalls = 0;
    // The first handler removes the second before the post reaches it.
    centre.addObserver(&first, "n",
                       [&](const std::string&, e2d::Ref*) { centre.removeObserver(&second); });
    centre.addObserver(&second, "n", [&](const std::string&, e2d::Ref*) { ++secondCalls; });
    centre.post("n");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenterTest, WorkersPostOnTheirOwnThread)
{
    NotificationCenter centre;
    int owner = 0;
    std::atomic<int> calls{0};
    std::atomic<int> onPoster{0};
    // thread_local gives each thread its own mark. Only workers set it to 1, so onPoster counts
    // calls that ran on the thread that posted.
    thread_local int posterMark = 0;
    centre.addObserver(&owner, "done", [&](const std::string&, e2d::Ref*) {
        ++calls;
        if (posterMark == 1)
            ++onPoster;
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
    {
        workers.emplace_back([&centre] {
            posterMark = 1;
            for (int n = 0; n < 100; ++n)
                centre.post("done");
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // 4 workers × 100 posts = 400 calls, and every one ran on its poster's thread.
    EXPECT_EQ(calls.load(), 400);
    EXPECT_EQ(onPoster.load(), 400);
}

// Once removeObserver returns, the handler is not running anywhere: its owner may go.
TEST(NotificationCenterTest, RemovingWaitsForAHandlerRunningOnAnotherThread)
{
    NotificationCenter centre;
    int owner = 0;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    // The handler sleeps 50 ms, so the removal below starts while it is still running.
    centre.addObserver(&owner, "slow", [&](const std::string&, e2d::Ref*) {
        ++calls;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    std::thread worker([&centre] { centre.post("slow"); });
    // Spins until the worker's post is inside the handler.
    while (!entered)
        std::this_thread::yield();
    centre.removeObserver(&owner);
    // finished is already true, so removeObserver did not return before the handler did.
    EXPECT_TRUE(finished.load());
    worker.join();
    // After removal a post finds no handler, so the count stays at 1.
    centre.post("slow");
    EXPECT_EQ(calls.load(), 1);
}

TEST(NotificationCenterTest, TheSharedCentreIsOne)
{
    EXPECT_EQ(&NotificationCenter::getInstance(), &NotificationCenter::getInstance());
}

} // namespace
