// Unpacks arbitrary bytes as an ECZ container. The container is unscrambled in place, so the
// target works on a copy. The header's length is allocated before it is checked against the
// payload, so lengths beyond 32 MiB are skipped to stay within the fuzzer's memory limit.
#include "foundation/io/ZipUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kMaxDeclaredLength = 32u << 20;

uint32_t declaredLength(const std::vector<unsigned char>& container)
{
    std::vector<unsigned char> header(container.begin(), container.begin() + 16);
    if (header[3] == 'p')
        e2d::ZipUtils::scrambleECZBuffer(header.data(), static_cast<ssize_t>(header.size()));
    return (uint32_t(header[12]) << 24) | (uint32_t(header[13]) << 16) | (uint32_t(header[14]) << 8) |
           uint32_t(header[15]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> copy(data, data + size);
    if (copy.size() >= 16 && declaredLength(copy) > kMaxDeclaredLength)
        return 0;

    e2d::ZipUtils::isECZBuffer(copy.data(), static_cast<ssize_t>(copy.size()));
    unsigned char* out = nullptr;
    const ssize_t length = e2d::ZipUtils::inflateECZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out);
    if (length < -1 || (length >= 0 && out == nullptr) || (length == -1 && out != nullptr))
        std::abort();
    std::free(out);
    return 0;
}
