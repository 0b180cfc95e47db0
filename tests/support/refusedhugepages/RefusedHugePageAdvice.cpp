// Linked into a test program with -Wl,--wrap=madvise: every madvise call made by the program's
// own code (the engine's included) then meets a kernel without transparent huge pages, which
// refuses advice on them with EINVAL. Other advice goes through.
#include <cerrno>
#include <cstddef>
#include <sys/mman.h>

extern "C" int __real_madvise(void* address, std::size_t length, int advice);

extern "C" int __wrap_madvise(void* address, std::size_t length, int advice)
{
    if (advice == MADV_HUGEPAGE || advice == MADV_NOHUGEPAGE)
    {
        errno = EINVAL;
        return -1;
    }
    return __real_madvise(address, length, advice);
}
