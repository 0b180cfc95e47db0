#pragma once

#include <cstddef>

namespace e2d_test {

/** The bytes this process's allocator has handed out and not had back, on every thread: glibc's
 *  own count, or the sanitizer's where a sanitizer build has replaced malloc. */
std::size_t allocatedBytes();

} // namespace e2d_test
