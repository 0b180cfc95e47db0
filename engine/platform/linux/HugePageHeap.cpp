#include "platform/linux/HugePageHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace e2d {

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define E2D_GLIBC_HEAP 1

constexpr std::uintptr_t kHugePage = 2u << 20;
// glibc's ceiling for the mmap threshold on 64-bit: larger blocks are always mapped alone.
constexpr int kLargestHeapBlock = 32 << 20;
// glibc's own top pad, restored when the scope ends.
constexpr int kDefaultTopPad = 128 << 10;

bool s_inScope = false;

std::uintptr_t roundUp(std::uintptr_t value)
{
    return (value + kHugePage - 1) & ~(kHugePage - 1);
}

std::uintptr_t roundDown(std::uintptr_t value)
{
    return value & ~(kHugePage - 1);
}
#endif

} // namespace

HugePageHeap::HugePageHeap(std::size_t bytes)
{
#if defined(E2D_GLIBC_HEAP)
    // Only the first thread allocates from the main heap; other threads have arenas of their own.
    // Less than a huge page gains nothing.
    if (bytes < kHugePage || static_cast<pid_t>(::syscall(SYS_gettid)) != ::getpid() || s_inScope)
        return;
    const std::size_t pad = 2 * roundUp(bytes) + kHugePage;
    if (pad > static_cast<std::size_t>(INT32_MAX) ||
        mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 ||
        mallopt(M_TOP_PAD, static_cast<int>(pad)) == 0)
        return;
    // A block larger than any free one (the heap's free top included) makes the heap grow by
    // the pad at once; freed, it leaves at least the pad as the free top (a trim keeps the pad).
    if (mallinfo2().keepcost < pad)
    {
        void* volatile probe =
            std::malloc(std::min(pad, static_cast<std::size_t>(kLargestHeapBlock) - 4096));
        std::free(probe);
    }
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t freeTop = mallinfo2().keepcost;
    const std::uintptr_t from = roundUp(end - freeTop);
    const std::uintptr_t to = roundDown(end);
    if (to <= from || to - from < bytes ||
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
    {
        mallopt(M_TOP_PAD, kDefaultTopPad);
        return;
    }
    s_inScope = true;
    _active = true;
    _begin = reinterpret_cast<void*>(from);
    _end = reinterpret_cast<void*>(to);
#else
    (void)bytes;
#endif
}

HugePageHeap::~HugePageHeap()
{
#if defined(E2D_GLIBC_HEAP)
    if (!_active)
        return;
    mallopt(M_TOP_PAD, kDefaultTopPad);
    s_inScope = false;
#endif
}

void* allocateOnHugePages(std::size_t bytes)
{
#if defined(E2D_GLIBC_HEAP)
    if (bytes >= kHugePage && bytes <= SIZE_MAX - kHugePage)
    {
        // Whole huge pages: a block that shared its last one with other data would leave that
        // page to small ones.
        const std::size_t whole = roundUp(bytes);
        void* block = nullptr;
        if (::posix_memalign(&block, kHugePage, whole) != 0)
            return nullptr;
        ::madvise(block, whole, MADV_HUGEPAGE); // advice only: small pages if refused
        return block;
    }
#endif
    return std::malloc(bytes);
}

} // namespace e2d
