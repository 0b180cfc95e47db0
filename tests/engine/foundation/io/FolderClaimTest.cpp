// One process's claim on a folder: refused to every other claim while it lasts, ended with its
// process however that ends, never handed to a program the process starts.
#include "foundation/io/FolderClaim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/HangGuard.h"
#include "support/TempDir.h"

extern char** environ;

namespace e2d {
/** Failures name the result. */
void PrintTo(FolderClaim::Result result, std::ostream* out)
{
    static const char* const names[] = {"Claimed", "HeldElsewhere", "Failed"};
    *out << names[static_cast<int>(result)];
}
} // namespace e2d

namespace {

using e2d::FolderClaim;
using Result = FolderClaim::Result;
using e2d_test::TempDir;

std::string lockPath(const TempDir& dir)
{
    return dir.file(FolderClaim::kLockFileName);
}

/** A claim made by a fresh object, released at once: whether the folder was free. */
Result probe(const std::string& folder)
{
    FolderClaim other;
    return other.claim(folder);
}

/** A forked child that runs `body` (which claims), tells the parent, and waits to be killed. */
class ClaimingChild
{
public:
    explicit ClaimingChild(const std::function<bool()>& body)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0)
        {
            ::close(fds[0]);
            const char answer = body() ? 'y' : 'n';
            (void)!::write(fds[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        pollfd ready = {fds[0], POLLIN, 0};
        char answer = 0;
        // A hang guard only: the child answers at once.
        if (_pid > 0 && ::poll(&ready, 1, e2d_test::kHangGuardMs) == 1 && ::read(fds[0], &answer, 1) == 1)
            _claimed = answer == 'y';
        ::close(fds[0]);
    }
    ~ClaimingChild() { kill(); }

    bool claimed() const { return _claimed; }

    /** SIGKILL and reap; true when the child died of it. */
    bool kill()
    {
        if (_pid <= 0)
            return false;
        ::kill(_pid, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(_pid, &status, 0) == _pid;
        _pid = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t _pid = -1;
    bool _claimed = false;
};

TEST(FolderClaim, ASecondClaimIsRefusedUntilTheFirstEnds)
{
    TempDir dir;
    {
        FolderClaim first;
        ASSERT_EQ(first.claim(dir.path()), Result::Claimed);
        EXPECT_TRUE(first.isHeld());
        struct stat st;
        ASSERT_EQ(::stat(lockPath(dir).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));

        // Each claim opens the lock file anew: a second one is refused even in this process,
        // with a trailing slash or without.
        FolderClaim second;
        EXPECT_EQ(second.claim(dir.path() + "/"), Result::HeldElsewhere);
        EXPECT_FALSE(second.isHeld());
        EXPECT_EQ(second.error(), 0);

        first.release();
        EXPECT_FALSE(first.isHeld());
        EXPECT_EQ(second.claim(dir.path()), Result::Claimed);
        EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere);
    }
    // The claim ends with its object.
    EXPECT_EQ(probe(dir.path()), Result::Claimed);
}

TEST(FolderClaim, TheClaimDiesWithAKilledProcess)
{
    TempDir dir;
    ClaimingChild child([&] {
        static FolderClaim claim;
        return claim.claim(dir.path()) == Result::Claimed;
    });
    ASSERT_TRUE(child.claimed());
    EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere) << "the child holds the folder";
    ASSERT_TRUE(child.kill());
    EXPECT_EQ(probe(dir.path()), Result::Claimed) << "a kill -9 left the folder claimed";
}

TEST(FolderClaim, AClaimKeptUntilExitOutlivesItsObject)
{
    TempDir dir;
    ClaimingChild child([&] {
        FolderClaim claim;
        if (claim.claim(dir.path()) != Result::Claimed)
            return false;
        claim.keepUntilExit();
        return !claim.isHeld();
    });
    ASSERT_TRUE(child.claimed());
    EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere) << "the object's end released the claim";
    ASSERT_TRUE(child.kill());
    EXPECT_EQ(probe(dir.path()), Result::Claimed);
}

TEST(FolderClaim, AProgramStartedByTheHolderDoesNotInheritTheClaim)
{
    TempDir dir;
    FolderClaim claim;
    ASSERT_EQ(claim.claim(dir.path()), Result::Claimed);
    // posix_spawn returns once the child has run its program, so close-on-exec has acted.
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "no sleep program to start";
    claim.release();
    const Result again = probe(dir.path());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(again, Result::Claimed) << "the started program still holds the folder";
}

TEST(FolderClaim, WhatCannotBeLockedFailsWithTheReasonAndIsLeftAsItWas)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& folder, const std::string& lock)> make;
        int error;
    } cases[] = {
        {"no folder", [](const std::string& folder, const std::string&) { ::rmdir(folder.c_str()); },
         ENOENT},
        // A FIFO in the lock file's place neither hangs the claim nor is taken for the lock.
        {"fifo", [](const std::string&, const std::string& lock) { ::mkfifo(lock.c_str(), 0600); },
         EINVAL},
        {"folder", [](const std::string&, const std::string& lock) { ::mkdir(lock.c_str(), 0700); },
         EISDIR},
        // A link planted in its place is not followed (nothing is made where it points).
        {"link",
         [](const std::string& folder, const std::string& lock) {
             (void)!::symlink((folder + "/elsewhere").c_str(), lock.c_str());
         },
         ELOOP},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("data");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string lock = folder + "/" + FolderClaim::kLockFileName;
        c.make(folder, lock);
        FolderClaim claim;
        EXPECT_EQ(claim.claim(folder), Result::Failed);
        EXPECT_EQ(claim.error(), c.error);
        EXPECT_FALSE(claim.isHeld());
        struct stat st;
        EXPECT_NE(::lstat((folder + "/elsewhere").c_str(), &st), 0);
    }
}

} // namespace
