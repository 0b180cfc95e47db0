#pragma once

#include <cstddef>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace e2d {

/**
 * Reads the bitmaps FreeType renders as 8-bit coverage, top row first, whatever their layout:
 * GRAY of any pitch (padded rows, or bottom-up with a negative pitch), MONO (embedded 1-bit
 * strikes) as 0 or 255, and GRAY2 / GRAY4 scaled to 0..255. Other pixel modes (LCD, colour)
 * cannot be read.
 */
class FreeTypeBitmap
{
public:
    static bool isReadable(const FT_Bitmap& bitmap);

    /** The coverage of row `row` (0 = top) into dest[0 .. width). The bitmap must be readable
     *  and the row inside it. */
    static void readRow(const FT_Bitmap& bitmap, unsigned int row, unsigned char* dest);

    /** Every row, `destPitch` bytes apart in `dest`; false (nothing written) for a pixel mode
     *  that cannot be read. */
    static bool read(const FT_Bitmap& bitmap, unsigned char* dest, size_t destPitch);

    /** True when the buffer already is width × rows coverage bytes, top row first. */
    static bool isTightGray(const FT_Bitmap& bitmap);
};

} // namespace e2d
