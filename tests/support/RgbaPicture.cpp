/*
 * Decodes a picture file through the engine's Image into tightly packed, straight-alpha RGBA, and
 * cuts rectangles out of such buffers. load turns whatever channel count the decoder produced into
 * four bytes a pixel, and crop copies whole clipped rows through at.
 */
#include "support/RgbaPicture.h"

#include <algorithm>

#include "renderer/Image.h"

namespace e2d_test {

bool RgbaPicture::load(const std::string& path)
{
    e2d::Image* image = new e2d::Image();
    const bool ok = image->initWithImageFile(path) && image->getWidth() > 0 && image->getHeight() > 0;
    if (ok)
    {
        width = image->getWidth();
        height = image->getHeight();
        // The channel count is inferred from the data length. A 10x10 image with 200 bytes gives 2
        // channels, grey and alpha.
        const int channels = static_cast<int>(image->getDataLen() / (static_cast<ssize_t>(width) * height));
        const bool premultiplied = image->hasPremultipliedAlpha();
        rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
        for (int i = 0; i < width * height; ++i)
        {
            const unsigned char* p = image->getData() + static_cast<ptrdiff_t>(i) * channels;
            std::uint8_t* q = &rgba[static_cast<size_t>(i) * 4];
            // Alpha is the fourth byte of four channels or the second of two, and 255 otherwise.
            const int a = channels == 4 ? p[3] : (channels == 2 ? p[1] : 255);
            for (int k = 0; k < 3; ++k)
            {
                // With fewer than three channels, the first (grey) byte fills red, green and blue
                // alike.
                const int c = channels >= 3 ? p[k] : p[0];
                // Premultiplied colours are divided back by alpha: c = 64, a = 128 gives
                // 64*255/128 = 127. Alpha 0 gives 0, and min caps a channel that exceeds its alpha
                // at 255.
                q[k] = static_cast<std::uint8_t>(
                    !premultiplied || a == 255 ? c : (a == 0 ? 0 : std::min(255, c * 255 / a)));
            }
            q[3] = static_cast<std::uint8_t>(a);
        }
    }
    // The image is released on both paths. When loading fails, width, height and rgba are left as
    // they were.
    image->release();
    return ok;
}

RgbaPicture RgbaPicture::crop(int x, int y, int w, int h) const
{
    RgbaPicture part;
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(width, x + w);
    const int y1 = std::min(height, y + h);
    // crop(-2, 0, 5, 5) on a 4x4 picture keeps columns 0..2 and rows 0..3, giving 3x4. A rectangle
    // wholly outside yields a 0x0 picture with no bytes.
    if (x1 <= x0 || y1 <= y0)
        return part;
    part.width = x1 - x0;
    part.height = y1 - y0;
    part.rgba.resize(static_cast<size_t>(part.width) * static_cast<size_t>(part.height) * 4);
    for (int row = 0; row < part.height; ++row)
        std::copy_n(at(x0, y0 + row), static_cast<size_t>(part.width) * 4,
                    &part.rgba[static_cast<size_t>(row) * static_cast<size_t>(part.width) * 4]);
    return part;
}

} // namespace e2d_test
