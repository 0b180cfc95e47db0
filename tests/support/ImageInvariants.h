#pragma once

namespace e2d {
class Image;
}

namespace e2d_test {

/**
 * What every image that decoded must keep, whatever bytes it came from: pixel data present, both
 * sides within 1..16384, a render format that textures have a row for, uncompressed data of at
 * least width x height x bits / 8 bytes, at most 16 levels, each wholly inside the data. The
 * ends of every range are read, so AddressSanitizer sees a length that passes the allocation.
 * Returns null when all hold, else what broke. Shared by the tests and the fuzz target.
 */
const char* imageInvariantFailure(const e2d::Image& image);

} // namespace e2d_test
