// Inflates arbitrary bytes as a zlib or gzip stream, once from the default start size and once
// from a single byte; both must agree.
#include "foundation/io/ZipUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<ssize_t>(size);
    unsigned char* byDefault = nullptr;
    const ssize_t defaultLength = e2d::ZipUtils::inflateMemory(data, length, &byDefault);
    unsigned char* fromOne = nullptr;
    const ssize_t oneLength = e2d::ZipUtils::inflateMemoryWithHint(data, length, &fromOne, 0);

    if ((defaultLength == 0) != (byDefault == nullptr) || (oneLength == 0) != (fromOne == nullptr))
        std::abort();
    if (defaultLength != oneLength ||
        (defaultLength > 0 && std::memcmp(byDefault, fromOne, static_cast<size_t>(defaultLength)) != 0))
        std::abort();
    std::free(byDefault);
    std::free(fromOne);
    return 0;
}
