#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2d {

/** Writes RGBA8 pixels as PNG files: screenshots of the launcher. */
class PngWriter
{
public:
    /** The PNG bytes of (width × height) RGBA pixels given top row first; empty, with a reason in
     *  `error`, when the size does not match the pixels or libpng fails. The same pixels always
     *  give the same bytes (no time stamp, fixed compression). */
    static std::vector<std::uint8_t> encode(int width, int height, const std::uint8_t* rgba,
                                            std::size_t size, std::string* error);

    /** Encodes, then writes the file through a temporary file in the same folder renamed over
     *  `path`, so the path never holds a partial image. False, with a reason, on failure. */
    static bool write(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba, std::string* error);
};

} // namespace e2d
