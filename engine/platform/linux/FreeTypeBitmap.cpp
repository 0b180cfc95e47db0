/*
 * Turns FreeType bitmaps into one coverage byte per pixel, top row first. topRow finds where the
 * top row starts for either sign of pitch. readRow unpacks one row according to its pixel mode.
 * read checks the mode once, then calls readRow for each row at the caller's pitch.
 */
#include "platform/linux/FreeTypeBitmap.h"

#include <cstring>

namespace e2d {

namespace {

/** The first byte of the top row: a bottom-up buffer starts with its last row. */
const unsigned char* topRow(const FT_Bitmap& bitmap)
{
    const unsigned char* top = bitmap.buffer;
    // Example: rows = 3 and pitch = -4 put the buffer at the bottom row, so top = buffer + 8, and
    // row r then starts at buffer + 8 - 4r.
    if (bitmap.pitch < 0 && bitmap.rows > 0)
        top -= static_cast<ptrdiff_t>(bitmap.pitch) * (static_cast<ptrdiff_t>(bitmap.rows) - 1);
    return top;
}

} // namespace

bool FreeTypeBitmap::isReadable(const FT_Bitmap& bitmap)
{
    switch (bitmap.pixel_mode)
    {
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_MONO:
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
        return true;
    default:
        return false;
    }
}

bool FreeTypeBitmap::isTightGray(const FT_Bitmap& bitmap)
{
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
           && (bitmap.num_grays == 256 || bitmap.num_grays == 0)
           && bitmap.pitch == static_cast<int>(bitmap.width);
}

void FreeTypeBitmap::readRow(const FT_Bitmap& bitmap, unsigned int row, unsigned char* dest)
{
    // Starting from the top row, adding row × pitch walks downward for either sign of pitch.
    const unsigned char* source = topRow(bitmap) + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    const unsigned int width = bitmap.width;
    switch (bitmap.pixel_mode)
    {
    case FT_PIXEL_MODE_GRAY:
    {
        const unsigned int levels = bitmap.num_grays;
        // With 256 levels the bytes are already 0..255; a count of 0 or 1 is copied as is.
        if (levels == 256 || levels < 2)
        {
            std::memcpy(dest, source, width);
        }
        else
        {
            for (unsigned int x = 0; x < width; ++x)
            {
                // Values above the top level are clamped; with 16 levels, 15 maps to 255 and 8
                // maps to 136.
                const unsigned int value = source[x] < levels ? source[x] : levels - 1;
                dest[x] = static_cast<unsigned char>(value * 255u / (levels - 1));
            }
        }
        break;
    }
    case FT_PIXEL_MODE_MONO:
        for (unsigned int x = 0; x < width; ++x)
            dest[x] = ((source[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        break;
    case FT_PIXEL_MODE_GRAY2:
        for (unsigned int x = 0; x < width; ++x)
            dest[x] = static_cast<unsigned char>(((source[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
        break;
    case FT_PIXEL_MODE_GRAY4:
        for (unsigned int x = 0; x < width; ++x)
            dest[x] = static_cast<unsigned char>(((source[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
        break;
    default:
        // An unreadable mode yields an empty row.
        std::memset(dest, 0, width);
        break;
    }
}

bool FreeTypeBitmap::read(const FT_Bitmap& bitmap, unsigned char* dest, size_t destPitch)
{
    if (!isReadable(bitmap))
        return false;
    for (unsigned int row = 0; row < bitmap.rows; ++row)
        readRow(bitmap, row, dest + row * destPitch);
    return true;
}

} // namespace e2d
