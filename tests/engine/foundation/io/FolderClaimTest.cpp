// One process's claim on a folder: refused to every other claim while it lasts (whatever is
// planted in the folder), ended with its process however that ends, waited for a moment when its
// holder is going, never handed to a program the process starts.
#include "foundation/io/FolderClaim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iostream>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/HangGuard.h"
#include "support/TempDir.h"

extern char** environ;

namespace {
const char* name(e2d::FolderClaim::Result result)
{
    static const char* const names[] = {"Claimed", "HeldElsewhere", "Failed"};
    return names[static_cast<int>(result)];
}
} // namespace

namespace e2d {
/** Failures name the result. */
void PrintTo(FolderClaim::Result result, std::ostream* out)
{
    *out << name(result);
}
} // namespace e2d

namespace {

using e2d::FolderClaim;
using Result = FolderClaim::Result;
using e2d_test::TempDir;
using std::chrono::milliseconds;

std::string lockPath(const std::string& folder)
{
    return folder + "/" + FolderClaim::kLockFileName;
}

/** No wait for a held folder: the tests that are not about the wait ask at once. */
FolderClaim::Patience atOnce()
{
    FolderClaim::Patience patience;
    patience.total = milliseconds(0);
    return patience;
}

/** A claim made by a fresh object at once, released at once: whether the folder was free. */
Result probe(const std::string& folder)
{
    FolderClaim other;
    return other.claim(folder, atOnce());
}

/** What an earlier version did to claim the folder: an exclusive lock on its lock file. */
int lockAsEarlierVersions(const std::string& folder)
{
    const int fd = ::open(lockPath(folder).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW |
                                                        O_NONBLOCK, 0600);
    if (fd < 0)
        return -errno;
    const int locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return locked;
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
    ClaimingChild(const ClaimingChild&) = delete;
    ClaimingChild& operator=(const ClaimingChild&) = delete;

    bool claimed() const { return _claimed; }

    /** SIGKILL, not waited for: the child may still be ending when this returns. */
    void signalKill()
    {
        if (_pid > 0)
            ::kill(_pid, SIGKILL);
    }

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

/** A child that claims the folder and holds it until it is killed. */
ClaimingChild holderOf(const std::string& folder)
{
    return ClaimingChild([folder] {
        static FolderClaim claim;
        return claim.claim(folder, atOnce()) == Result::Claimed;
    });
}

/**
 * Who plays in the planted cases. Root opens every file, so when the tests run as root the
 * player is an ordinary user (nobody), which a file of mode 000 or a read-only folder does stop;
 * otherwise it is the test's own user.
 */
struct Player
{
    uid_t uid;
    gid_t gid;
    bool isAnotherUser;
};

Player player()
{
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid(), false};
    return {65534, 65534, true};
}

/** Runs `body` in a forked child as the player and returns what it returned, or why it could
 *  not run there. */
std::string asPlayer(const Player& who, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        // Where root may not become another user, it plays itself: the cases still hold, only
        // the files root opens anyway stop nobody.
        if (who.isAnotherUser && (::setgroups(0, nullptr) != 0 ||
                                  ::setresgid(who.gid, who.gid, who.gid) != 0 ||
                                  ::setresuid(who.uid, who.uid, who.uid) != 0))
            std::cerr << "[   NOTE   ] played as root: cannot become another user ("
                      << std::strerror(errno) << ")\n";
        const std::string answer = body();
        (void)!::write(fds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    pollfd readable = {fds[0], POLLIN, 0};
    // A hang guard only: the child answers at once.
    while (pid > 0 && ::poll(&readable, 1, e2d_test::kHangGuardMs) == 1)
    {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (pid > 0)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return answer;
}

/** The kind of what is at the path, not following a link. */
std::string kindAt(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "nothing";
    return S_ISREG(st.st_mode)    ? "file " + std::to_string(st.st_mode & 07777) + " of " +
                                     std::to_string(st.st_uid)
           : S_ISDIR(st.st_mode)  ? "folder"
           : S_ISLNK(st.st_mode)  ? "link"
           : S_ISFIFO(st.st_mode) ? "fifo"
                                  : "other";
}

TEST(FolderClaim, ASecondClaimIsRefusedUntilTheFirstEnds)
{
    TempDir dir;
    {
        FolderClaim first;
        ASSERT_EQ(first.claim(dir.path(), atOnce()), Result::Claimed);
        EXPECT_TRUE(first.isHeld());

        // Each claim opens the folder anew: a second one is refused even in this process, with a
        // trailing slash or without.
        FolderClaim second;
        EXPECT_EQ(second.claim(dir.path() + "/", atOnce()), Result::HeldElsewhere);
        EXPECT_FALSE(second.isHeld());
        EXPECT_EQ(second.error(), 0);

        first.release();
        EXPECT_FALSE(first.isHeld());
        EXPECT_EQ(second.claim(dir.path(), atOnce()), Result::Claimed);
        EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere);
    }
    // The claim ends with its object.
    EXPECT_EQ(probe(dir.path()), Result::Claimed);
}

TEST(FolderClaim, TheClaimDiesWithAKilledProcess)
{
    TempDir dir;
    ClaimingChild child = holderOf(dir.path());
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
        if (claim.claim(dir.path(), atOnce()) != Result::Claimed)
            return false;
        claim.keepUntilExit();
        return !claim.isHeld();
    });
    ASSERT_TRUE(child.claimed());
    EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere) << "the object's end released the claim";
    EXPECT_EQ(lockAsEarlierVersions(dir.path()), EWOULDBLOCK) << "the object's end released it";
    ASSERT_TRUE(child.kill());
    EXPECT_EQ(probe(dir.path()), Result::Claimed);
}

