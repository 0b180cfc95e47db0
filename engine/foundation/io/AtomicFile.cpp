#include "foundation/io/AtomicFile.h"

#include "foundation/base/Log.h"
#include "foundation/io/HeldFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2d {

namespace {

std::atomic<AtomicWriteStep> s_failingStep{AtomicWriteStep::None};
/** The part of a temporary file's name after the target's name; mkostemp fills the X's. */
const char* const kTemporarySuffix = ".tmp-";
constexpr size_t kTemporaryUniqueLength = 6;
std::atomic<AtomicWriteObserver> s_observer{nullptr};
/** The limit of reads a test set; 0 for `kReadLimit`. */
std::atomic<size_t> s_readLimit{0};
/** The errno a test wants every setting aside to fail with; 0 for none. */
std::atomic<int> s_setAsideFailure{0};

/** Tells the observer that the step comes next; true (errno EIO) when the step is to fail. */
bool failsAt(AtomicWriteStep step, const std::string& path)
{
    if (AtomicWriteObserver observer = s_observer.load(std::memory_order_relaxed))
        observer(step, path);
    if (s_failingStep.load(std::memory_order_relaxed) != step)
        return false;
    errno = EIO;
    return true;
}

/** The runs of failing writes of the files whose writers do not outlive one write. */
std::mutex s_failingPathsMutex;
std::map<std::string, WriteFailureState>& failingPaths()
{
    static std::map<std::string, WriteFailureState> paths;
    return paths;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

/** The folders whose sync after a write is failing, so that a run of failures is said once. */
std::mutex s_unsyncedMutex;
std::set<std::string>& unsyncedFolders()
{
    static std::set<std::string> folders;
    return folders;
}

/** Syncs the folder of the rename that put `path` in place. A folder the user may write but not
 *  read cannot be opened for that, which is no fault; any other failure is, for the rename may
 *  not last: said when the folder's syncs start failing and when they work again. */
void syncFolder(const HeldPath& target, const std::string& path)
{
    int err = 0;
    if (failsAt(AtomicWriteStep::SyncDir, path))
    {
        err = EIO;
    }
    else
    {
        const int fd =
            ::openat(target.dir(), target.folderName().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            return;
        if (fd < 0)
            err = errno;
        else if (::fsync(fd) != 0)
            err = errno;
        if (fd >= 0)
            ::close(fd);
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::lock_guard<std::mutex> lock(s_unsyncedMutex);
    if (err != 0 && unsyncedFolders().insert(folder).second)
        log("AtomicFile: the folder %s could not be synced after %s was written (%s); the new file is "
            "in place, but a crash of the system may undo it",
            folder.c_str(), path.c_str(), std::strerror(err));
    else if (err == 0 && unsyncedFolders().erase(folder) != 0)
        log("AtomicFile: the folder %s is synced again", folder.c_str());
}

/** Makes one change at the path, reached through its held folder: `change(at)` when a change
 *  may be made there, else `refused`, with errno telling why (`kFolderMoved`, or the errno of a
 *  held folder that could not be reached). */
template <typename Result, typename Change>
Result changeAt(const std::string& path, Result refused, Change change)
{
    const HeldPath at(path);
    if (const int err = at.changeable())
    {
        errno = err;
        return refused;
    }
    return change(at);
}

/** A new temporary file for the write of `name` (below `dir`), next to it, named as
 *  `isAtomicTemporaryName` says: its descriptor, or -1 with errno. */
int createTemporary(int dir, const std::string& name, std::string& tempName)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> s_count{0};
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The name is cut so that the suffix still fits within a file-name limit of 255.
    const std::string prefix = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                               "." + base.substr(0, 200) + kTemporarySuffix;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Unpredictable names, so that nothing planted can be waiting under one (O_EXCL refuses it
        // anyway); the count keeps two tries apart when the system has no random bytes to give.
        std::uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
            bits = static_cast<std::uint64_t>(::getpid()) << 40 ^
                   static_cast<std::uint64_t>(std::time(nullptr));
        bits ^= s_count.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
        std::string unique(kTemporaryUniqueLength, 'A');
        for (char& c : unique)
        {
            c = kLetters[bits % (sizeof(kLetters) - 1)];
            bits /= sizeof(kLetters) - 1;
        }
        tempName = prefix + unique;
        const int fd = ::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void setAtomicWriteFailureForTesting(AtomicWriteStep step)
{
    s_failingStep.store(step, std::memory_order_relaxed);
}

void setAtomicWriteObserverForTesting(AtomicWriteObserver observer)
{
    s_observer.store(observer, std::memory_order_relaxed);
}

bool writeFileAtomically(const std::string& path, const std::string& contents)
{
    return writeFileAtomically(path, contents.data(), contents.size());
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size)
{
    if (path.empty() || path.back() == '/' || (data == nullptr && size > 0))
    {
        errno = EINVAL;
        return false;
    }
    if (failsAt(AtomicWriteStep::Create, path))
        return false;
    // A file its readers would refuse is not written: the old one, still readable, stays.
    if (size > readLimit())
    {
        errno = EFBIG;
        return false;
    }
    // The temporary file sits in the target's folder (rename is only atomic within one file
    // system), reached as the target is: through the held folder when it lies in one.
    return changeAt(path, false, [&](const HeldPath& target) {
        std::string tempName;
        const int fd = createTemporary(target.dir(), target.name(), tempName);
        if (fd < 0)
            return false;

        // The caller hears the errno of the step that failed, not that of the clean-up.
        auto abandon = [&](bool closeFirst) {
            const int err = errno;
            if (closeFirst)
                ::close(fd);
            ::unlinkat(target.dir(), tempName.c_str(), 0);
            errno = err;
            return false;
        };

        struct stat old;
        mode_t mode = 0644;
        if (::fstatat(target.dir(), target.name().c_str(), &old, 0) == 0 && S_ISREG(old.st_mode))
            mode = old.st_mode & 07777;
        if (::fchmod(fd, mode) != 0)
            return abandon(true);

        const auto* bytes = static_cast<const unsigned char*>(data);
        if (failsAt(AtomicWriteStep::Write, path))
        {
            // Leave a partial temporary file behind, as a real short write would.
            writeAll(fd, bytes, size / 2);
            errno = EIO;
            return abandon(true);
        }
        if (!writeAll(fd, bytes, size))
            return abandon(true);

        if (failsAt(AtomicWriteStep::Sync, path) || ::fsync(fd) != 0)
            return abandon(true);
        if (::close(fd) != 0)
            return abandon(false);

        // The folder may have moved while the bytes were written: the file then stays out of it.
        if (const int moved = target.changeable())
        {
            errno = moved;
            return abandon(false);
        }
        if (failsAt(AtomicWriteStep::Rename, path) ||
            ::renameat(target.dir(), tempName.c_str(), target.dir(), target.name().c_str()) != 0)
            return abandon(false);

        // The new file is in place, whole: that is the write, whatever the folder's sync says.
        syncFolder(target, path);
        return true;
    });
}

bool isAtomicTemporaryName(const std::string& name)
{
    const size_t suffix = std::strlen(kTemporarySuffix);
    // "." + at least one character of the target's name + suffix + the unique part.
    if (name.size() < 2 + suffix + kTemporaryUniqueLength || name[0] != '.')
        return false;
    const size_t unique = name.size() - kTemporaryUniqueLength;
    if (name.compare(unique - suffix, suffix, kTemporarySuffix) != 0)
        return false;
    for (size_t i = unique; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeLeftoverTemporaries(const std::string& folder)
{
    return changeAt(folder, 0, [](const HeldPath& at) {
        const int listed = ::openat(at.dir(), at.name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed < 0)
            return 0;
        DIR* dir = ::fdopendir(listed);
        if (!dir)
        {
            ::close(listed);
            return 0;
        }
        const int dirFd = ::dirfd(dir);
        int removed = 0;
        while (const dirent* entry = ::readdir(dir))
        {
            if (!isAtomicTemporaryName(entry->d_name))
                continue;
            // Only regular files: a folder or a link of that name is not ours.
            struct stat st;
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (::unlinkat(dirFd, entry->d_name, 0) == 0)
                ++removed;
        }
        ::closedir(dir);
        return removed;
    });
}

bool writeFailedFor(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_failingPathsMutex);
    return failingPaths()[path].failed();
}

bool writeSucceededFor(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_failingPathsMutex);
    // Only files in a run of failures are remembered.
    const auto it = failingPaths().find(path);
    if (it == failingPaths().end())
        return false;
    failingPaths().erase(it);
    return true;
}

bool WriteFailureState::failed()
{
    const bool first = !_failing;
    _failing = true;
    return first;
}

bool WriteFailureState::succeeded()
{
    const bool ended = _failing;
    _failing = false;
    return ended;
}

size_t readLimit()
{
    const size_t limit = s_readLimit.load(std::memory_order_relaxed);
    return limit != 0 ? limit : kReadLimit;
}

void setReadLimitForTesting(size_t bytes)
{
    s_readLimit.store(bytes, std::memory_order_relaxed);
}

namespace {

/** A growing block from malloc() with room for one zero byte past its bytes. */
struct MallocBlock
{
    unsigned char* bytes = nullptr;
    size_t room = 0;

    ~MallocBlock() { std::free(bytes); }
    bool reserve(size_t n)
    {
        if (n <= room && bytes)
            return true;
        auto* grown = static_cast<unsigned char*>(std::realloc(bytes, n + 1));
        if (!grown)
            return false;
        bytes = grown;
        room = n;
        return true;
    }
    char* at(size_t offset) { return reinterpret_cast<char*>(bytes) + offset; }
};

/** A std::string as the same kind of buffer. */
struct StringBlock
{
    std::string& text;

    bool reserve(size_t n)
    {
        if (n > text.size())
            text.resize(n);
        return true;
    }
    char* at(size_t offset) { return &text[0] + offset; }
};

/** The one bounded read behind both forms of `readRegularFile`: the bytes land straight in the
 *  buffer, which grows from the size fstat tells to at most one byte past the limit. */
template <typename Buffer>
int readBounded(const std::string& path, Buffer& buffer, size_t& length)
{
    length = 0;
    // A held folder's file is read from the folder that was claimed, wherever it went.
    const HeldPath at(path);
    if (const int unreached = at.reachable())
        return unreached;
    const int fd = ::openat(at.dir(), at.name().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        const int err = errno;
        ::close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    const size_t limit = readLimit();
    // Refused by its size alone: not a byte of it is read.
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > limit)
    {
        ::close(fd);
        return EFBIG;
    }
    // The size is a hint only (some files tell none, and a file can grow while it is read):
    // room for one byte more shows the end, and the read itself stops one byte past the limit.
    size_t room = std::min(static_cast<size_t>(st.st_size > 0 ? st.st_size : 65535), limit) + 1;
    if (!buffer.reserve(room))
    {
        ::close(fd);
        return ENOMEM;
    }
    size_t done = 0;
    for (;;)
    {
        if (done == room)
        {
            room = room > limit / 2 ? limit + 1 : room * 2;
            if (!buffer.reserve(room))
            {
                ::close(fd);
                return ENOMEM;
            }
        }
        const ssize_t n = ::read(fd, buffer.at(done), room - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        if (done > limit)
        {
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    length = done;
    return 0;
}

} // namespace

int readRegularFile(const std::string& path, std::string& out)
{
    out.clear();
    StringBlock block{out};
    size_t length = 0;
    const int err = readBounded(path, block, length);
    if (err != 0)
    {
        out.clear();
        out.shrink_to_fit();
        return err;
    }
    out.resize(length);
    return 0;
}

int readRegularFile(const std::string& path, unsigned char** bytes, size_t* size)
{
    *bytes = nullptr;
    *size = 0;
    MallocBlock block;
    size_t length = 0;
    const int err = readBounded(path, block, length);
    if (err != 0)
        return err;
    block.bytes[length] = 0;
    *bytes = block.bytes;
    *size = length;
    block.bytes = nullptr;
    return 0;
}

std::string unreadableReason(int err)
{
    if (err == EFBIG)
        return "is larger than the read limit (" + std::to_string(readLimit()) + " bytes)";
    return "is unreadable";
}

std::string unwritableReason(int err)
{
    if (err == EFBIG)
        return "it would be larger than the read limit (" + std::to_string(readLimit()) + " bytes)";
    if (err == kFolderMoved)
        return "its folder is no longer where this game claimed it (moved or removed)";
    return err != 0 ? std::strerror(err) : "it could not be written";
}

bool setAsideUnreadable(const std::string& path, int readErr, std::string& note)
{
    const std::string reason = unreadableReason(readErr);
    std::string aside;
    int err = 0;
    if (!setFileAside(path, aside, err))
    {
        note = path + " " + reason + " and could not be set aside (" + std::strerror(err) + ")";
        return false;
    }
    note = path + " " + reason + "; set aside as " + aside;
    return true;
}

int readOrSetAside(const std::string& path, std::string& out, std::string& note)
{
    const int err = readRegularFile(path, out);
    if (err != EFBIG)
        return err;
    return setAsideUnreadable(path, err, note) ? ENOENT : err;
}

void setSetAsideFailureForTesting(int err)
{
    s_setAsideFailure.store(err, std::memory_order_relaxed);
}

bool setFileAside(const std::string& path, std::string& aside, int& err)
{
    if (const int failure = s_setAsideFailure.load(std::memory_order_relaxed))
    {
        err = failure;
        return false;
    }
    err = 0;
    const bool done = changeAt(path, false, [&](const HeldPath& at) {
        const std::time_t now = std::time(nullptr);
        struct tm tm;
        char stamp[32] = "0";
        if (::gmtime_r(&now, &tm))
            std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", &tm);
        const std::string suffix = std::string(".unreadable-") + stamp;
        const int dir = at.dir();
        const char* from = at.name().c_str();
        for (int n = 0; n < 1000; ++n)
        {
            const std::string candidateSuffix = n == 0 ? suffix : suffix + "-" + std::to_string(n);
            const std::string candidate = at.name() + candidateSuffix;
            if (::renameat2(dir, from, dir, candidate.c_str(), RENAME_NOREPLACE) == 0)
            {
                aside = path + candidateSuffix;
                return true;
            }
            if (errno == EEXIST)
                continue;
            if (errno != EINVAL && errno != ENOSYS)
            {
                err = errno;
                return false;
            }
            // A file system without no-replace renames: look first, then rename.
            struct stat st;
            if (::fstatat(dir, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (::renameat(dir, from, dir, candidate.c_str()) == 0)
            {
                aside = path + candidateSuffix;
                return true;
            }
            err = errno;
            return false;
        }
        err = EEXIST;
        return false;
    });
    // Refused before the rename: the errno of the refusal.
    if (!done && err == 0)
        err = errno;
    return done;
}

bool removeFile(const std::string& path)
{
    return changeAt(path, false, [](const HeldPath& at) {
        return ::unlinkat(at.dir(), at.name().c_str(), 0) == 0 || errno == ENOENT;
    });
}

int openToAppend(const std::string& path)
{
    return changeAt(path, -1, [](const HeldPath& at) {
        return ::openat(at.dir(), at.name().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    });
}

bool makeFolder(const std::string& path)
{
    return changeAt(path, false, [](const HeldPath& at) {
        if (::mkdirat(at.dir(), at.name().c_str(), 0700) == 0)
            return true;
        struct stat st;
        if (errno == EEXIST && ::fstatat(at.dir(), at.name().c_str(), &st, 0) == 0 &&
            S_ISDIR(st.st_mode))
            return true;
        if (errno == 0 || errno == EEXIST)
            errno = ENOTDIR;
        return false;
    });
}

} // namespace e2d
