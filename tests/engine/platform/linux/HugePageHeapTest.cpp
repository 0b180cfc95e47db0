#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/linux/HugePageHeap.h"
#include "support/ProcessMemory.h"
#include "support/ProgramRun.h"

using e2d::HugePageHeap;
using e2d::allocateOnHugePages;
using e2d::freeOnHugePages;
using e2d_test::flagsOfMappingAt;
using e2d_test::flagsOver;
using e2d_test::glibcAllocator;
using e2d_test::hasFlag;

namespace {

constexpr std::size_t kKiB = std::size_t(1) << 10;
constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kHugePage = 2 * kMiB;

// A test that runs again in a process of its own (for an environment that glibc reads at start)
// finds its part there in this variable.
constexpr const char* kRoleVariable = "E2D_TEST_HEAP_ROLE";

/** The kernel's mode for transparent huge pages ("always", "madvise", "never"); empty when it
 *  has none. */
std::string hugePageMode()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(file, text);
    const auto open = text.find('[');
    const auto close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::string();
    return text.substr(open + 1, close - open - 1);
}

/** Why a mapping cannot be advised to use huge pages here; empty when it can. */
std::string adviceRefused()
{
    const std::size_t length = 2 * kHugePage;
    void* probe = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return "no memory for a probe mapping";
    const int result = ::madvise(probe, length, MADV_HUGEPAGE);
    const int error = errno;
    ::munmap(probe, length);
    if (result == 0)
        return std::string();
    return std::string("madvise(MADV_HUGEPAGE) fails here (") + std::strerror(error) +
           "): the kernel offers no transparent huge pages";
}

/** Why the heap's scope cannot be on huge pages here; empty when it can. */
std::string hugePagesMissing()
{
    const std::string mode = hugePageMode();
    if (mode.empty())
        return "the kernel has no transparent huge pages";
    if (mode == "never")
        return "transparent huge pages are set to \"never\"";
    return adviceRefused();
}

/** Whether glibc was told to advise its heap for huge pages itself. */
bool heapAdvisedByGlibc()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb=") != nullptr &&
           std::strstr(tunables, "glibc.malloc.hugetlb=0") == nullptr;
}

std::string thisTestsName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

/** Runs this test again in a process of its own with the environment changed, in the given
 *  role; the line it printed that starts with `mark`, without it. */
std::string runRole(const char* role, std::map<std::string, const char*> env, const char* mark)
{
    env[kRoleVariable] = role;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const e2d_test::ProgramRun run =
        e2d_test::runProgram(self, {"--gtest_filter=" + thisTestsName()}, env);
    EXPECT_EQ(run.exitCode, 0) << role << ":\n" << run.out << run.err;
    for (const std::string& line : e2d_test::lines(run.out))
        if (line.rfind(mark, 0) == 0)
            return line.substr(std::strlen(mark));
    ADD_FAILURE() << role << " printed no line \"" << mark << "\":\n" << run.out << run.err;
    return std::string();
}

std::size_t freeTop()
{
    return mallinfo2().keepcost;
}

/** Takes the heap's free top in blocks of its own, so that the next block comes from the
 *  system. */
void takeTheFreeTop(std::vector<void*>& held)
{
    for (int i = 0; i < 16 && freeTop() >= 4 * kKiB; ++i)
        held.push_back(std::malloc(freeTop() - 64));
}

/** Allocates (and holds) a block of `bytes`; whether glibc mapped it alone. */
bool mappedAlone(std::size_t bytes, std::vector<void*>& held)
{
    const std::size_t before = mallinfo2().hblkhd;
    held.push_back(std::malloc(bytes));
    return mallinfo2().hblkhd > before;
}

/**
 * What glibc's settings make of the next blocks: the top pad (by how far the heap grows for a
 * small block), which sizes are mapped alone, and whether glibc still raises its threshold
 * itself when a block that was mapped alone is freed.
 */
std::string observeTheAllocator()
{
    std::vector<void*> held;
    held.reserve(128); // no block of its own in the middle of what is observed
    takeTheFreeTop(held);
    held.push_back(std::malloc(64 * kKiB)); // below any threshold used here: the heap grows
    const std::size_t padIn64KiB = freeTop() / (64 * kKiB);
    takeTheFreeTop(held);
    const bool mapped12 = mappedAlone(12 * kMiB, held);
    takeTheFreeTop(held);
    const bool mapped24 = mappedAlone(24 * kMiB, held);
    std::free(held.back());
    held.pop_back();
    takeTheFreeTop(held);
    const bool mapped20After24 = mappedAlone(20 * kMiB, held);
    for (void* block : held)
        std::free(block);
    std::ostringstream text;
    text << "top pad " << padIn64KiB << " x 64 KiB; mapped alone: 12 MiB " << mapped12
         << ", 24 MiB " << mapped24 << ", 20 MiB after a freed 24 MiB " << mapped20After24;
    return text.str();
}