TEST(FolderClaim, AProgramStartedByTheHolderDoesNotInheritTheClaim)
{
    TempDir dir;
    FolderClaim claim;
    ASSERT_EQ(claim.claim(dir.path(), atOnce()), Result::Claimed);
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "no sleep program to start";
    claim.release();
    // posix_spawn may return a moment before the new program's close-on-exec descriptors are
    // closed: the folder is free once they are, and an inherited claim would last the program's
    // ten minutes (the hang guard ends the wait well before).
    const bool freed = e2d_test::eventually([&] { return probe(dir.path()) == Result::Claimed; });
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(freed) << "the started program still holds the folder";
}

TEST(FolderClaim, NothingPlantedInTheFolderLetsASecondClaimIn)
{
    const Player who = player();
    const struct
    {
        const char* name;
        /** Done before the first claim, as the test's user; false when it cannot be done. */
        std::function<bool(const std::string& folder, const std::string& lock)> before;
        /** Done by the player while the first claim is held. */
        std::function<void(const std::string& lock)> whileHeld;
    } cases[] = {
        {"the lock file removed while held", nullptr,
         [](const std::string& lock) { ::unlink(lock.c_str()); }},
        // Nothing is made where the link points.
        {"a link to elsewhere",
         [](const std::string& folder, const std::string& lock) {
             return ::symlink((folder + "/elsewhere").c_str(), lock.c_str()) == 0;
         },
         nullptr},
        {"a folder",
         [](const std::string&, const std::string& lock) { return ::mkdir(lock.c_str(), 0700) == 0; },
         nullptr},
        // Neither hangs a claim.
        {"a FIFO",
         [](const std::string&, const std::string& lock) { return ::mkfifo(lock.c_str(), 0600) == 0; },
         nullptr},
        {"a file of mode 000",
         [&](const std::string&, const std::string& lock) {
             const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
             const bool made = fd >= 0 && ::fchown(fd, who.uid, who.gid) == 0;
             ::close(fd);
             return made;
         },
         nullptr},
        // Only root can make it (and then the player is not root).
        {"a file of root's the player cannot open",
         [&](const std::string&, const std::string& lock) {
             if (!who.isAnotherUser)
                 return false;
             const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             ::close(fd);
             return fd >= 0;
         },
         nullptr},
        {"a data folder the player cannot write",
         [](const std::string& folder, const std::string&) {
             return ::chmod(folder.c_str(), 0500) == 0;
         },
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("data");
        const std::string lock = lockPath(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), who.uid, who.gid), 0);
        ASSERT_EQ(::chown(folder.c_str(), who.uid, who.gid), 0);
        if (c.before && !c.before(folder, lock))
        {
            std::cout << "[   NOTE   ] not tried here (needs root): " << c.name << "\n";
            continue;
        }
        const std::string planted = kindAt(lock);
        const std::string answer = asPlayer(who, [&] {
            FolderClaim first;
            FolderClaim second;
            const Result firstResult = first.claim(folder, atOnce());
            if (c.whileHeld)
                c.whileHeld(lock);
            const Result secondResult = second.claim(folder, atOnce());
            first.release();
            const Result afterwards = second.claim(folder, atOnce());
            return std::string(name(firstResult)) + " " + name(secondResult) + " " +
                   name(afterwards);
        });
        // The first claim is made, the second refused while it lasts, and the folder is free
        // again when it ends.
        EXPECT_EQ(answer, "Claimed HeldElsewhere Claimed");
        // What was planted is left as it was.
        if (!c.whileHeld)
        {
            EXPECT_EQ(kindAt(lock), planted);
        }
        EXPECT_EQ(kindAt(folder + "/elsewhere"), "nothing");
        ::chmod(folder.c_str(), 0700);
    }
}

