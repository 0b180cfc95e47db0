#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2d_test {

/** A decoded picture: RGBA rows top-down, colours not premultiplied. */
struct RgbaPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
    /** Reads a picture file through the engine's decoders; false when it cannot be read. */
    bool load(const std::string& path);
    /** The part with its top left at (x, y), in pixels; clipped to the picture. */
    RgbaPicture crop(int x, int y, int w, int h) const;
};

} // namespace e2d_test