TEST(HugePageHeapTest, ALargeBlockMadeInTheScopeLiesOnTheStretchAdvisedWhileItLives)
{
    if (!glibcAllocator())
        GTEST_SKIP() << "this build's allocator is not glibc's heap";
    const std::string missing = hugePagesMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    if (heapAdvisedByGlibc())
        GTEST_SKIP() << "glibc advises the heap itself (GLIBC_TUNABLES)";
    const bool advisedMode = hugePageMode() == "madvise";
    const std::size_t bytes = 12 * kMiB;
    void* block = nullptr;
    const void* begin = nullptr;
    const void* end = nullptr;
    {
        const HugePageHeap heap(bytes);
        ASSERT_TRUE(heap.active());
        begin = heap.begin();
        end = heap.end();
        const auto from = reinterpret_cast<std::uintptr_t>(begin);
        const auto to = reinterpret_cast<std::uintptr_t>(end);
        EXPECT_EQ(from % kHugePage, 0u);
        EXPECT_EQ(to % kHugePage, 0u);
        EXPECT_GE(to - from, bytes);
        if (advisedMode)
        {
            for (const std::string& flags : flagsOver(begin, end))
                EXPECT_TRUE(hasFlag(flags, "hg")) << "the stretch is advised for huge pages: " << flags;
        }
        else
        {
            for (const std::string& flags : flagsOver(begin, end))
                EXPECT_FALSE(hasFlag(flags, "hg") || hasFlag(flags, "nh"))
                    << "the kernel gives huge pages without advice: " << flags;
        }

        // As a driver's copy of a picture: all but its first huge page on the stretch.
        block = std::malloc(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, bytes);
        const auto first = reinterpret_cast<std::uintptr_t>(block);
        EXPECT_GE(first + kHugePage, from);
        EXPECT_LE(first + bytes, to);

        const HugePageHeap nested(bytes);
        EXPECT_FALSE(nested.active()) << "one stretch at a time";
    }
    // The advice is taken back: in "madvise" mode a stretch marked "no huge pages" is one without
    // advice; in "always" mode there was none.
    const std::vector<std::string> after = flagsOver(begin, end);
    ASSERT_FALSE(after.empty());
    for (const std::string& flags : after)
    {
        EXPECT_FALSE(hasFlag(flags, "hg")) << "advice left behind: " << flags;
        if (!advisedMode)
        {
            EXPECT_FALSE(hasFlag(flags, "nh")) << flags;
        }
    }
    std::free(block);

    // The stretch the last scope gave back is no refusal of huge pages: the next scope on it is
    // advised again.
    const HugePageHeap again(bytes);
    ASSERT_TRUE(again.active());
    ASSERT_LT(reinterpret_cast<std::uintptr_t>(again.begin()), reinterpret_cast<std::uintptr_t>(end))
        << "the next stretch starts on the last one";
    if (advisedMode)
    {
        EXPECT_TRUE(hasFlag(flagsOfMappingAt(again.begin()), "hg"));
    }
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

// The allocator as found after a scope, whether it was made or failed half-way (where advice is
// refused): each case's settings, from the environment glibc reads at start, compared with a
// process that never made the scope.
struct SettingsCase
{
    const char* name;
    std::map<std::string, const char*> env;
};

void PrintTo(const SettingsCase& settings, std::ostream* out)
{
    *out << settings.name;
}

class HugePageHeapSettingsTest : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(HugePageHeapSettingsTest, AreAsFoundAfterTheScope)
{
    if (!glibcAllocator())
        GTEST_SKIP() << "this build's allocator is not glibc's heap";
    const char* role = std::getenv(kRoleVariable);
    if (role != nullptr)
    {
        bool active = false;
        if (std::strcmp(role, "scope") == 0)
            active = HugePageHeap(4 * kMiB).active();
        const std::string observed = observeTheAllocator();
        std::printf("scope active: %d\nallocator: %s\n", active ? 1 : 0, observed.c_str());
        return;
    }
    const std::string expected = runRole("without", GetParam().env, "allocator: ");
    const std::string found = runRole("scope", GetParam().env, "allocator: ");
    EXPECT_EQ(found, expected);
    // Where glibc adjusts its thresholds itself, the scope is made where huge pages are offered;
    // elsewhere it fails (where a setting leaves no room, or advice is refused half-way).
    if (std::strcmp(GetParam().name, "glibc_adjusts_them") == 0 && hugePagesMissing().empty())
    {
        EXPECT_EQ(runRole("scope", GetParam().env, "scope active: "), "1");
    }
}

// Each case unsets what it does not set: the host's own settings must not decide it.
const std::map<std::string, const char*> kNoSettings = {
    {"MALLOC_TOP_PAD_", nullptr},
    {"MALLOC_MMAP_THRESHOLD_", nullptr},
    {"MALLOC_TRIM_THRESHOLD_", nullptr},
    {"MALLOC_MMAP_MAX_", nullptr},
    {"GLIBC_TUNABLES", nullptr},
};

std::map<std::string, const char*> settings(std::map<std::string, const char*> set)
{
    std::map<std::string, const char*> env = kNoSettings;
    for (const auto& entry : set)
        env[entry.first] = entry.second;
    return env;
}

INSTANTIATE_TEST_SUITE_P(
    HugePageHeap, HugePageHeapSettingsTest,
    ::testing::Values(
        SettingsCase{"glibc_adjusts_them", settings({})},
        SettingsCase{"top_pad", settings({{"MALLOC_TOP_PAD_", "8388608"}})},
        SettingsCase{"mmap_threshold", settings({{"MALLOC_MMAP_THRESHOLD_", "1048576"}})},
        SettingsCase{"tunables",
                     settings({{"GLIBC_TUNABLES",
                                "glibc.malloc.top_pad=8388608:glibc.malloc.mmap_threshold=1048576"}})}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(HugePageHeapTest, AdviceFoundOnTheHeapIsLeftAsFound)
{
    if (!glibcAllocator())
        GTEST_SKIP() << "this build's allocator is not glibc's heap";
    const std::string missing = hugePagesMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    if (hugePageMode() != "madvise")
        GTEST_SKIP() << "the kernel gives huge pages without advice here: the scope advises nothing";
    const char* role = std::getenv(kRoleVariable);
    if (role != nullptr && std::strcmp(role, "advised") == 0)
    {
        // glibc advises every stretch it grows the heap by.
        bool active = false;
        const void* begin = nullptr;
        const void* end = nullptr;
        {
            const HugePageHeap heap(12 * kMiB);
            active = heap.active();
            begin = heap.begin();
            end = heap.end();
        }
        bool allAdvised = true;
        for (const std::string& flags : flagsOver(begin, end))
            allAdvised = allAdvised && hasFlag(flags, "hg");
        std::printf("advice: active %d, all advised %d\n", active ? 1 : 0, allAdvised ? 1 : 0);
        return;
    }
    if (role != nullptr && std::strcmp(role, "refused") == 0)
    {
        // The free top (the pad keeps it above 6 MiB) refuses huge pages: a stretch on it stays
        // as it is.
        std::vector<void*> held;
        while (freeTop() < 7 * kMiB && held.size() < 16)
            held.push_back(std::malloc(64 * kKiB));
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const std::uintptr_t from = (end - freeTop() + 4 * kKiB - 1) & ~(4 * kKiB - 1);
        const int refused = ::madvise(reinterpret_cast<void*>(from), end - from, MADV_NOHUGEPAGE);
        bool active = false;
        {
            const HugePageHeap heap(2 * kMiB);
            active = heap.active();
        }
        int kept = 0;
        int mappings = 0;
        for (const std::string& flags :
             flagsOver(reinterpret_cast<void*>(from), reinterpret_cast<void*>(end)))
        {
            ++mappings;
            kept += hasFlag(flags, "nh") && !hasFlag(flags, "hg") ? 1 : 0;
        }
        std::printf("advice: refused %d, active %d, all still refuse %d\n", refused,
                    active ? 1 : 0, mappings > 0 && kept == mappings ? 1 : 0);
        for (void* block : held)
            std::free(block);
        return;
    }
    EXPECT_EQ(runRole("advised", settings({{"GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"}}), "advice: "),
              "active 1, all advised 1");
    EXPECT_EQ(runRole("refused", settings({{"MALLOC_TOP_PAD_", "8388608"}}), "advice: "),
              "refused 0, active 0, all still refuse 1");
}

// A decoding worker's picture, filled there and freed on another thread as an upload does: one
// exactly a huge page long, one that is not a whole number of them.
class HugePagePictureBlockTest : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(HugePagePictureBlockTest, SpansWholeAdvisedHugePagesOfItsOwnThatGoWhenFreed)
{
    const std::size_t bytes = GetParam();
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Where glibc keeps blocks of this size in its heaps, as after the launch's first pictures.
    e2d_test::letGlibcKeepLargeBlocks();
    unsigned char* block = nullptr;
    std::string flags;
    std::string lastFlags;
    std::thread worker([&] {
        block = static_cast<unsigned char*>(allocateOnHugePages(bytes));
        if (block == nullptr)
            return;
        std::memset(block, 0x5a, bytes);
        flags = flagsOfMappingAt(block);
        lastFlags = flagsOfMappingAt(block + whole - 1);
    });
    worker.join();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_EQ(block[bytes - 1], 0x5a);
    if (!glibcAllocator())
    {
        // A plain block, which the sanitizers check.
        freeOnHugePages(block, bytes);
        GTEST_SKIP() << "this build's allocator is not glibc's: picture blocks are plain ones";
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    // Its last huge page is its own, mapped and advised with the rest.
    EXPECT_FALSE(lastFlags.empty()) << "whole huge pages are mapped";
    EXPECT_EQ(lastFlags, flags);
    const std::string refused = adviceRefused();
    if (refused.empty())
    {
        EXPECT_TRUE(hasFlag(flags, "hg")) << "advised for huge pages: " << flags;
    }

    freeOnHugePages(block, bytes);
    // Nothing of it stays mapped (kept in a thread's allocator area, or a heap holding its
    // advice): its memory and its advice went back to the system.
    const std::vector<std::string> after = flagsOver(block, block + whole);
    EXPECT_TRUE(after.empty()) << "still mapped over the freed block: " << after.front();
    if (!refused.empty())
        GTEST_SKIP() << refused << "; the block's advice is not checked";
}

INSTANTIATE_TEST_SUITE_P(HugePageHeap, HugePagePictureBlockTest,
                         ::testing::Values(kHugePage, 5 * kMiB + 123),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param) + "_bytes";
                         });

TEST(HugePageHeapTest, APictureBlockBelowAHugePageIsAPlainOne)
{
    // A plain block is what malloc gives for the length: not rounded up to a whole huge page.
    for (const std::size_t bytes : {std::size_t(4 * kKiB), kMiB, kHugePage - 64 * kKiB})
    {
        void* block = allocateOnHugePages(bytes);
        ASSERT_NE(block, nullptr) << bytes;
        std::memset(block, 1, bytes);
        EXPECT_GE(malloc_usable_size(block), bytes);
        EXPECT_LT(malloc_usable_size(block), kHugePage) << bytes;
        freeOnHugePages(block, bytes);
    }
    freeOnHugePages(nullptr, 4 * kMiB); // nothing to free
    // No length wraps around when rounded up to whole huge pages. (The sanitizers' allocators
    // stop the program on such a request rather than fail it.)
    if (glibcAllocator())
    {
        EXPECT_EQ(allocateOnHugePages(SIZE_MAX - kMiB), nullptr);
    }
}

#if defined(E2D_TEST_HUGE_PAGES_REFUSED)
TEST(HugePageHeapTest, AScopeWhoseAdviceIsRefusedChangesNothing)
{
    ASSERT_FALSE(adviceRefused().empty()) << "this program meets a kernel that refuses advice";
    if (!glibcAllocator())
        GTEST_SKIP() << "this build's allocator is not glibc's heap";
    if (hugePageMode() != "madvise")
        GTEST_SKIP() << "the kernel's mode is \"" << hugePageMode()
                     << "\": the scope asks for no advice";
    // It fails half-way: the heap has grown for it when the advice is refused.
    const std::size_t bytes = 12 * kMiB;
    const HugePageHeap heap(bytes);
    EXPECT_FALSE(heap.active());
    EXPECT_EQ(heap.begin(), nullptr);
    EXPECT_GE(freeTop(), 2 * bytes) << "the heap grew before the advice was asked";
    // What else it left is what the settings test of this program compares.
}
#endif

} // namespace
