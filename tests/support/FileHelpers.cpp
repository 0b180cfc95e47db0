/*
 * Gives tests whole-file input and output plus measurements read from the kernel. Descriptor lists
 * come from /proc/self/fd links, peak memory from getrusage and read counts from
 * /proc/thread-self/io, so the Linux /proc layout is assumed. Setup failures are reported as
 * GoogleTest failures instead of being returned.
 */
#include "support/FileHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

#include "foundation/io/AtomicFile.h"

namespace e2d_test {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // An error creating the folders lands in ec and is not reported; a missing folder then
    // surfaces as the write failing below.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good())
        ADD_FAILURE() << "could not write " << path;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened leaves the stream failed, so the iterators yield nothing and
    // the result is "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int> descriptorsOf(const std::string& path)
{
    std::vector<int> fds;
    char target[4096];
    // Only descriptors 0 to 1023 are checked, and the link text must equal path exactly, so a
    // relative or non-canonical path matches nothing.
    for (int fd = 0; fd < 1024; ++fd)
    {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink does not terminate its text, so the comparison string is built from the
        // returned length n.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path)
            fds.push_back(fd);
    }
    return fds;
}

ScopedReadLimit::ScopedReadLimit(std::size_t bytes)
{
    e2d::setReadLimitForTesting(bytes);
}

ScopedReadLimit::~ScopedReadLimit()
{
    // The destructor always sets 0, whatever limit was in force before the object was made.
    e2d::setReadLimitForTesting(0);
}

void writeSparseFile(const std::string& path, long long bytes)
{
    writeFile(path, "");
    // The file is created empty first, and truncate then extends it to the requested size.
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0)
        ADD_FAILURE() << "could not make " << path << " " << bytes << " bytes long";
}

long long peakResidentBytes()
{
    struct rusage usage;
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

long long bytesReadByThisThread()
{
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    // Terminating at the bytes actually read keeps strstr inside them, and strtoll skips the
    // blanks after "rchar:".
    text[n] = '\0';
    const char* rchar = std::strstr(text, "rchar:");
    return rchar ? std::strtoll(rchar + 6, nullptr, 10) : -1;
}

} // namespace e2d_test
