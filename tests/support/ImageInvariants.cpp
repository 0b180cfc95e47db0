/*
 * Checks a decoded Image in order and returns the first failing check's message, or null; checks
 * on lengths and sizes come before any byte is read, so the reads stay within what the lengths
 * claim.
 */
#include "support/ImageInvariants.h"

#include <cstdint>

#include "renderer/Image.h"
#include "renderer/image/ImageContainer.h"

namespace e2d_test {

const char* imageInvariantFailure(const e2d::Image& image)
{
    const unsigned char* data = image.getData();
    const int64_t length = image.getDataLen();
    if (!data || length < 1)
        return "no pixel data";
    if (!e2d::ImageContainer::isSideInRange(image.getWidth()) ||
        !e2d::ImageContainer::isSideInRange(image.getHeight()))
        return "side out of range";
    const e2d::Texture2D::PixelFormatInfo* row = e2d::Texture2D::findPixelFormatInfo(image.getRenderFormat());
    if (!row)
        return "render format without a texture row";
    // 64-bit so the largest sides cannot overflow; 7 × 5 at 32 bits per pixel needs 35 × 32 / 8 =
    // 140 bytes.
    const uint64_t pixels = uint64_t(image.getWidth()) * uint64_t(image.getHeight());
    if (!row->compressed && uint64_t(length) < pixels * uint64_t(row->bpp) / 8u)
        return "fewer bytes than the sides need";

    // Touching the first and the last byte of every range lets AddressSanitizer check each
    // length against the allocation it claims to lie in.
    volatile unsigned char touched = data[0];
    touched = data[length - 1];

    const int levels = image.getNumberOfMipmaps();
    if (levels < 0 || levels > e2d::Image::MIPMAP_MAX)
        return "level count out of range";
    for (int i = 0; i < levels; ++i)
    {
        const e2d::Image::MipmapInfo& level = image.getMipmaps()[i];
        // address is checked not to lie below data first, so the subtraction gives a non-negative
        // offset before offset plus len is compared with length.
        if (!level.address || level.len < 1 || level.address < data ||
            uint64_t(level.address - data) + uint64_t(level.len) > uint64_t(length))
            return "level outside the data";
        touched = level.address[0];
        touched = level.address[level.len - 1];
    }
    (void)touched;
    return nullptr;
}

} // namespace e2d_test
