#include "support/ProcessMemory.h"

// GCC names a sanitizer build by a macro, clang by a feature test; `__has_feature` is guarded
// because a compiler without it cannot even parse the call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define E2D_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define E2D_TEST_SANITIZER_HEAP 1
#endif
#endif

#if defined(E2D_TEST_SANITIZER_HEAP)
// The sanitizer runtimes' own count (declared here: GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace e2d_test {

std::size_t allocatedBytes()
{
#if defined(E2D_TEST_SANITIZER_HEAP)
    // Freed blocks the sanitizer holds back for its checks are not counted.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace e2d_test
