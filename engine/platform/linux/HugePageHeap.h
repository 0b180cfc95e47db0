#pragma once

#include <cstddef>

namespace e2d {

/**
 * While it lives, the large blocks that the process's first thread allocates (`bytes` of them,
 * with as much again to spare) come from a stretch of glibc's main heap advised to use huge
 * pages.
 *
 * A software GL driver copies every texture into fresh memory of its own on the GL thread. On
 * 4 KiB pages a 16 MiB picture is some 4,000 page faults, and under a hypervisor each costs tens
 * of microseconds: most of the time a launch spends uploading its sheets. On 2 MiB pages it is
 * eight.
 *
 * Best effort: nothing changes for less than one huge page, on another thread, with an allocator
 * that is not glibc's (the sanitizer builds), when the heap cannot grow, or when the kernel keeps
 * to small pages. When the scope ends, what it reserved and nothing used goes back with the next
 * trim of the heap.
 * Blocks up to 32 MiB come from the heap from then on, so that freed ones are reused rather than
 * mapped afresh.
 */
class HugePageHeap
{
public:
    explicit HugePageHeap(std::size_t bytes);
    ~HugePageHeap();
    HugePageHeap(const HugePageHeap&) = delete;
    HugePageHeap& operator=(const HugePageHeap&) = delete;

    /** Whether a stretch of the heap was advised for this scope. */
    bool active() const { return _active; }
    /** The advised stretch (empty when not active). */
    const void* begin() const { return _begin; }
    const void* end() const { return _end; }

private:
    bool _active = false;
    void* _begin = nullptr;
    void* _end = nullptr;
};

/**
 * A block of `bytes` for a large picture decoded on any thread, freed with `std::free`. From one
 * huge page up it starts on a huge-page boundary, spans whole huge pages and is advised to use
 * them, so that filling it costs a fault per 2 MiB rather than per 4 KiB (see HugePageHeap);
 * smaller blocks, and every block with an allocator that is not glibc's, are plain `malloc`
 * ones. Null when there is no memory.
 */
void* allocateOnHugePages(std::size_t bytes);

} // namespace e2d
