#pragma once

#include <cstdint>
#include <vector>

namespace content {

/** Baseline JPEG files through libjpeg: the pack's share picture and the tests' fixtures. */
class JpegWriter
{
public:
    /** The JPEG bytes of width × height grey (1 channel) or RGB (3 channels) pixels, top row
     *  first; empty when the arguments do not fit together. libjpeg writes no time stamp, so the
     *  same pixels always give the same bytes. */
    static std::vector<std::uint8_t> encode(int width, int height, int channels,
                                            const std::uint8_t* pixels, std::size_t size,
                                            int quality = 95);
};

} // namespace content
