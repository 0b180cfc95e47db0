#include "foundation/io/FolderClaim.h"

#include "foundation/io/HeldFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

/**
 * The lock file `name` below the folder, opened and locked as earlier versions did: its
 * descriptor, or -1 when it plays no part (with `*held` set when another process holds its lock,
 * and errno telling why it could not be used otherwise).
 */
int lockOldFile(int folder, const char* name, bool* held)
{
    *held = false;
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
        ::close(fd);
        *held = err == EWOULDBLOCK;
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

FolderClaim::~FolderClaim()
{
    release();
}

FolderClaim::Result FolderClaim::claim(const std::string& folder)
{
    return claim(folder, Patience());
}

FolderClaim::Result FolderClaim::claim(const std::string& folder, const Patience& patience)
{
    release();
    _error = 0;
    // Waited time is counted in pauses, not read from a clock: a pause may well last longer than
    // asked, never shorter, so the wait is at least the whole patience.
    const std::chrono::milliseconds step = std::max(patience.step, std::chrono::milliseconds(1));
    std::chrono::milliseconds waited{0};
    for (;;)
    {
        const Result result = tryOnce(folder);
        if (result != Result::HeldElsewhere || waited >= patience.total)
            return result;
        const std::chrono::milliseconds pause = std::min(step, patience.total - waited);
        if (patience.pause)
            patience.pause(pause);
        else
            std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

FolderClaim::Result FolderClaim::tryOnce(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder its user may write but not read cannot be opened to be locked: it is reached by a
    // descriptor that only names it, and claimed by the lock file inside it alone.
    const bool unreadable = fd < 0 && errno == EACCES;
    if (unreadable)
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        _error = errno;
        return Result::Failed;
    }
    if (!unreadable)
    {
        const int err = lockAtOnce(fd);
        if (err != 0)
        {
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Result::HeldElsewhere;
            _error = err;
            return Result::Failed;
        }
    }
    bool oldHeld = false;
    const int oldFd = lockOldFile(fd, kLockFileName, &oldHeld);
    const int oldErr = errno;
    if (oldHeld)
    {
        // An earlier version plays on the folder, or another game on an unreadable one.
        ::close(fd);
        return Result::HeldElsewhere;
    }
    if (unreadable && oldFd < 0)
    {
        // The lock file was all the claim could rest on.
        ::close(fd);
        _error = oldErr;
        return Result::Failed;
    }
    _fd = fd;
    _oldFd = oldFd;
    holdFolder(folder, _fd);
    return Result::Claimed;
}

void FolderClaim::release()
{
    if (_fd >= 0)
        releaseHeldFolder(_fd);
    // Closing the only descriptor of an open file ends its lock.
    if (_oldFd >= 0)
        ::close(_oldFd);
    _oldFd = -1;
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
}

void FolderClaim::keepUntilExit()
{
    _fd = -1;
    _oldFd = -1;
}

} // namespace e2d
