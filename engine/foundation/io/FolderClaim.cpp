#include "foundation/io/FolderClaim.h"

#include "foundation/base/Log.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/HeldFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace e2d {

const char* const FolderClaim::kLockFileName = ".lock";

namespace {

/** An exclusive lock without waiting: 0, or the errno (EWOULDBLOCK while another holds it). */
int lockAtOnce(int fd)
{
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    return locked == 0 ? 0 : errno;
}

/** The device /proc/locks names the files below the descriptor by (`lockTableDevice`), or
 *  `statDevice` when the mount it lies on cannot be read. */
dev_t lockTableDeviceOf(int fd, dev_t statDevice)
{
    std::string fdinfo;
    std::string mountInfo;
    if (readRegularFile("/proc/self/fdinfo/" + std::to_string(fd), fdinfo) != 0 ||
        readRegularFile("/proc/self/mountinfo", mountInfo) != 0)
        return statDevice;
    return lockTableDevice(fdinfo, mountInfo, statDevice);
}

/** Whether /proc/locks lists a flock on the file (`flockListedIn`); false when the list cannot be
 *  read. */
bool flockListed(dev_t device, ino_t inode, pid_t* holder)
{
    *holder = 0;
    std::string locks;
    return readRegularFile("/proc/locks", locks) == 0 && flockListedIn(locks, device, inode, holder);
}

/**
 * The lock file `name` below the folder, opened and locked as earlier versions did: its
 * descriptor, or -1 when it plays no part (with `*held` set when another process holds its lock,
 * and `*holder` naming that process when /proc/locks does; errno telling why it could not be
 * used otherwise).
 */
int lockOldFile(int folder, const char* name, bool* held, pid_t* holder)
{
    *held = false;
    *holder = 0;
    // Read-only is enough for a lock. Not following a link keeps a planted one from pointing
    // the file's creation elsewhere; non-blocking keeps a FIFO in its place from hanging the open.
    const int fd = ::openat(folder, name, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                            0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int err = lockAtOnce(fd);
    if (err != 0)
    {
        *held = err == EWOULDBLOCK;
        if (*held)
            flockListed(lockTableDeviceOf(fd, st.st_dev), st.st_ino, holder);
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

/** The folder's name in the abstract namespace: its identity, so that every path to it (a link
 *  included) names the same socket. */
sockaddr_un socketAddress(dev_t device, ino_t inode, socklen_t* length)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: an abstract name, which no file in any folder stands for.
    const std::string name = folderSocketName(device, inode);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

/** A listening socket bound to the folder's name: its descriptor, or -1 with errno
 *  (EADDRINUSE while another process holds it). */
int bindFolderSocket(const struct stat& st)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    socklen_t length = 0;
    const sockaddr_un address = socketAddress(st.st_dev, st.st_ino, &length);
    // Listening lets a waiting claim connect to learn who holds the folder.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0)
    {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

/** The pid that listens on the folder's socket (the one that bound it); 0 when it cannot be
 *  learnt. */
pid_t socketHolder(dev_t device, ino_t inode)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    socklen_t length = 0;
    const sockaddr_un address = socketAddress(device, inode, &length);
    ucred peer = {};
    socklen_t peerLength = sizeof peer;
    // The holder never accepts: the connection waits in its queue until it ends (so a claim
    // asks once, `FolderClaim::listener`), and a full queue only leaves the holder unjudged.
    const bool known =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0;
    ::close(fd);
    return known && peer.pid > 0 ? peer.pid : 0;
}

/** Whether the text of a /proc status file has a SIGKILL pending, to the thread (SigPnd) or to
 *  the whole process (ShdPnd): a kill -9 sent but not yet acted on. */
bool killPending(const std::string& status)
{
    constexpr unsigned long long kKill = 1ULL << (SIGKILL - 1);
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, 7, "SigPnd:") != 0 && line.compare(0, 7, "ShdPnd:") != 0)
            continue;
        const std::string mask = line.substr(7);
        if ((std::strtoull(mask.c_str(), nullptr, 16) & kKill) != 0)
            return true;
    }
    return false;
}

} // namespace

std::string folderSocketName(dev_t device, ino_t inode)
{
    // Well within sun_path's 107 bytes.
    return "e2d-folder-claim:" + std::to_string(static_cast<unsigned long long>(device)) + ":" +
           std::to_string(static_cast<unsigned long long>(inode));
}

dev_t lockTableDevice(const std::string& fdinfo, const std::string& mountInfo, dev_t statDevice)
{
    // "mnt_id:\t46" among the descriptor's lines.
    long mountId = -1;
    std::istringstream info(fdinfo);
    std::string line;
    while (std::getline(info, line))
    {
        if (std::sscanf(line.c_str(), "mnt_id: %ld", &mountId) == 1)
            break;
        mountId = -1;
    }
    if (mountId < 0)
        return statDevice;
    // "46 27 0:40 / /mnt rw,relatime - btrfs /dev/loop0 rw": the mount's id, its parent's, and
    // the device of its file system (the superblock's), as /proc/locks gives it.
    std::istringstream mounts(mountInfo);
    while (std::getline(mounts, line))
    {
        long id = -1;
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(line.c_str(), "%ld %*d %u:%u", &id, &major, &minor) == 3 && id == mountId)
            return ::makedev(major, minor);
    }
    return statDevice;
}

