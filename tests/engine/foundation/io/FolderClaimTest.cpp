// One process's claim on a folder: refused to every other claim while it lasts (whatever is
// planted in the folder, readable or not), ended with its process however that ends, waited for
// while its holder is ending, never handed to a program the process starts.
#include "foundation/io/FolderClaim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/FileModesForRoot.h"
#include "support/HangGuard.h"
#include "support/LogLines.h"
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

/** No wait for a held folder, live or ending: the tests that are not about the wait ask at
 *  once. */
FolderClaim::Patience atOnce()
{
    FolderClaim::Patience patience;
    patience.total = milliseconds(0);
    patience.ending = milliseconds(0);
    return patience;
}

/** The given patience, its pauses counted into `*paused` instead of slept (40 ms each). */
FolderClaim::Patience countedPatience(int total, int ending, milliseconds* paused)
{
    FolderClaim::Patience patience;
    patience.total = milliseconds(total);
    patience.ending = milliseconds(ending);
    patience.step = milliseconds(40);
    patience.pause = [paused](milliseconds step) { *paused += step; };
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

/** A forked child that runs `body` (which claims), tells the parent, runs `then` if given, and
 *  waits to be killed. */
class ClaimingChild
{
public:
    explicit ClaimingChild(const std::function<bool()>& body,
                           const std::function<void()>& then = nullptr)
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
            if (then)
                then();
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
    pid_t pid() const { return _pid; }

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

/** Holds that the folder `first` claims is refused to a second claim, from this process and from
 *  another, and is free again once `first` lets go. */
void expectHeldUntilReleased(const std::string& folder, FolderClaim& first)
{
    EXPECT_EQ(probe(folder), Result::HeldElsewhere);
    ClaimingChild other([&] { return probe(folder) == Result::HeldElsewhere; });
    EXPECT_TRUE(other.claimed()) << "another process's claim was made";
    // It shares this one's descriptors (a fork's copies): it ends before the claim does.
    EXPECT_TRUE(other.kill());
    first.release();
    EXPECT_EQ(probe(folder), Result::Claimed);
}

/** A child that claims the folder and holds it until it is killed. */
ClaimingChild holderOf(const std::string& folder)
{
    return ClaimingChild([folder] {
        static FolderClaim claim;
        return claim.claim(folder, atOnce()) == Result::Claimed;
    });
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

/**
 * A folder `data` below `dir` at the mode (0700 back at the end, so that it can be removed). For
 * an unreadable mode the caller holds `FileModesForRoot`, so that the mode stops root too;
 * `why()` is not empty where the mode does not stop this user after all.
 */
class FolderAtMode
{
public:
    FolderAtMode(const TempDir& dir, mode_t mode) : _path(dir.file("data"))
    {
        if (::mkdir(_path.c_str(), 0700) != 0 || ::chmod(_path.c_str(), mode) != 0)
        {
            _why = std::string("the folder cannot be made: ") + std::strerror(errno);
            return;
        }
        const int fd = ::open(_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if ((mode & S_IRUSR) == 0 && fd >= 0)
            _why = "a folder of mode " + octal(mode) + " is read by this user";
        if (fd >= 0)
            ::close(fd);
    }
    ~FolderAtMode() { ::chmod(_path.c_str(), 0700); }
    FolderAtMode(const FolderAtMode&) = delete;
    FolderAtMode& operator=(const FolderAtMode&) = delete;

    const std::string& path() const { return _path; }
    const std::string& why() const { return _why; }

private:
    std::string _path;
    std::string _why;
};

/**
 * Runs `body` on a fresh folder at each mode a claim meets: readable (0700), and writable but
 * not readable (0300), with file modes holding for root too. Skips where they do not hold.
 */
void onEachFolderMode(const std::function<void(const std::string& folder, mode_t mode)>& body)
{
    e2d_test::FileModesForRoot modes;
    if (!modes.holds())
        GTEST_SKIP() << modes.why();
    for (const mode_t mode : {0700, 0300})
    {
        SCOPED_TRACE("folder mode " + octal(mode));
        TempDir dir;
        const FolderAtMode folder(dir, mode);
        if (!folder.why().empty())
            GTEST_SKIP() << folder.why();
        body(folder.path(), mode);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

/**
 * A claim whose holder is ending while the claim lives on: a child claims the folder, hands its
 * descriptors on to a grandchild (which keeps them until `letGo`), and is killed and left
 * unreaped, a zombie, as a killed game is while the kernel tears it down.
 */
class EndingHolder
{
public:
    explicit EndingHolder(const std::string& folder)
    {
        if (::pipe(_hold) != 0)
            return;
        _child = std::make_unique<ClaimingChild>([&] {
            static FolderClaim claim;
            if (claim.claim(folder, atOnce()) != Result::Claimed)
                return false;
            ::close(_hold[1]);
            const pid_t keeper = ::fork();
            if (keeper == 0)
            {
                // Until the test lets go, or ends (its end of the pipe closes with it).
                char byte;
                while (::read(_hold[0], &byte, 1) < 0 && errno == EINTR)
                {
                }
                ::_exit(0);
            }
            return keeper > 0;
        });
        ::close(_hold[0]);
        _hold[0] = -1;
        if (!_child->claimed())
            return;
        _child->signalKill();
        // Dead, not reaped: a zombie from here on.
        siginfo_t info = {};
        _zombie = ::waitid(P_PID, _child->pid(), &info, WEXITED | WNOWAIT) == 0;
    }
    ~EndingHolder() { letGo(); }
    EndingHolder(const EndingHolder&) = delete;
    EndingHolder& operator=(const EndingHolder&) = delete;

    /** Whether the claimer is a zombie whose claim its grandchild keeps. */
    bool ready() const { return _zombie; }
    pid_t claimer() const { return _child ? _child->pid() : -1; }
    /** The grandchild ends, and the claim with it (a moment later). */
    void letGo()
    {
        if (_hold[1] >= 0)
            ::close(_hold[1]);
        _hold[1] = -1;
    }

private:
    int _hold[2] = {-1, -1};
    std::unique_ptr<ClaimingChild> _child;
    bool _zombie = false;
};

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

/** Makes this (forked) process the player; false where root may not become another user. */
bool become(const Player& who)
{
    return !who.isAnotherUser ||
           (::setgroups(0, nullptr) == 0 && ::setresgid(who.gid, who.gid, who.gid) == 0 &&
            ::setresuid(who.uid, who.uid, who.uid) == 0);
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
        if (!become(who))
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

/** Empty when a forked child may become the player, else why not. */
std::string whyNotAs(const Player& who)
{
    const std::string uid = asPlayer(who, [] { return std::to_string(::geteuid()); });
    return uid == std::to_string(who.uid) ? ""
                                          : "root cannot become another user here (became " +
                                                uid + ")";
}

/** A socket bound in this process to the name a claim on the folder (of that identity) binds,
 *  listening or not: its descriptor, or -1. */
int bindFolderName(const struct stat& st, bool listening)
{
    const std::string name = e2d::folderSocketName(st.st_dev, st.st_ino);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        (!listening || ::listen(fd, SOMAXCONN) == 0))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

/** What the planted cases put where the lock file goes: false when it cannot be done. A link
 *  points at a name in the folder that nothing may make. */
bool plantLink(const std::string& folder, const std::string& lock)
{
    return ::symlink((folder + "/elsewhere").c_str(), lock.c_str()) == 0;
}
bool plantFolder(const std::string&, const std::string& lock)
{
    return ::mkdir(lock.c_str(), 0700) == 0;
}
bool plantFifo(const std::string&, const std::string& lock)
{
    return ::mkfifo(lock.c_str(), 0600) == 0;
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
         plantLink,
         nullptr},
        {"a folder",
         plantFolder,
         nullptr},
        // Neither hangs a claim.
        {"a FIFO",
         plantFifo,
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

TEST(FolderClaim, AFolderMovedAwayBeforeItsClaimIsMadeAndClaimedAgain)
{
    // Another hand swaps the data folder away just after the game made it: the game makes it
    // again and claims it, rather than running unclaimed on a path that others fill.
    TempDir dir;
    const std::string folder = dir.file("velmor");
    const std::string away = dir.file("away");
    const struct
    {
        int swaps;
        Result result;
        int made;
    } cases[] = {
        {0, Result::Claimed, 1},
        {3, Result::Claimed, 4},
        {FolderClaim::kMakeTries, Result::Failed, FolderClaim::kMakeTries},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.swaps);
        int made = 0;
        const auto make = [&]() {
            ++made;
            std::filesystem::remove_all(away);
            std::filesystem::create_directory(folder);
            if (made <= c.swaps)
                std::filesystem::rename(folder, away);
            return folder;
        };
        FolderClaim claim;
        std::string claimed;
        EXPECT_EQ(claim.claimMade(make, &claimed, atOnce()), c.result);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(claimed, folder);
        if (c.result == Result::Claimed)
            EXPECT_EQ(probe(folder), Result::HeldElsewhere);
        else
            EXPECT_EQ(claim.error(), ENOENT);
        claim.release();
        std::filesystem::remove_all(folder);
    }
    // Any other failure is not tried again.
    int made = 0;
    const std::string file = dir.file("file");
    std::filesystem::remove_all(file);
    const int fd = ::creat(file.c_str(), 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    FolderClaim claim;
    std::string claimed;
    EXPECT_EQ(claim.claimMade([&]() { ++made; return file; }, &claimed, atOnce()), Result::Failed);
    EXPECT_EQ(claim.error(), ENOTDIR);
    EXPECT_EQ(made, 1);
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

TEST(FolderClaim, ALiveHolderIsRefusedWhenThePatienceIsSpent)
{
    onEachFolderMode([](const std::string& folder, mode_t) {
        for (const bool stopped : {false, true})
        {
            SCOPED_TRACE(stopped ? "a stopped holder" : "a sleeping holder");
            ClaimingChild holder = holderOf(folder);
            ASSERT_TRUE(holder.claimed());
            int status = 0;
            if (stopped)
            {
                ASSERT_EQ(::kill(holder.pid(), SIGSTOP), 0);
                ASSERT_EQ(::waitpid(holder.pid(), &status, WUNTRACED), holder.pid());
                ASSERT_TRUE(WIFSTOPPED(status));
            }
            // The pauses are added up, not slept: the wait is measured in the claim's own time.
            // One that goes on past the hang guard (or pauses for nothing over and over) never
            // ends.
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
            EXPECT_NO_THROW(result = claim.claim(folder, patience)) << "the wait ends";
            EXPECT_EQ(result, Result::HeldElsewhere);
            EXPECT_FALSE(claim.isHeld());
            EXPECT_EQ(claim.error(), 0);
            // Refused once the whole patience is waited, and not a pause later: a live holder is
            // not waited for as an ending one is.
            EXPECT_EQ(paused.count(), patience.total.count());

            // No patience, no pause.
            pauses = 0;
            paused = milliseconds(0);
            patience.total = milliseconds(0);
            EXPECT_EQ(claim.claim(folder, patience), Result::HeldElsewhere);
            EXPECT_EQ(pauses, 0);
        }
    });
}

TEST(FolderClaim, AHolderThatIsEndingIsWaitedForWhileItEnds)
{
    onEachFolderMode([](const std::string& folder, mode_t) {
        EndingHolder holder(folder);
        ASSERT_TRUE(holder.ready());
        ASSERT_EQ(probe(folder), Result::HeldElsewhere) << "the grandchild keeps the claim";
        ASSERT_TRUE(e2d::processIsEnding(holder.claimer()));

        // No patience for a live holder, yet the ending one is waited for, up to the bound
        // (counted in pauses, not slept), and said once.
        auto log = std::make_unique<e2d_test::LogLines>();
        milliseconds paused{0};
        const FolderClaim::Patience counted = countedPatience(0, 1000, &paused);
        FolderClaim claim;
        EXPECT_EQ(claim.claim(folder, counted), Result::HeldElsewhere);
        EXPECT_EQ(paused.count(), counted.ending.count());
        EXPECT_EQ(log->countContaining("which is ending"), 1) << log->joined();
        log.reset();

        // Let go while the claim waits: it is made.
        int pauses = 0;
        FolderClaim::Patience patience;
        patience.total = milliseconds(0);
        // A hang guard only: the claim is made a moment after the grandchild ends.
        patience.ending = milliseconds(e2d_test::kHangGuardMs);
        patience.pause = [&](milliseconds step) {
            if (++pauses == 3)
                holder.letGo();
            std::this_thread::sleep_for(step);
        };
        EXPECT_EQ(claim.claim(folder, patience), Result::Claimed);
        EXPECT_GE(pauses, 3);
    });
}

TEST(FolderClaim, TheHolderIsNamedAndOneThatLetsGoAsItIsJudgedIsNotRefused)
{
    onEachFolderMode([](const std::string& folder, mode_t) {
        ClaimingChild holder = holderOf(folder);
        ASSERT_TRUE(holder.claimed());
        const pid_t holderPid = holder.pid();
        // The holder ends between the try that found the folder held and the verdict on it,
        // which then sees a live holder (or none).
        std::vector<pid_t> judged;
        FolderClaim::Patience patience = atOnce();
        patience.judge = [&](pid_t pid) {
            judged.push_back(pid);
            if (judged.size() == 1)
                holder.kill();
            return false;
        };
        FolderClaim claim;
        EXPECT_EQ(claim.claim(folder, patience), Result::Claimed);
        ASSERT_FALSE(judged.empty());
        EXPECT_EQ(judged[0], holderPid) << "the holder found is the one that claimed";
    });
}

TEST(FolderClaim, AProcessIsEndingByItsStateItsFlagsOrAPendingKill)
{
    const std::string quiet = "SigQ:\t0/63465\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n";
    const std::string flags = " 1 42 42 0 -1 4194560 172 0 0 0 1 0 0 0 20 0 1 0 9";
    const struct
    {
        const char* name;
        std::string stat;
        std::string status;
        bool ending;
    } cases[] = {
        {"running", "42 (velmor) R" + flags, quiet, false},
        {"sleeping", "42 (velmor) S" + flags, quiet, false},
        {"in a wait it cannot leave", "42 (velmor) D" + flags, quiet, false},
        {"stopped", "42 (velmor) T" + flags, quiet, false},
        {"a zombie", "42 (velmor) Z" + flags, quiet, true},
        {"dead", "42 (velmor) X" + flags, quiet, true},
        {"exiting", "42 (velmor) R 1 42 42 0 -1 4194564 172 0 0 0 1", quiet, true},
        {"killed, the kill not yet taken",
         "42 (velmor) S" + flags, "SigPnd:\t0000000000000100\nShdPnd:\t0000000000000000\n", true},
        {"killed as a whole", "42 (velmor) S" + flags,
         "SigPnd:\t0000000000000000\nShdPnd:\t0000000000000100\n", true},
        {"other signals pending", "42 (velmor) S" + flags,
         "SigPnd:\t0000000000004202\nShdPnd:\t00000000000000ff\nSigBlk:\t0000000000000100\n",
         false},
        {"a name that looks like a zombie", "42 (a) Z 1 (b) S" + flags, quiet, false},
        {"nothing read", "", "", false},
        {"cut short", "42 (velmor) S 1 42", quiet, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e2d::procTextsSayEnding(c.stat, c.status), c.ending);
    }
}

TEST(FolderClaim, RealProcessesAreJudgedAsTheyAre)
{
    EXPECT_FALSE(e2d::processIsEnding(::getpid())) << "this process";
    EXPECT_FALSE(e2d::processIsEnding(0)) << "no pid";
    EXPECT_FALSE(e2d::processIsEnding(-1)) << "no pid";
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    if (pidMax > 0)
    {
        EXPECT_TRUE(e2d::processIsEnding(static_cast<pid_t>(pidMax))) << "no process has it";
    }

    ClaimingChild child([] { return true; });
    ASSERT_TRUE(child.claimed());
    EXPECT_FALSE(e2d::processIsEnding(child.pid())) << "sleeping";
    int status = 0;
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    ASSERT_EQ(::waitpid(child.pid(), &status, WUNTRACED), child.pid());
    EXPECT_FALSE(e2d::processIsEnding(child.pid())) << "stopped";
    child.signalKill();
    siginfo_t info = {};
    ASSERT_EQ(::waitid(P_PID, child.pid(), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(e2d::processIsEnding(child.pid())) << "a zombie";
}

TEST(FolderClaim, AnUnreadableFolderRunsOneClaimWhateverItsLockFileIsOrBecomes)
{
    e2d_test::FileModesForRoot modes;
    if (!modes.holds())
        GTEST_SKIP() << modes.why();
    using Change = std::function<bool(const std::string& folder, const std::string& lock)>;
    const Change nothing = [](const std::string&, const std::string&) { return true; };
    const struct
    {
        const char* name;
        /** Done before the first claim, in the folder at 0700. */
        Change before;
        /** Done while the first claim is held. */
        Change whileHeld;
    } cases[] = {
        {"nothing done", nothing, nothing},
        {"the lock file removed while held", nothing,
         [](const std::string&, const std::string& lock) { return ::unlink(lock.c_str()) == 0; }},
        {"a folder",
         plantFolder,
         nothing},
        {"a FIFO",
         plantFifo,
         nothing},
        {"a link to elsewhere",
         plantLink,
         nothing},
        {"a file of mode 000",
         [](const std::string&, const std::string& lock) {
             const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
             ::close(fd);
             return fd >= 0;
         },
         nothing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const FolderAtMode folder(dir, 0700);
        const std::string lock = lockPath(folder.path());
        ASSERT_TRUE(c.before(folder.path(), lock));
        const std::string planted = kindAt(lock);
        ASSERT_EQ(::chmod(folder.path().c_str(), 0300), 0);
        const int readable = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(readable);
        if (readable >= 0)
            GTEST_SKIP() << "a folder of mode 0300 is read by this user";

        // The first claim is made, the second refused while it lasts, and the folder is free
        // again when it ends; from another process as from this one.
        FolderClaim first;
        EXPECT_EQ(first.claim(folder.path(), atOnce()), Result::Claimed)
            << std::strerror(first.error());
        if (!first.isHeld())
            continue;
        ASSERT_TRUE(c.whileHeld(folder.path(), lock));
        expectHeldUntilReleased(folder.path(), first);
        // What was planted is left as it was.
        if (planted != "nothing")
        {
            EXPECT_EQ(kindAt(lock), planted);
        }
        EXPECT_EQ(kindAt(folder.path() + "/elsewhere"), "nothing");
    }
}

TEST(FolderClaim, ASocketNamedAfterTheFolderByAnyoneElseRefusesOnlyAnUnreadableFolder)
{
    // Any local user may bind the name a claim binds: a folder that can be locked heeds only a
    // listener that could write it (below), so a name bound by no such process keeps out only a
    // folder that cannot be locked.
    onEachFolderMode([](const std::string& folder, mode_t mode) {
        // Bound, not listening: no process is named as its holder.
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        const int squatter = bindFolderName(st, false);
        ASSERT_GE(squatter, 0) << std::strerror(errno);
        EXPECT_EQ(probe(folder), (mode & S_IRUSR) != 0 ? Result::Claimed
                                                              : Result::HeldElsewhere);
        ::close(squatter);
        EXPECT_EQ(probe(folder), Result::Claimed);
    });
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

TEST(FolderClaim, OneFolderRunsOneClaimWhenItsModeChangesBetweenTwoClaims)
{
    // The first claim is made by one mark, the second would be made by the other: each sees the
    // other's, with the earlier versions' lock file gone.
    e2d_test::FileModesForRoot modes;
    if (!modes.holds())
        GTEST_SKIP() << modes.why();
    const struct
    {
        mode_t first;
        mode_t second;
    } cases[] = {{0700, 0300}, {0300, 0700}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("from " + octal(c.first) + " to " + octal(c.second));
        TempDir dir;
        const FolderAtMode folder(dir, c.first);
        if (!folder.why().empty())
            GTEST_SKIP() << folder.why();
        FolderClaim first;
        ASSERT_EQ(first.claim(folder.path(), atOnce()), Result::Claimed)
            << std::strerror(first.error());
        ASSERT_EQ(::unlink(lockPath(folder.path()).c_str()), 0);
        ASSERT_EQ(::chmod(folder.path().c_str(), c.second), 0);
        const int readable = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(readable);
        if ((readable >= 0) != ((c.second & S_IRUSR) != 0))
            GTEST_SKIP() << "a folder of mode " << octal(c.second) << " is read by this user";

        expectHeldUntilReleased(folder.path(), first);
    }
}

TEST(FolderClaim, AFolderItsOwnerReadsAndItsGroupOnlyWritesRunsOneGame)
{
    // Mode 0730: the owner's game claims it by lock, a group member's by socket.
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users are needed, which only root can become";
    const Player owner{65534, 65534, true};
    const Player member{65533, 65533, true};
    const std::string why = whyNotAs(member);
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct
    {
        const char* name;
        Player first;
        Player second;
    } cases[] = {{"the owner's game first", owner, member},
                 {"the group's game first", member, owner}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("data");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), owner.uid, member.gid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0730), 0);
        const Player first = c.first;
        ClaimingChild holder([&] {
            static FolderClaim claim;
            return become(first) && claim.claim(folder, atOnce()) == Result::Claimed;
        });
        ASSERT_TRUE(holder.claimed());
        // The owner's game judges the member's by its /proc status.
        const std::string holderStatus = "/proc/" + std::to_string(holder.pid()) + "/status";
        const std::string answer = asPlayer(c.second, [&] {
            if (::access(holderStatus.c_str(), R_OK) != 0)
                return std::string("hidden");
            return std::string(name(probe(folder)));
        });
        if (answer == "hidden")
            GTEST_SKIP() << "another user's process is hidden in /proc here";
        EXPECT_EQ(answer, "HeldElsewhere");
        ASSERT_TRUE(holder.kill());
        EXPECT_EQ(asPlayer(c.second, [&] { return std::string(name(probe(folder))); }), "Claimed");
    }
}

TEST(FolderClaim, AListenerOnTheNameKeepsAReaderOutOnlyWhenItCouldWriteTheFolder)
{
    // Any local user may listen on the name: the folder's reader heeds one that could write it
    // (the other class may write at 0702), and not one that cannot (0500: neither the folder's
    // owner, when the player is the test's own user, nor anyone else may).
    const Player who = player();
    const std::string why = whyNotAs(who);
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct
    {
        mode_t mode;
        Result result;
    } cases[] = {{0500, Result::Claimed}, {0702, Result::HeldElsewhere}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("folder mode " + octal(c.mode));
        TempDir dir;
        const FolderAtMode folder(dir, c.mode);
        ASSERT_TRUE(folder.why().empty()) << folder.why();
        struct stat st;
        ASSERT_EQ(::stat(folder.path().c_str(), &st), 0);
        ClaimingChild listener([&] { return become(who) && bindFolderName(st, true) >= 0; });
        ASSERT_TRUE(listener.claimed());
        FolderClaim claim;
        EXPECT_EQ(claim.claim(folder.path(), atOnce()), c.result);
    }
}

TEST(FolderClaim, WhoCouldWriteAFolderIsJudgedByTheProcessIds)
{
    // A process acting as uid 1000, gid 100, in the groups 24 and 27.
    const std::string user = "Name:\tvelmor\nUid:\t1000\t1000\t1000\t1000\n"
                             "Gid:\t100\t100\t100\t100\nGroups:\t24 27 \n";
    const struct
    {
        const char* name;
        std::string status;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool mayWrite;
    } cases[] = {
        {"root", "Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\t\n", 0500, 1000, 100, true},
        {"the owner", user, 0700, 1000, 5, true},
        {"the owner, the folder read-only", user, 0500, 1000, 5, false},
        // The owner's bits decide for the owner, whatever the group's say.
        {"the owner, only the group writing", user, 0570, 1000, 100, false},
        {"the group", user, 0730, 5, 100, true},
        {"the group, the folder read-only to it", user, 0750, 5, 100, false},
        {"a supplementary group", user, 0730, 5, 27, true},
        {"the others", user, 0702, 5, 5, true},
        {"the others, only owner and group writing", user, 0770, 5, 5, false},
        // Real root acting as 1000: the file system ids count.
        {"root become a user", "Uid:\t0\t1000\t1000\t1000\nGid:\t0\t100\t100\t100\n", 0500, 1000,
         100, false},
        {"nothing read", "", 0777, 1000, 100, false},
        {"cut short", "Uid:\t1000\nGid:\t100\t100\n", 0777, 1000, 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e2d::procStatusMayWrite(c.status, c.mode, c.owner, c.group), c.mayWrite);
    }
}

// /proc/locks names a file by its file system's device, which the mount table gives; stat gives
// btrfs subvolumes devices of their own (here 0:41 at the top level and 0:42 in a subvolume, the
// file system being 0:40, listed as 00:28), so a lock was never found there.
TEST(FolderClaim, TheLockTableIsReadByTheDeviceOfTheFolderSFileSystem)
{
    const std::string mounts = "23 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                               "46 23 0:40 / /mnt/games rw,relatime shared:27 - btrfs /dev/loop0 "
                               "rw,space_cache=v2,subvolid=5,subvol=/\n"
                               "51 23 259:65537 / /srv rw - xfs /dev/nvme0n1p1 rw\n";
    const std::string onGames = "pos:\t0\nflags:\t02200000\nmnt_id:\t46\nino:\t256\n";
    const std::string locks = "1: POSIX  ADVISORY  WRITE 700 00:28:300 0 EOF\n"
                              "2: FLOCK  ADVISORY  WRITE 4321 00:28:256 0 EOF\n"
                              "2: -> FLOCK  ADVISORY  WRITE 999 00:28:257 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 55 fe:00:5678 0 EOF\n"
                              "4: FLOCK  ADVISORY  WRITE 66 103:10001:12 0 EOF\n"
                              "5: FLOCK  ADVISORY  WRITE 77 00:29:400 0 EOF\n";
    const struct
    {
        const char* name;
        std::string fdinfo;
        dev_t statDevice;
        ino_t inode;
        pid_t holder; // 0: not listed
    } cases[] = {
        {"btrfs, the top level", onGames, makedev(0, 41), 256, 4321},
        {"btrfs, a subvolume", onGames, makedev(0, 42), 256, 4321},
        {"btrfs, another file", onGames, makedev(0, 41), 258, 0},
        {"btrfs, only a waiter", onGames, makedev(0, 41), 257, 0},
        {"btrfs, only a POSIX lock", onGames, makedev(0, 41), 300, 0},
        // The stat device of a subvolume is no file system's: a lock listed under it is another
        // file's.
        {"btrfs, listed under the stat device", onGames, makedev(0, 41), 400, 0},
        {"ext4, one device", "mnt_id:\t23\n", makedev(254, 0), 5678, 55},
        {"a large minor number", "mnt_id: 51\n", makedev(259, 65537), 12, 66},
        // Where the mount cannot be found, the stat device is the one compared.
        {"no mount id", "pos:\t0\n", makedev(0, 41), 256, 0},
        {"no mount id, listed under the stat device", "", makedev(0, 41), 400, 77},
        {"a mount not in the table", "mnt_id:\t99\n", makedev(254, 0), 5678, 55},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pid_t holder = -1;
        const dev_t device = e2d::lockTableDevice(c.fdinfo, mounts, c.statDevice);
        EXPECT_EQ(e2d::flockListedIn(locks, device, c.inode, &holder), c.holder != 0);
        EXPECT_EQ(holder, c.holder);
    }
}

// The device found for a real folder is the one this machine's lock table lists its flock under,
// whatever the file system of TMPDIR.
TEST(FolderClaim, AFolderLockedHereIsListedUnderTheDeviceFound)
{
    TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto text = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string fdinfo = text("/proc/self/fdinfo/" + std::to_string(fd));
    const std::string locks = text("/proc/locks");
    ::close(fd);
    if (locks.empty())
        GTEST_SKIP() << "/proc/locks cannot be read here";
    ASSERT_NE(fdinfo.find("mnt_id:"), std::string::npos) << fdinfo;
    pid_t holder = 0;
    EXPECT_TRUE(e2d::flockListedIn(
        locks, e2d::lockTableDevice(fdinfo, text("/proc/self/mountinfo"), st.st_dev), st.st_ino,
        &holder))
        << dir.path() << " (" << major(st.st_dev) << ":" << minor(st.st_dev) << ", inode "
        << st.st_ino << ") in\n"
        << locks;
    EXPECT_EQ(holder, ::getpid());
}

/** The state letter in the text of a /proc stat file, 0 when there is none. */
char stateIn(const std::string& path)
{
    std::ifstream file(path);
    std::string stat;
    std::getline(file, stat);
    const size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : 0;
}

TEST(FolderClaim, AHolderWhoseMainThreadHasEndedIsLive)
{
    onEachFolderMode([](const std::string& folder, mode_t) {
        // The holder's main thread ends as pthread_exit ends it (the thread alone, without
        // unwinding the test's frames it runs in); another thread holds on.
        ClaimingChild holder(
            [folder] {
                static FolderClaim claim;
                if (claim.claim(folder, atOnce()) != Result::Claimed)
                    return false;
                std::thread([] {
                    for (;;)
                        ::pause();
                }).detach();
                return true;
            },
            [] { ::syscall(SYS_exit, 0); });
        ASSERT_TRUE(holder.claimed());
        const std::string pid = std::to_string(holder.pid());
        ASSERT_TRUE(e2d_test::eventually(
            [&] { return stateIn("/proc/" + pid + "/task/" + pid + "/stat") == 'Z'; }))
            << "the main thread did not end";
        ASSERT_EQ(probe(folder), Result::HeldElsewhere) << "the other thread keeps the claim";
        EXPECT_FALSE(e2d::processIsEnding(holder.pid()));

        // Refused once the patience for a live holder is spent, not waited for into the
        // patience for an ending one (counted in pauses, not slept).
        milliseconds paused{0};
        const FolderClaim::Patience patience = countedPatience(1500, 60000, &paused);
        FolderClaim claim;
        EXPECT_EQ(claim.claim(folder, patience), Result::HeldElsewhere);
        EXPECT_EQ(paused.count(), patience.total.count());
    });
}

TEST(FolderClaim, ARefusedClaimLeavesAtMostOneConnectionAtItsHolder)
{
    // The test holds the folder's name, as a claim on an unreadable folder does (and as a
    // process that could write a readable one would), and never accepts, as a holder never does.
    onEachFolderMode([](const std::string& folder, mode_t) {
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        const int holder = bindFolderName(st, true);
        ASSERT_GE(holder, 0) << std::strerror(errno);
        std::vector<pid_t> judged;
        FolderClaim::Patience patience;
        patience.total = milliseconds(400);
        patience.ending = milliseconds(0);
        patience.step = milliseconds(10);
        patience.pause = [](milliseconds) {};
        patience.judge = [&](pid_t pid) {
            judged.push_back(pid);
            return false;
        };
        FolderClaim claim;
        const Result result = claim.claim(folder, patience);
        int queued = 0;
        for (int fd; (fd = ::accept4(holder, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        {
            ++queued;
            ::close(fd);
        }
        ::close(holder);
        EXPECT_EQ(result, Result::HeldElsewhere);
        EXPECT_LE(queued, 1);
        ASSERT_FALSE(judged.empty());
        EXPECT_EQ(judged.front(), ::getpid()) << "the holder is named";
    });
}

TEST(FolderClaim, AHolderThatIsEndingIsWaitedForTheWholePatience)
{
    // The wait for a live holder and the further wait for an ending one add up.
    onEachFolderMode([](const std::string& folder, mode_t) {
        ClaimingChild holder = holderOf(folder);
        ASSERT_TRUE(holder.claimed());
        const struct
        {
            int total;
            int ending;
        } cases[] = {{0, 1000}, {1000, 400}, {400, 1000}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.total) + " ms, then " + std::to_string(c.ending) + " ms");
            std::vector<pid_t> judged;
            milliseconds paused{0};
            FolderClaim::Patience patience = countedPatience(c.total, c.ending, &paused);
            patience.judge = [&](pid_t pid) {
                judged.push_back(pid);
                return true;
            };
            FolderClaim claim;
            EXPECT_EQ(claim.claim(folder, patience), Result::HeldElsewhere);
            EXPECT_EQ(paused.count(), c.total + c.ending);
            ASSERT_FALSE(judged.empty());
            EXPECT_EQ(judged.front(), holder.pid());
        }
    });
}

} // namespace
