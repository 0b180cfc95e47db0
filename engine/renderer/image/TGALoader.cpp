/*
 * Decodes TGA bytes held in memory into a malloc'd tImageTGA whose pixels follow the layout the
 * record's type describes. tgaLoadBuffer drives the path: tgaLoadHeader reads the header and finds
 * the pixel data, and tgaIsDecodable vets sides and depth before any allocation. loadRunLength
 * (type 10) or tgaLoadImageData (types 2 and 3) then converts each pixel through convertPixel, and
 * tgaFlipImage puts bottom-first rows top-first. Failures travel in the status field, so callers
 * check it and free the record with tgaDestroy.
 */
#include "renderer/image/TGALoader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/image/ByteOrder.h"
#include "renderer/image/ImageContainer.h"

namespace e2d {

namespace {

size_t pixelBytes(const tImageTGA* info)
{
    return info->pixelDepth / 8;
}

// Example: 100 × 50 at depth 24 gives 100 × 50 × 3 = 15000 bytes. Both sides are widened to size_t
// before multiplying.
size_t imageBytes(const tImageTGA* info)
{
    return static_cast<size_t>(info->width) * static_cast<size_t>(info->height) * pixelBytes(info);
}

/** One stored pixel into the delivered layout (see tImageTGA). */
void convertPixel(const tImageTGA* info, const unsigned char* in, unsigned char* out)
{
    switch (info->pixelDepth)
    {
    case 16:
    {
        // Stored A1R5G5B5, little-endian; delivered as the RGB5A1 word.
        const unsigned stored = byteorder::readLE16(in);
        // Example: stored 0x7C00 (full red, top bit clear) gives red 31 << 11 = 0xF800. With
        // exactly one attribute bit, alpha is the stored 0 and the word is 0xF800; otherwise alpha
        // is forced to 1 and the word is 0xF801.
        const unsigned alpha = info->attributeBits == 1 ? (stored >> 15) & 1 : 1;
        const uint16_t word = static_cast<uint16_t>((((stored >> 10) & 0x1F) << 11) | (((stored >> 5) & 0x1F) << 6) |
                                                    ((stored & 0x1F) << 1) | alpha);
        std::memcpy(out, &word, 2);
        break;
    }
    case 24:
    case 32:
        // Pixels are stored blue, green, red (then alpha), so swapping bytes 0 and 2 delivers red
        // first.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (info->pixelDepth == 32)
            out[3] = in[3];
        break;
    default:
        out[0] = in[0];
        break;
    }
}

void loadRunLength(const unsigned char* buffer, size_t size, tImageTGA* info)
{
    const size_t bytes = pixelBytes(info);
    const size_t total = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    size_t read = info->dataOffset;
    size_t produced = 0;
    unsigned char* out = info->imageData;
    while (produced < total && read < size)
    {
        // The top bit of the packet header means one stored pixel is repeated, and the low seven
        // bits give the count minus one. So 0x83 shows one pixel 4 times, and 0x02 reads 3 literal
        // pixels.
        const unsigned token = buffer[read++];
        const bool repeat = (token & 0x80) != 0;
        size_t count = (token & 0x7F) + 1;
        // The count is clamped so that a packet overrunning the image never writes past width ×
        // height pixels.
        if (count > total - produced)
            count = total - produced;
        for (size_t i = 0; i < count; ++i)
        {
            if (repeat && i > 0)
            {
                // Repeats copy the previous, already converted output pixel, so each packet
                // converts its stored pixel only once.
                std::memcpy(out, out - bytes, bytes);
            }
            else
            {
                // A truncated stream stops here, and the zeroed buffer keeps the unreached pixels
                // at zero.
                if (size - read < bytes)
                    return;
                convertPixel(info, buffer + read, out);
                read += bytes;
            }
            out += bytes;
            ++produced;
        }
    }
}

} // namespace

bool tgaLoadHeader(const unsigned char* buffer, size_t bufSize, tImageTGA* info)
{
    if (buffer == nullptr || info == nullptr || bufSize < TGA_HEADER_SIZE)
        return false;
    info->type = buffer[2];
    info->width = static_cast<signed short>(byteorder::readLE16(buffer + 12));
    info->height = static_cast<signed short>(byteorder::readLE16(buffer + 14));
    info->pixelDepth = buffer[16];
    const unsigned char descriptor = buffer[17];
    // Bit 0x20 set means rows are stored top-first; the usual files store them bottom-first.
    info->flipped = (descriptor & 0x20) == 0;
    info->attributeBits = descriptor & 0x0F;
    size_t colourMapBytes = 0;
    if (buffer[1] != 0)
        colourMapBytes = static_cast<size_t>(byteorder::readLE16(buffer + 5)) * ((buffer[7] + 7u) / 8);
    info->dataOffset = TGA_HEADER_SIZE + buffer[0] + colourMapBytes;
    return info->dataOffset <= bufSize;
}

bool tgaIsDecodable(const tImageTGA* info)
{
    const unsigned depth = info->pixelDepth;
    return ImageContainer::isSideInRange(info->width) && ImageContainer::isSideInRange(info->height) &&
           (depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

bool tgaLoadImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info)
{
    if (buffer == nullptr || info == nullptr || info->imageData == nullptr || !tgaIsDecodable(info) ||
        info->dataOffset > bufSize || imageBytes(info) > bufSize - info->dataOffset)
        return false;
    const size_t bytes = pixelBytes(info);
    const size_t total = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    const unsigned char* in = buffer + info->dataOffset;
    for (size_t i = 0; i < total; ++i)
        convertPixel(info, in + i * bytes, info->imageData + i * bytes);
    return true;
}

void tgaFlipImage(tImageTGA* info)
{
    if (info == nullptr || info->imageData == nullptr || info->width < 1 || info->height < 1)
        return;
    const size_t rowBytes = static_cast<size_t>(info->width) * pixelBytes(info);
    // Asking for at least one byte keeps malloc away from a zero-size request.
    unsigned char* scratch = static_cast<unsigned char*>(std::malloc(rowBytes > 0 ? rowBytes : 1));
    if (scratch == nullptr)
    {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // Rows swap from both ends toward the middle: height 4 swaps rows 0 and 3, then rows 1 and 2.
    // Height 1 makes no swap.
    for (size_t top = 0, bottom = static_cast<size_t>(info->height) - 1; top < bottom; ++top, --bottom)
    {
        unsigned char* upper = info->imageData + top * rowBytes;
        unsigned char* lower = info->imageData + bottom * rowBytes;
        std::memcpy(scratch, upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, scratch, rowBytes);
    }
    std::free(scratch);
    info->flipped = 0;
}

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    auto* info = static_cast<tImageTGA*>(std::calloc(1, sizeof(tImageTGA)));
    if (info == nullptr)
        return nullptr;
    if (!tgaLoadHeader(buffer, size, info))
    {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1)
    {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10)
    {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    const bool runLength = info->type == 10;
    // Run-length data may be shorter than the decoded image, so only uncompressed types need the
    // full byte count. The subtraction cannot wrap because the header check already kept
    // dataOffset within size.
    if (!tgaIsDecodable(info) || (!runLength && imageBytes(info) > size - info->dataOffset))
    {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Zeroed, so that pixels a short run-length stream never reaches are defined.
    info->imageData = static_cast<unsigned char*>(runLength ? std::calloc(1, imageBytes(info))
                                                            : std::malloc(imageBytes(info)));
    if (info->imageData == nullptr)
    {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (runLength)
        loadRunLength(buffer, size, info);
    else
        tgaLoadImageData(buffer, size, info);
    // TGA_OK is set even when a run-length stream ended early.
    info->status = TGA_OK;
    // Bottom-first rows are reversed here so the delivered pixels start at the top row.
    if (info->flipped)
        tgaFlipImage(info);
    return info;
}

void tgaDestroy(tImageTGA* info)
{
    if (info == nullptr)
        return;
    std::free(info->imageData);
    std::free(info);
}

} // namespace e2d