bool flockListedIn(const std::string& locks, dev_t device, ino_t inode, pid_t* holder)
{
    *holder = 0;
    std::istringstream lines(locks);
    std::string line;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after the
    // number and holds nothing.
    while (std::getline(lines, line))
    {
        char kind[16] = {};
        long pid = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long number = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major,
                        &minor, &number) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && major == ::major(device) &&
            minor == ::minor(device) && number == inode)
        {
            *holder = pid > 0 ? static_cast<pid_t>(pid) : 0;
            return true;
        }
    }
    return false;
}

bool procTextsSayEnding(const std::string& stat, const std::string& status)
{
    // "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold anything, so
    // the fields are counted after its last ')'.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(nameEnd + 1));
    char state = 0;
    long skipped = 0;
    unsigned long flags = 0;
    if (!(fields >> state >> skipped >> skipped >> skipped >> skipped >> skipped >> flags))
        return false;
    constexpr unsigned long kExiting = 0x4; // PF_EXITING: in do_exit, tearing down
    return state == 'Z' || state == 'X' || (flags & kExiting) != 0 || killPending(status);
}

bool processIsEnding(pid_t pid)
{
    if (pid <= 0)
        return false;
    // Gone: whatever it held is let go or about to be (a zombie still answers here).
    const auto gone = [pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; };
    if (gone())
        return true;
    // /proc/<pid>/stat speaks of the main thread alone, which may have ended (pthread_exit)
    // while others run on and hold the claim: each thread is judged. A kill -9 pending for any
    // of them takes them all.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* threads = ::opendir(tasks.c_str());
    if (threads == nullptr)
        return gone();
    bool seen = false;
    bool live = false;
    bool killed = false;
    while (const dirent* thread = ::readdir(threads))
    {
        if (thread->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + thread->d_name;
        std::string stat;
        std::string status;
        // A thread that cannot be read any more has ended meanwhile.
        if (readRegularFile(task + "/stat", stat) != 0)
            continue;
        readRegularFile(task + "/status", status);
        seen = true;
        killed = killed || killPending(status);
        live = live || !procTextsSayEnding(stat, status);
    }
    ::closedir(threads);
    return killed || (seen ? !live : gone());
}

bool procStatusMayWrite(const std::string& status, mode_t mode, uid_t owner, gid_t group)
{
    // "Uid:" and "Gid:" give the real, effective, saved and file system ids; the last is the
    // one a file's modes are checked against. "Groups:" lists the supplementary groups.
    long long ids[2] = {-1, -1};
    bool inGroup = false;
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        long long id = -1;
        if (key == "Uid:" || key == "Gid:")
        {
            int count = 0;
            while (count < 4 && fields >> id)
                ++count;
            if (count == 4)
                ids[key == "Gid:" ? 1 : 0] = id;
        }
        else if (key == "Groups:")
        {
            while (fields >> id)
                inGroup = inGroup || id == static_cast<long long>(group);
        }
    }
    if (ids[0] < 0 || ids[1] < 0)
        return false;
    if (ids[0] == 0)
        return true;
    if (ids[0] == static_cast<long long>(owner))
        return (mode & S_IWUSR) != 0;
    if (ids[1] == static_cast<long long>(group) || inGroup)
        return (mode & S_IWGRP) != 0;
    return (mode & S_IWOTH) != 0;
}

FolderClaim::~FolderClaim()
{
    release();
}

FolderClaim::Result FolderClaim::claim(const std::string& folder)
{
    return claim(folder, Patience());
}

FolderClaim::Result FolderClaim::claimMade(const std::function<std::string()>& make,
                                           std::string* folder)
{
    return claimMade(make, folder, Patience());
}

FolderClaim::Result FolderClaim::claimMade(const std::function<std::string()>& make,
                                           std::string* folder, const Patience& patience)
{
    Result result = Result::Failed;
    for (int tries = 0; tries < kMakeTries; ++tries)
    {
        *folder = make();
        result = claim(*folder, patience);
        if (result != Result::Failed || _error != ENOENT)
            break;
    }
    return result;
}

