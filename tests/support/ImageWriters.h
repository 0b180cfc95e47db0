#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ContainerWriters.h"

/**
 * Writers of small image files through the real libraries (libpng, libjpeg, libtiff, libwebp,
 * zlib), so that tests and fuzz seeds never need a binary fixture. Plain functions without
 * GoogleTest (the fuzz seed writer uses them too): a writer that fails returns no bytes.
 */
namespace e2d_test {

/**
 * A smooth picture of width x height pixels with `channels` bytes each (1 grey, 2 grey + alpha,
 * 3 RGB, 4 RGBA): red grows to the right, green downwards, blue along the diagonal, grey is the
 * diagonal. Alpha is 255 when `opaque`, else it runs 0 .. 255 across each row.
 */
Bytes gradientPixels(int width, int height, int channels, bool opaque = true);

/** What a PNG file holds, field by field as the format stores it. */
struct PngContent
{
    int width = 1;
    int height = 1;
    /** The format's colour type: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA. */
    int colorType = 6;
    int bitDepth = 8;
    bool interlaced = false;
    /** RGB triples of a palette image. */
    Bytes palette;
    /** The tRNS chunk's bytes, written when not empty. */
    Bytes transparency;
    /** `height` rows, each packed as stored: samples below 8 bits share bytes, 16-bit samples
     *  are big-endian. */
    Bytes rows;
};
Bytes writePng(const PngContent& content);
/** An 8-bit PNG of `gradientPixels`-style pixels: 1 to 4 channels give grey, grey + alpha, RGB,
 *  RGBA. */
Bytes writePng(int width, int height, int channels, const Bytes& pixels, bool interlaced = false);

/** A baseline JPEG of grey (1 channel) or RGB (3 channels) pixels. */
Bytes writeJpeg(int width, int height, int channels, const Bytes& pixels, int quality = 95);

/** An uncompressed TIFF of RGB (3) or RGBA (4, unassociated alpha) pixels, `rowsPerStrip` rows a
 *  strip. */
Bytes writeTiff(int width, int height, int channels, const Bytes& pixels, int rowsPerStrip = 2);

/** A TIFF of grey (1), RGB (3) or RGBA (4) pixels whose strips are the given bytes as they stand,
 *  already in `compression` (a libtiff COMPRESSION_ value): the way to write damaged strips. */
Bytes writeTiffStrips(int width, int height, int channels, uint16_t compression, int rowsPerStrip,
                      const std::vector<Bytes>& strips);

/** A lossless WebP of RGBA pixels. */
Bytes writeWebpLossless(int width, int height, const Bytes& rgba);

/** The bytes as one gzip stream. */
Bytes gzipWrap(const Bytes& bytes);
/** The bytes in an ECZ container: "ECZ!" (version 2) or, scrambled, "ECZp" (version 0). */
Bytes eczWrap(const Bytes& bytes, bool scrambled);

/** One small valid file of each kind the image libraries read (and of each wrapper), named after
 *  its kind: for prefix runs and fuzz seeds. */
std::vector<NamedFile> librarySamples();

} // namespace e2d_test
