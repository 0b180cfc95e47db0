#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
 * The shell's main queue. Tasks are posted from any thread and run on the frame thread when the
 * launcher calls `runDue`, in the order of their due time and then of their posting. Time comes
 * from e2d::Clock (virtual in tests), never from the director's scheduler, so shell timers run
 * while the director is paused or stopped.
 *
 * A task may name an owner (a `RunLoopOwner`'s token): when the owner is gone by the time the task
 * is due, the task is dropped. Nothing else cancels a task.
 */
class ShellRunLoop
{
public:
    using Task = std::function<void()>;
    /** Weak view of a `RunLoopOwner`; an empty token means "no owner". */
    using OwnerToken = std::weak_ptr<const void>;

    /** Whether the token was made from an owner (alive or gone), as opposed to an empty one. */
    static bool namesOwner(const OwnerToken& token)
    {
        return token.owner_before(OwnerToken()) || OwnerToken().owner_before(token);
    }

    /** The process's run loop, made on first use. */
    static ShellRunLoop* getInstance();

    ShellRunLoop();
    ~ShellRunLoop();
    ShellRunLoop(const ShellRunLoop&) = delete;
    ShellRunLoop& operator=(const ShellRunLoop&) = delete;

    /** Runs `task` once `delaySeconds` have passed (at the next turn for 0, a negative delay or
     *  NaN; a delay beyond the clock's range saturates). Any thread. */
    void performBlock(Task task, double delaySeconds, OwnerToken owner = OwnerToken());
    /** performBlock with no delay. Any thread. */
    void post(Task task, OwnerToken owner = OwnerToken());

    /** Runs every task due now on the calling (frame) thread, oldest due time first; tasks that
     *  the run posts wait for the next turn. Answers how many tasks ran. Nothing runs when the
     *  clock cannot be read. */
    int runDue();

    /** Due time of the earliest task (microseconds of e2d::Clock); false when none waits. */
    bool nextDueTime(std::int64_t* microseconds) const;
    /** Called (on the posting thread, outside the lock) after each post, so that a launcher
     *  sleeping until the next task can wake up. An empty function removes it. */
    void setWakeHook(std::function<void()> hook);

    /** Tasks waiting. */
    std::size_t pendingCount() const;
    /** Drops every waiting task without running it (for tests and the shell's exit). */
    void clear();

private:
    struct Entry
    {
        std::int64_t due = 0;
        std::uint64_t sequence = 0;
        Task task;
        OwnerToken owner;
        bool hasOwner = false;
    };
    struct Later
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    mutable std::mutex _mutex;
    std::vector<Entry> _heap;
    std::uint64_t _nextSequence = 0;
    std::function<void()> _wakeHook;
};

/**
 * Owns the token that tasks of one object name: destroying (or `reset`ting) it drops every task
 * posted under the old token that has not run yet.
 */
class RunLoopOwner
{
public:
    RunLoopOwner();
    ShellRunLoop::OwnerToken token() const { return _anchor; }
    /** Drops the tasks posted so far; later posts use a fresh token. */
    void reset();

private:
    std::shared_ptr<const void> _anchor;
};
