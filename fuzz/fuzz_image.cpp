// Decodes arbitrary bytes as an image file. Whatever the bytes, the result is false or an image
// that keeps the invariants every decode promises; the input is never written to (a scrambled
// ECZ container is unscrambled on a copy). Crash inputs become seeds in fuzz/seeds/fuzz_image/.
#include "renderer/Image.h"
#include "support/ImageInvariants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> before(data, data + size);
    e2d::Image* image = new e2d::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size)))
    {
        if (const char* broken = e2d_test::imageInvariantFailure(*image))
        {
            std::fprintf(stderr, "image invariant broken: %s\n", broken);
            std::abort();
        }
    }
    image->release();
    if (size > 0 && std::memcmp(before.data(), data, size) != 0)
    {
        std::fprintf(stderr, "the input bytes were changed\n");
        std::abort();
    }
    return 0;
}