TEST(FolderClaim, WhatCannotBeClaimedFailsWithTheReason)
{
    TempDir dir;
    const std::string file = dir.file("file");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const struct
    {
        std::string folder;
        int error;
    } cases[] = {
        {dir.file("missing"), ENOENT},
        {file, ENOTDIR},
        {file + "/velmor/", ENOTDIR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        FolderClaim claim;
        EXPECT_EQ(claim.claim(c.folder), Result::Failed);
        EXPECT_EQ(claim.error(), c.error);
        EXPECT_FALSE(claim.isHeld());
    }
}

TEST(FolderClaim, TheFolderIsClaimedThroughALinkToIt)
{
    // A data folder kept elsewhere and reached through a link is the folder written into.
    TempDir dir;
    const std::string real = dir.file("real");
    const std::string link = dir.file("link");
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    FolderClaim claim;
    ASSERT_EQ(claim.claim(link, atOnce()), Result::Claimed);
    EXPECT_EQ(probe(real), Result::HeldElsewhere);
    EXPECT_EQ(probe(link + "/"), Result::HeldElsewhere);
}

TEST(FolderClaim, AnEarlierVersionAndThisOneNeverShareAFolder)
{
    TempDir dir;
    {
        // This one first: an earlier version's claim (a lock on the lock file) is refused.
        FolderClaim claim;
        ASSERT_EQ(claim.claim(dir.path(), atOnce()), Result::Claimed);
        EXPECT_EQ(kindAt(lockPath(dir.path())), "file 384 of " + std::to_string(::geteuid()));
        EXPECT_EQ(lockAsEarlierVersions(dir.path()), EWOULDBLOCK);
    }
    EXPECT_EQ(lockAsEarlierVersions(dir.path()), 0) << "the claim's end frees the lock file too";

    // An earlier version first: this one is refused while it plays.
    ClaimingChild earlier([&] {
        static int fd = ::open(lockPath(dir.path()).c_str(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(earlier.claimed());
    EXPECT_EQ(probe(dir.path()), Result::HeldElsewhere);
    ASSERT_TRUE(earlier.kill());
    EXPECT_EQ(probe(dir.path()), Result::Claimed);
}

TEST(FolderClaim, AHolderThatLetsGoWhileTheClaimWaitsIsFollowed)
{
    TempDir dir;
    ClaimingChild holder = holderOf(dir.path());
    ASSERT_TRUE(holder.claimed());
    int pauses = 0;
    FolderClaim::Patience patience;
    // Far beyond the moment a killed process needs to let go, so that a loaded machine never
    // decides the verdict.
    patience.total = milliseconds(e2d_test::kHangGuardMs);
    patience.pause = [&](milliseconds step) {
        // Refused once: the holder is killed now, as a player kills a game to start it again,
        // and not waited for.
        if (pauses++ == 0)
            holder.signalKill();
        std::this_thread::sleep_for(step);
    };
    FolderClaim claim;
    EXPECT_EQ(claim.claim(dir.path(), patience), Result::Claimed);
    EXPECT_GE(pauses, 1);
}

TEST(FolderClaim, AHolderThatNeverLetsGoIsRefusedWhenThePatienceIsSpent)
{
    TempDir dir;
    ClaimingChild holder = holderOf(dir.path());
    ASSERT_TRUE(holder.claimed());
    // The pauses are added up, not slept: the wait is measured in the claim's own time. One
    // that goes on past the hang guard (or pauses for nothing over and over) never ends.
    int pauses = 0;
    milliseconds paused{0};
    FolderClaim::Patience patience;
    patience.total = milliseconds(1500);
    patience.step = milliseconds(40);
    patience.pause = [&](milliseconds step) {
        paused += step;
        if (++pauses > 100000 || paused > milliseconds(e2d_test::kHangGuardMs))
            throw std::runtime_error("the claim never stops waiting");
    };
    FolderClaim claim;
    Result result = Result::Failed;
    EXPECT_NO_THROW(result = claim.claim(dir.path(), patience)) << "the wait ends";
    EXPECT_EQ(result, Result::HeldElsewhere);
    EXPECT_FALSE(claim.isHeld());
    EXPECT_EQ(claim.error(), 0);
    // Refused only once the whole patience is waited.
    EXPECT_GE(paused.count(), patience.total.count());

    // No patience, no pause.
    pauses = 0;
    patience.total = milliseconds(0);
    EXPECT_EQ(claim.claim(dir.path(), patience), Result::HeldElsewhere);
    EXPECT_EQ(pauses, 0);
}

TEST(FolderClaim, AClaimRightAfterItsHolderIsKilledIsMade)
{
    // A player's restart: kill -9, then at once a new claim, the killed process not waited for.
    TempDir dir;
    FolderClaim::Patience patience;
    // Generous, so that a loaded machine never decides the verdict.
    patience.total = milliseconds(e2d_test::kHangGuardMs);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ClaimingChild holder = holderOf(dir.path());
        ASSERT_TRUE(holder.claimed());
        holder.signalKill();
        FolderClaim claim;
        EXPECT_EQ(claim.claim(dir.path(), patience), Result::Claimed);
    }
}

} // namespace
