#include "foundation/io/FolderClaim.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2d {

const char* const FolderClaim::kLockFileName = ".lock";

FolderClaim::~FolderClaim()
{
    release();
}

FolderClaim::Result FolderClaim::claim(const std::string& folder)
{
    release();
    _error = 0;
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += kLockFileName;

    // Read-only is enough for a lock and opens a file whose mode forbids writing. Not following
    // a link keeps a planted one from pointing the lock (or the file's creation) elsewhere;
    // non-blocking keeps a FIFO in its place from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          0600);
    if (fd < 0)
    {
        _error = errno;
        return Result::Failed;
    }
    // Only a regular file is ours to lock: a FIFO or device of that name is left alone.
    struct stat st;
    const int kind = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    if (kind != 0)
    {
        _error = kind;
        ::close(fd);
        return Result::Failed;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (locked != 0)
    {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        _error = err;
        return Result::Failed;
    }
    _fd = fd;
    return Result::Claimed;
}

void FolderClaim::release()
{
    if (_fd < 0)
        return;
    // Closing the only descriptor of the open file ends its lock.
    ::close(_fd);
    _fd = -1;
}

void FolderClaim::keepUntilExit()
{
    _fd = -1;
}

} // namespace e2d
