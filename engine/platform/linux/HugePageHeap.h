#pragma once

#include <cstddef>

namespace e2d {

/**
 * While it lives, the large blocks that the process's first thread allocates (`bytes` of them,
 * with as much again to spare) come from a stretch of glibc's main heap on huge pages.
 *
 * A software GL driver copies every texture into fresh memory of its own on the GL thread. On
 * 4 KiB pages a 16 MiB picture is some 4,000 page faults, and under a hypervisor each costs tens
 * of microseconds: most of the time a launch spends uploading its sheets. On 2 MiB pages it is
 * eight.
 *
 * The allocator is left as it was found. No setting is changed: the heap's free top is grown
 * with blocks allocated and freed as any program's are. Where glibc adjusts its mmap and trim
 * thresholds itself, a block mapped alone and freed raises them (to at most 32 MiB, twice that
 * for the trim), as it would after any large block, and more freed memory then stays for reuse;
 * where a user set them (environment or tunables), they hold and the scope does nothing if they
 * leave no room. What the heap grew by and nothing used stays a free top for later blocks, as
 * glibc keeps any free top below its trim threshold.
 *
 * Huge pages, by the kernel's mode (/sys/kernel/mm/transparent_hugepage/enabled):
 * - "always": the stretch gets them without advice and is not advised.
 * - "madvise": the stretch is advised while the scope lives, unless it is advised already (then
 *   it is left so) or some of it refuses huge pages (then the scope does nothing). When the scope
 *   ends the advice is taken back. The kernel has no way back to "no advice": the stretch is
 *   marked "no huge pages", which in this mode is what no advice means; blocks on it keep the
 *   huge pages they have.
 * - "never", or none: the scope does nothing.
 *
 * Best effort: nothing changes for less than one huge page or more than 28 MiB, on another
 * thread, with an allocator that is not glibc's (the sanitizer builds), or when the heap cannot
 * grow.
 */
class HugePageHeap
{
public:
    explicit HugePageHeap(std::size_t bytes);
    ~HugePageHeap();
    HugePageHeap(const HugePageHeap&) = delete;
    HugePageHeap& operator=(const HugePageHeap&) = delete;

    /** Whether a stretch of the heap on huge pages was made for this scope. */
    bool active() const { return _active; }
    /** The stretch (empty when not active). */
    const void* begin() const { return _begin; }
    const void* end() const { return _end; }

private:
    bool _active = false;
    bool _advised = false; // by this scope, taken back when it ends
    void* _begin = nullptr;
    void* _end = nullptr;
};

/**
 * A block of `bytes` for a large picture decoded on any thread, freed with `freeOnHugePages` and
 * the same `bytes`. From one huge page up it is a mapping of its own: it starts on a huge-page
 * boundary, spans whole huge pages and is advised to use them, so that filling it costs a fault
 * per 2 MiB rather than per 4 KiB (see HugePageHeap); freed, the memory and the advice go back to
 * the system at once rather than stay in an allocator's free lists. Smaller blocks, and every
 * block with an allocator that is not glibc's (the sanitizer builds, whose checks then cover the
 * pictures), are plain `malloc` ones. Null when there is no memory.
 */
void* allocateOnHugePages(std::size_t bytes);

/** Frees a block of `allocateOnHugePages(bytes)`; null is nothing to free. */
void freeOnHugePages(void* block, std::size_t bytes);

} // namespace e2d
