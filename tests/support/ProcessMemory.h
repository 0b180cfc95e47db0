#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2d_test {

/** The VmFlags of every mapping of this process over [from, to) (/proc/self/smaps), in address
 *  order; each flag has a space before and after it. Empty where nothing is mapped. */
std::vector<std::string> flagsOver(const void* from, const void* to);

/** The VmFlags of the mapping that holds `address`; empty if none. */
std::string flagsOfMappingAt(const void* address);

/** Whether VmFlags as given above hold the flag `word` (e.g. "hg": advised to use huge pages). */
bool hasFlag(const std::string& flags, const char* word);

/** Whether this build allocates with glibc's own malloc: not so in the sanitizer builds. Only there
 *  the engine arranges the heap on huge pages and makes large picture blocks mappings of their own;
 *  elsewhere they are plain blocks, which the sanitizers check. */
bool glibcAllocator();

/**
 * Has glibc raise its own mmap and trim thresholds as far as they go, as any program does that
 * once frees a large block: a block of some 30 MiB, which it maps alone, is allocated and freed.
 * Blocks up to that size then come from its heaps and what is freed stays there, as in a game
 * that has loaded its first pictures. Nothing where the allocator is not glibc's.
 */
void letGlibcKeepLargeBlocks();

} // namespace e2d_test
