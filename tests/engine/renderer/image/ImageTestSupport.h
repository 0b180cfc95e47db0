#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/Log.h"
#include "renderer/Image.h"
#include "support/ContainerWriters.h"
#include "support/ImageInvariants.h"
#include "support/ImageWriters.h"

namespace image_test {

using e2d_test::Bytes;

/** An image that releases itself; decoded from an exact-length heap copy of the bytes, which
 *  must come back unchanged. */
struct Decoded
{
    e2d::Image* image = new e2d::Image();
    bool ok = false;

    explicit Decoded(const Bytes& bytes)
    {
        e2d_test::HeapCopy copy(bytes);
        ok = image->initWithImageData(copy.data(), ssize_t(copy.size()));
        EXPECT_EQ(Bytes(copy.data(), copy.data() + copy.size()), bytes) << "the caller's bytes changed";
        if (ok)
        {
            const char* broken = e2d_test::imageInvariantFailure(*image);
            EXPECT_EQ(broken, nullptr) << broken;
        }
    }
    ~Decoded() { image->release(); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    e2d::Image* operator->() const { return image; }
    Bytes pixels() const { return Bytes(image->getData(), image->getData() + image->getDataLen()); }
};

/** Collects the log lines printed while it lives. */
class LogCapture
{
public:
    LogCapture()
    {
        e2d::setLogLineObserver([this](const char* line) { _lines.emplace_back(line); });
    }
    ~LogCapture() { e2d::setLogLineObserver({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }

private:
    std::vector<std::string> _lines;
};

/** The red, green and blue bytes of an RGBA8888 or RGB888 image, row after row. */
inline Bytes rgbOf(const e2d::Image& image)
{
    const int channels = image.getRenderFormat() == e2d::Texture2D::PixelFormat::RGBA8888 ? 4 : 3;
    Bytes rgb;
    const size_t pixels = size_t(image.getWidth()) * size_t(image.getHeight());
    for (size_t i = 0; i < pixels; ++i)
        rgb.insert(rgb.end(), image.getData() + i * channels, image.getData() + i * channels + 3);
    return rgb;
}

/** The red, green and blue bytes of RGBA or RGB pixels. */
inline Bytes rgbOf(const Bytes& pixels, int channels)
{
    Bytes rgb;
    for (size_t i = 0; i + size_t(channels) <= pixels.size(); i += size_t(channels))
        rgb.insert(rgb.end(), pixels.begin() + long(i), pixels.begin() + long(i) + 3);
    return rgb;
}

} // namespace image_test
