#include "foundation/io/FolderClaim.h"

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
 * The lock file of earlier versions, opened and locked as they did: its descriptor, or -1 when
 * it plays no part (with `*held` set when another process holds its lock).
 */
int lockOldFile(const std::string& path, bool* held)
{
    *held = false;
    // Read-only is enough for a lock. Not following a link keeps a planted one from pointing
    // the file's creation elsewhere; non-blocking keeps a FIFO in its place from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    const int err = lockAtOnce(fd);
    if (err != 0)
    {
        ::close(fd);
        *held = err == EWOULDBLOCK;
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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        _error = errno;
        return Result::Failed;
    }
    const int err = lockAtOnce(fd);
    if (err != 0)
    {
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        _error = err;
        return Result::Failed;
    }
    std::string oldPath = folder;
    if (oldPath.empty() || oldPath.back() != '/')
        oldPath += '/';
    oldPath += kLockFileName;
    bool oldHeld = false;
    const int oldFd = lockOldFile(oldPath, &oldHeld);
    if (oldHeld)
    {
        // An earlier version plays on the folder.
        ::close(fd);
        return Result::HeldElsewhere;
    }
    _fd = fd;
    _oldFd = oldFd;
    return Result::Claimed;
}

void FolderClaim::release()
{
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
