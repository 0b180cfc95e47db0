#pragma once

#include <cstddef>

namespace e2d {

enum class S3TCDecodeFlag
{
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

enum class ATITCDecodeFlag
{
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

/** Bytes per 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5. */
size_t s3tcBlockSize(S3TCDecodeFlag flag);
/** Bytes per 4 x 4 block: 8 for ATC_RGB, 16 for both alpha variants. */
size_t atitcBlockSize(ATITCDecodeFlag flag);

/**
 * Expands S3TC blocks into RGBA8888 pixels: `decodeData` receives width x height pixels of four
 * bytes, R, G, B, A in memory, rows `width` pixels apart. Blocks are taken row by row,
 * ((width + 3) / 4) per row and ((height + 3) / 4) rows, as the containers store them; pixels of
 * an edge block that fall outside the image are not written. At most `encodeLength` bytes of
 * `encodeData` are read: blocks that do not fit leave their pixels as the caller prepared them.
 * A side below 1 writes nothing.
 */
void s3tc_decode(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                 int width, int height, S3TCDecodeFlag flag);

/** The same walk, output and bounds as s3tc_decode, over ATC blocks. */
void atitc_decode(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                  int width, int height, ATITCDecodeFlag flag);

} // namespace e2d