FolderClaim::Result FolderClaim::claim(const std::string& folder, const Patience& patience)
{
    release();
    _error = 0;
    _listener = 0;
    // Waited time is counted in pauses, not read from a clock: a pause may well last longer than
    // asked, never shorter, so the wait is at least the whole patience, and a busy machine
    // stretches it without changing its outcome.
    const std::chrono::milliseconds step = std::max(patience.step, std::chrono::milliseconds(1));
    std::chrono::milliseconds waited{0};
    bool told = false;
    const auto isEnding = [&](pid_t pid) {
        return patience.judge ? patience.judge(pid) : processIsEnding(pid);
    };
    for (;;)
    {
        Result result = tryOnce(folder);
        if (result != Result::HeldElsewhere)
            return result;
        std::chrono::milliseconds limit = patience.total;
        if (waited >= patience.total)
        {
            // A holder that is ending lets go once the kernel has torn it down, however long
            // that takes; only a live one is refused now. The holder is looked up after the
            // try, so one that let go in between is not found (and taken for live): the folder
            // is tried once more before the refusal.
            pid_t holder = heldBy();
            if (!isEnding(holder))
            {
                result = tryOnce(folder);
                if (result != Result::HeldElsewhere)
                    return result;
                holder = heldBy();
                if (!isEnding(holder))
                    return result;
            }
            limit = patience.total + patience.ending;
            if (waited >= limit)
                return result;
            if (!told)
                log("the folder %s is held by process %d, which is ending: waiting up to %lld s "
                    "for it to let go",
                    folder.c_str(), static_cast<int>(holder),
                    static_cast<long long>(patience.ending.count() / 1000));
            told = true;
        }
        const std::chrono::milliseconds pause = std::min(step, limit - waited);
        if (patience.pause)
            patience.pause(pause);
        else
            std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

FolderClaim::Result FolderClaim::tryOnce(const std::string& folder)
{
    _holder = 0;
    _heldByName = false;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder its user may write but not read cannot be opened to be locked: it is reached by a
    // descriptor that only names it, and claimed by its socket.
    const bool unreadable = fd < 0 && errno == EACCES;
    if (unreadable)
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
    {
        _error = errno;
        if (fd >= 0)
            ::close(fd);
        return Result::Failed;
    }
    if (st.st_dev != _nameDevice || st.st_ino != _nameInode)
    {
        // Another folder at the path: who listens on the old one's name does not hold it.
        _nameDevice = st.st_dev;
        _nameInode = st.st_ino;
        _listener = 0;
    }
    // Each claim takes its own mark first and then looks for the other kind's, so that a claim
    // by lock and one by socket made at the same time cannot both miss each other.
    if (!unreadable)
    {
        const int err = lockAtOnce(fd);
        if (err == EWOULDBLOCK)
        {
            flockListed(lockTableDeviceOf(fd, st.st_dev), st.st_ino, &_holder);
            ::close(fd);
            return Result::HeldElsewhere;
        }
        if (err != 0)
        {
            ::close(fd);
            _error = err;
            return Result::Failed;
        }
    }
    // A readable folder's claim does not keep the name (a listening socket in every game made
    // LeakSanitizer's exit scan crash), but binds it for a moment to see whether it is held.
    int socketFd = bindFolderSocket(st);
    const int bindError = socketFd < 0 ? errno : 0;
    if (!unreadable && socketFd >= 0)
    {
        ::close(socketFd);
        socketFd = -1;
    }
    if (bindError == EADDRINUSE)
    {
        if (unreadable)
        {
            ::close(fd);
            _heldByName = true;
            return Result::HeldElsewhere;
        }
        // Any local user may bind a name: only a listener that could write the folder itself is
        // a claim on it, and one that cannot be judged is not heeded.
        const pid_t holder = listener();
        std::string status;
        if (holder > 0 &&
            readRegularFile("/proc/" + std::to_string(holder) + "/status", status) == 0 &&
            procStatusMayWrite(status, st.st_mode, st.st_uid, st.st_gid))
        {
            ::close(fd);
            _holder = holder;
            return Result::HeldElsewhere;
        }
    }
    else if (unreadable && bindError != 0)
    {
        // The socket was all the claim could rest on.
        ::close(fd);
        _error = bindError;
        return Result::Failed;
    }
    else if (unreadable)
    {
        // A reader of the folder may hold it by lock.
        pid_t locker = 0;
        if (flockListed(lockTableDeviceOf(fd, st.st_dev), st.st_ino, &locker))
        {
            ::close(socketFd);
            ::close(fd);
            _holder = locker;
            return Result::HeldElsewhere;
        }
    }
    bool oldHeld = false;
    const int oldFd = lockOldFile(fd, kLockFileName, &oldHeld, &_holder);
    if (oldHeld)
    {
        // An earlier version plays on the folder.
        if (socketFd >= 0)
            ::close(socketFd);
        ::close(fd);
        return Result::HeldElsewhere;
    }
    _fd = fd;
    _socketFd = socketFd;
    _oldFd = oldFd;
    holdFolder(folder, _fd);
    return Result::Claimed;
}

pid_t FolderClaim::heldBy()
{
    return _heldByName ? listener() : _holder;
}

pid_t FolderClaim::listener()
{
    // Asking leaves a connection in the listener's queue, which it never accepts: one claim asks
    // once, and again only once the process found is gone.
    if (_listener <= 0 || (::kill(_listener, 0) != 0 && errno == ESRCH))
        _listener = socketHolder(_nameDevice, _nameInode);
    return _listener;
}

void FolderClaim::release()
{
    if (_fd >= 0)
        releaseHeldFolder(_fd);
    // Closing the only descriptor of an open file ends its lock, and of a socket its name.
    for (int* fd : {&_oldFd, &_socketFd, &_fd})
    {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void FolderClaim::keepUntilExit()
{
    _fd = -1;
    _socketFd = -1;
    _oldFd = -1;
}

} // namespace e2d
