/*
 * Gives a test body a small private tmpfs by forking. The child enters a mount namespace of its
 * own, through a user namespace when unprivileged, and makes every mount private. It mounts the
 * tmpfs over the folder, runs the body and reports by exit status. The parent maps that status to
 * Passed, Failed or Unavailable. fillDisk and freeDiskPages run inside the body, first filling
 * that file system and then freeing an exact number of pages.
 */
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2d_test {

namespace {

constexpr std::size_t kPage = 4096;
// Any child that exits with 77, for whatever reason, is reported by the parent as Unavailable.
constexpr int kUnavailableStatus = 77;

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A partial write of the proc file counts as failure.
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole;
}

/** A mount namespace of this process's own: as root directly, otherwise inside a user namespace
 *  that maps this user and group to themselves. */
bool enterOwnMountNamespace()
{
    // Tried first without a user namespace; this succeeds only with the privilege to create mount
    // namespaces directly.
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // The uid map is written first. setgroups must be denied before an unprivileged process may
    // write the gid map. Each map line is "inside outside count", here the same id mapped to
    // itself for one id.
    return writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
           && writeProcFile("/proc/self/setgroups", "deny")
           && writeProcFile("/proc/self/gid_map",
                            std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

/** Writes `size` bytes to a new file, or as many as fit; answers how many. */
std::size_t writeUpTo(const std::string& path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
    if (fd < 0)
        return 0;
    const std::vector<char> chunk(kPage, 'f');
    std::size_t done = 0;
    while (done < size)
    {
        // Writes in page-sized chunks and stops at the first write that returns zero or fails,
        // such as once the file system is full. The bytes accepted so far are returned.
        const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), size - done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done;
}

} // namespace

SmallDiskRun runOnSmallDisk(const std::string& folder, std::size_t bytes,
                            const std::function<void()>& body)
{
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Making / recursively private stops the tmpfs mount below from propagating back to the
        // parent's namespace.
        if (!enterOwnMountNamespace()
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kUnavailableStatus);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            ::_exit(kUnavailableStatus);
        body();
        // The child flushes here because _exit does not flush stdio. The exit status then carries
        // the body's result: 1 if any GoogleTest failure was recorded in the child.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // A failed fork or wait counts as Failed, not Unavailable.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return SmallDiskRun::Failed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kUnavailableStatus)
        return SmallDiskRun::Unavailable;
    // A child killed by a signal is not WIFEXITED and is reported as Failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SmallDiskRun::Passed
                                                          : SmallDiskRun::Failed;
}

void fillDisk(const std::string& folder)
{
    // Asks for half of SIZE_MAX bytes, far beyond any tmpfs, so writing ends only when the file
    // system refuses more.
    const std::size_t written = writeUpTo(folder + "/filler", static_cast<std::size_t>(-1) / 2);
    EXPECT_EQ(written % kPage, 0u) << "a full tmpfs stops at a page's end";
}

void freeDiskPages(const std::string& folder, int pages)
{
    const std::string filler = folder + "/filler";
    struct stat info;
    ASSERT_EQ(::stat(filler.c_str(), &info), 0) << filler;
    // Truncating by whole pages gives back exactly that room. Two pages off a 40960-byte filler
    // leaves 32768 bytes.
    const off_t shorter = info.st_size - static_cast<off_t>(pages) * static_cast<off_t>(kPage);
    ASSERT_GE(shorter, 0);
    ASSERT_EQ(::truncate(filler.c_str(), shorter), 0) << std::strerror(errno);
}

} // namespace e2d_test
