#pragma once

#include <cstddef>

namespace e2d {

/** Length of a PKM header; the ETC1 blocks follow it. */
constexpr size_t ETC_PKM_HEADER_SIZE = 16;

/** Bytes of ETC1 blocks that cover width x height pixels: ((w + 3) / 4) x ((h + 3) / 4) x 8. */
unsigned long long etc1_data_size(unsigned width, unsigned height);

/**
 * Decodes ETC1 blocks (8 bytes each, ((width + 3) / 4) per row, ((height + 3) / 4) rows) into
 * pixels of `pixelSize` bytes: 3 writes R, G, B; 2 writes an RGB565 word, low byte first. Row y
 * starts at `decodeData + y x stride`; pixels outside width x height are not written.
 * Returns 0; -1 without writing anything when the pixel size is not 2 or 3 or when
 * `encodeLength` is shorter than etc1_data_size(width, height).
 */
int etc1_decode_image(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                      unsigned width, unsigned height, unsigned pixelSize, unsigned stride);

/** True when `length` covers a 16-byte PKM header whose magic is "PKM 10", whose format is 0 and
 *  whose encoded width and height are each at least the real one and less than 4 above it. */
bool etc1_pkm_is_valid(const unsigned char* header, size_t length);

/** Real width (bytes 12-13) / height (bytes 14-15), big-endian, of a header of 16 bytes. */
unsigned etc1_pkm_get_width(const unsigned char* header);
unsigned etc1_pkm_get_height(const unsigned char* header);

} // namespace e2d
