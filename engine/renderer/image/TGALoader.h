#pragma once

#include <cstddef>

namespace e2d {

enum
{
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

/** Length of the Truevision header. */
constexpr size_t TGA_HEADER_SIZE = 18;

/**
 * A TGA image as the loader hands it out. The record comes from malloc and its owner frees it
 * with free; the pixel buffer (malloc too) belongs to whoever takes it, whatever the status.
 *
 * Pixels are delivered top row first, tightly packed, pixelDepth / 8 bytes each: depth 8 as
 * stored (grey), 24 as R, G, B, 32 as R, G, B, A, and 16 as the RGB5A1 word (red in the top five
 * bits, alpha in bit 0) in native byte order; alpha is 1 unless the descriptor declares exactly
 * one attribute bit, in which case it is the stored one.
 */
struct tImageTGA
{
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    signed short width;
    signed short height;
    unsigned char* imageData;
    /** Set while the rows are still in stored order bottom-first (descriptor bit 0x20 clear). */
    int flipped;
    /** Where the pixel data starts: after the header, the image-ID field and any colour map. */
    size_t dataOffset;
    /** Low four bits of the image descriptor: attribute (alpha) bits per pixel. */
    unsigned char attributeBits;
};

/** Fills type, sizes, depth, flipped, dataOffset and attributeBits from the 18-byte header.
 *  False when `bufSize` is below 18 or the image-ID field and colour map pass the end. */
bool tgaLoadHeader(const unsigned char* buffer, size_t bufSize, tImageTGA* info);

/** True when both sides lie within 1..16384 and the depth is 8, 16, 24 or 32: checked before
 *  anything is allocated. Which depth suits which type is the image's question. */
bool tgaIsDecodable(const tImageTGA* info);

/** Converts the uncompressed pixels at dataOffset into the record's buffer (width x height x
 *  depth / 8 bytes, prepared by the caller); false, writing nothing, when they pass `bufSize`. */
bool tgaLoadImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info);

/** Reverses the row order in place and clears flipped; on a failed scratch allocation nothing
 *  changes and the status becomes TGA_ERROR_MEMORY. */
void tgaFlipImage(tImageTGA* info);

/**
 * A new record for the bytes, or null when they are null or the record cannot be allocated.
 * Status: TGA_ERROR_MEMORY for a short header or a failed allocation; TGA_ERROR_INDEXED_COLOR
 * for type 1; TGA_ERROR_COMPRESSED_FILE for other types than 2, 3 and 10;
 * TGA_ERROR_READING_FILE for sides or depths tgaIsDecodable refuses (nothing is allocated) and
 * uncompressed data that passes the end; TGA_OK otherwise. Run-length data that ends early
 * leaves the pixels it never reached zero.
 */
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, size_t size);

/** Frees the pixel buffer and the record; null is ignored. */
void tgaDestroy(tImageTGA* info);

} // namespace e2d
