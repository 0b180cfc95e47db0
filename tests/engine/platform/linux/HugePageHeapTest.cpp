#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/HugePageHeap.h"

using e2d::HugePageHeap;
using e2d::allocateOnHugePages;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

/** The VmFlags of the mapping that holds `address`, from /proc/self/smaps; empty if none. */
std::string flagsOfMappingAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line))
    {
        unsigned long from = 0;
        unsigned long to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' &&
            line.find(':') > line.find(' '))
        {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8);
    }
    return std::string();
}

bool glibcHeap()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

TEST(HugePageHeapTest, ALargeBlockMadeInTheScopeLiesOnTheAdvisedStretch)
{
    if (!glibcHeap())
        GTEST_SKIP() << "this build's allocator is not glibc's heap";
    const std::size_t bytes = 12 * kMiB;
    void* block = nullptr;
    {
        const HugePageHeap heap(bytes);
        ASSERT_TRUE(heap.active());
        const auto begin = reinterpret_cast<std::uintptr_t>(heap.begin());
        const auto end = reinterpret_cast<std::uintptr_t>(heap.end());
        EXPECT_EQ(begin % (2 * kMiB), 0u);
        EXPECT_EQ(end % (2 * kMiB), 0u);
        EXPECT_GE(end - begin, bytes);
        EXPECT_NE(flagsOfMappingAt(heap.begin()).find(" hg"), std::string::npos)
            << "the stretch is advised for huge pages";

        // As a driver's copy of a picture: all but its first huge page on the stretch.
        block = std::malloc(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, bytes);
        const auto first = reinterpret_cast<std::uintptr_t>(block);
        EXPECT_GE(first + 2 * kMiB, begin);
        EXPECT_LE(first + bytes, end);

        const HugePageHeap nested(bytes);
        EXPECT_FALSE(nested.active()) << "one stretch at a time";
    }
    std::free(block);
}

TEST(HugePageHeapTest, NothingChangesForSmallBlocksOrOffTheFirstThread)
{
    const HugePageHeap small(kMiB);
    EXPECT_FALSE(small.active());
    EXPECT_EQ(small.begin(), nullptr);
    bool activeElsewhere = true;
    std::thread other([&activeElsewhere] { activeElsewhere = HugePageHeap(16 * kMiB).active(); });
    other.join();
    EXPECT_FALSE(activeElsewhere) << "other threads allocate from arenas of their own";
}

TEST(HugePageHeapTest, ALargePictureBlockSpansWholeAdvisedHugePagesOnAnyThread)
{
    // A decoding worker's picture, filled there and freed on another thread as an upload does.
    const std::size_t bytes = 5 * kMiB + 123;
    void* block = nullptr;
    std::string flags;
    std::thread worker([&] {
        block = allocateOnHugePages(bytes);
        if (block == nullptr)
            return;
        std::memset(block, 0x5a, bytes);
        flags = flagsOfMappingAt(block);
    });
    worker.join();
    ASSERT_NE(block, nullptr);
    const auto* bytesAt = static_cast<const unsigned char*>(block);
    EXPECT_EQ(bytesAt[0], 0x5a);
    EXPECT_EQ(bytesAt[bytes - 1], 0x5a);
    if (glibcHeap())
    {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u);
        EXPECT_NE(flags.find(" hg"), std::string::npos) << "advised for huge pages: " << flags;
        // Its last huge page is its own: the advice covers the rounded-up length.
        EXPECT_EQ(flagsOfMappingAt(bytesAt + 6 * kMiB - 1), flags);
    }
    std::free(block);
}

TEST(HugePageHeapTest, APictureBlockBelowAHugePageOrTooLargeIsAPlainOne)
{
    void* small = allocateOnHugePages(kMiB);
    ASSERT_NE(small, nullptr);
    std::memset(small, 1, kMiB);
    std::free(small);
    // No length wraps around when rounded up to whole huge pages. (The sanitizers' allocators
    // stop the program on such a request rather than fail it.)
    if (glibcHeap())
    {
        EXPECT_EQ(allocateOnHugePages(SIZE_MAX - kMiB), nullptr);
    }
}

} // namespace
