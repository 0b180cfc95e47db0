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

} // namespace
