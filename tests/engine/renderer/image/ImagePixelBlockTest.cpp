/*
 * Checks that an Image gives its pixel block back to the heap. Each parameter case builds a large
 * gradient picture as PNG, JPEG or TGA, or passes the raw pixels, then compares the process's
 * allocated bytes before loading, while the image lives and after release. A second test cuts a
 * PNG in half and expects one PNG log line, no pixels and no kept block.
 */
#include <gtest/gtest.h>

#include <string>

#include "ImageTestSupport.h"
#include "support/ProcessMemory.h"

using e2d::Image;
using e2d_test::Bytes;
using e2d_test::allocatedBytes;
using image_test::LogCapture;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// A large picture's pixels made each way the image makes them, freed with it.
struct PixelBlockCase
{
    const char* name;
    int width;
    int height;
    int channels;
    // The file of the pixels; none for raw pixels.
    Bytes (*file)(int width, int height, const Bytes& pixels);
};

// Lets gtest print a case by its name alone, instead of dumping the struct's bytes.
void PrintTo(const PixelBlockCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImagePixelBlockTest : public ::testing::TestWithParam<PixelBlockCase>
{
};

TEST_P(ImagePixelBlockTest, ALargePictureGivesItsMemoryBackWhenTheImageGoes)
{
    const PixelBlockCase& c = GetParam();
    const Bytes pixels = e2d_test::gradientPixels(c.width, c.height, c.channels);
    const Bytes file = c.file != nullptr ? c.file(c.width, c.height, pixels) : Bytes();
    auto* image = new Image();
    // Taken after the Image exists, so only what loading allocates counts against the bounds
    // below.
    const std::size_t before = allocatedBytes();
    ASSERT_TRUE(c.file != nullptr
                    ? image->initWithImageData(file.data(), ssize_t(file.size()))
                    : image->initWithRawData(pixels.data(), ssize_t(pixels.size()), c.width,
                                             c.height, 8));
    const std::size_t length = std::size_t(image->getDataLen());
    // For the png case, 1024 × 600 × 4 gives 2,457,600 bytes; for jpeg, 1024 × 700 × 3 gives
    // 2,150,400.
    ASSERT_EQ(length, std::size_t(c.width) * std::size_t(c.height) * std::size_t(c.channels));
    const unsigned char* data = image->getData();
    // The decoders wrote the whole block (JPEG comes close only).
    EXPECT_NEAR(data[length - 1], pixels.back(), 8);
    EXPECT_GE(allocatedBytes(), before + length) << "the pixels are held while the image lives";

    // The 64 KiB bound below leaves room for small allocations made elsewhere, but not for a block
    // of over two megabytes.
    image->release();
    // Nothing the image had is kept.
    EXPECT_LT(allocatedBytes(), before + 64 * 1024) << "the picture's block was not freed";
}

Bytes png(int width, int height, const Bytes& pixels)
{
    return e2d_test::writePng(width, height, 4, pixels);
}

Bytes jpeg(int width, int height, const Bytes& pixels)
{
    return e2d_test::writeJpeg(width, height, 3, pixels);
}

Bytes tga(int width, int height, const Bytes& pixels)
{
    return e2d_test::tgaFromRGBA(pixels, width, height, 32, true);
}

// The lambda turns each case's name into the test name suffix, such as png or tga.
INSTANTIATE_TEST_SUITE_P(
    Image, ImagePixelBlockTest,
    ::testing::Values(PixelBlockCase{"png", 1024, 600, 4, png},
                      PixelBlockCase{"jpeg", 1024, 700, 3, jpeg},
                      PixelBlockCase{"raw", 1024, 600, 4, nullptr},
                      // The TGA reader's own malloc block.
                      PixelBlockCase{"tga", 1024, 600, 4, tga}),
    [](const ::testing::TestParamInfo<PixelBlockCase>& info) { return std::string(info.param.name); });

TEST(ImagePixelBlock, APictureThatFailsAfterItsPixelsWereMadeGivesThemBack)
{
    // Cut in its image data: the reader fails after the block for the pixels was made.
    const Bytes whole = e2d_test::writePng(1024, 600, 4, e2d_test::gradientPixels(1024, 600, 4));
    ASSERT_GT(whole.size(), 1000u);
    // Half of the file keeps the whole header, so decoding only fails once the image data runs
    // out.
    const Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    auto* image = new Image();
    const std::size_t before = allocatedBytes();
    {
        LogCapture log;
        EXPECT_FALSE(image->initWithImageData(cut.data(), ssize_t(cut.size())));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("PNG"), std::string::npos) << log.lines()[0];
    }
    EXPECT_EQ(image->getData(), nullptr);
    // 1 MiB is well under the 2,457,600-byte block that a 1024 × 600 RGBA picture needs.
    EXPECT_LT(allocatedBytes(), before + kMiB) << "the failed picture's block was kept";
    image->release();
}

} // namespace
