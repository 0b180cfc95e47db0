#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <malloc.h>

#include "ImageTestSupport.h"
#include "support/ProcessMemory.h"

using e2d::Image;
using e2d_test::Bytes;
using image_test::LogCapture;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kHugePage = 2 * kMiB;

/** The bytes malloc has handed out and not had back on this thread's heap. */
std::size_t allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** The process's mapped memory (VmSize), in bytes. */
std::size_t mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    ADD_FAILURE() << "no VmSize in /proc/self/status";
    return 0;
}

// A large picture's pixels made each way the image makes them, freed with it.
struct PixelBlockCase
{
    const char* name;
    int width;
    int height;
    int channels;
    // The file of the pixels; none for raw pixels.
    Bytes (*file)(int width, int height, const Bytes& pixels);
    // From one huge page up, a mapping of its own (a decoder's own malloc block otherwise).
    bool mappingOfItsOwn;
};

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
    // Where glibc keeps blocks of this size in its heaps, as after the launch's first pictures.
    e2d_test::letGlibcKeepLargeBlocks();
    auto* image = new Image();
    const std::size_t before = allocatedBytes();
    ASSERT_TRUE(c.file != nullptr
                    ? image->initWithImageData(file.data(), ssize_t(file.size()))
                    : image->initWithRawData(pixels.data(), ssize_t(pixels.size()), c.width,
                                             c.height, 8));
    const std::size_t length = std::size_t(image->getDataLen());
    ASSERT_EQ(length, std::size_t(c.width) * std::size_t(c.height) * std::size_t(c.channels));
    unsigned char* data = image->getData();
    ASSERT_GE(length, kHugePage);
    // The decoders wrote the whole block (JPEG comes close only).
    EXPECT_NEAR(data[length - 1], pixels.back(), 8);
    const std::size_t whole = (length + kHugePage - 1) / kHugePage * kHugePage;
    if (e2d_test::glibcAllocator() && c.mappingOfItsOwn)
    {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % kHugePage, 0u);
        EXPECT_FALSE(e2d_test::flagsOfMappingAt(data + whole - 1).empty())
            << "whole huge pages are mapped";
    }

    image->release();
    if (!e2d_test::glibcAllocator())
        GTEST_SKIP() << "this build's allocator is not glibc's: it keeps freed blocks for its "
                        "checks, which see that they are freed";
    // Nothing the image had is kept: no block of malloc's, nor any mapping over a block that was
    // a mapping of its own (its memory and advice went back to the system).
    EXPECT_LT(allocatedBytes(), before + 64 * 1024) << "the picture's block was not freed";
    if (c.mappingOfItsOwn)
    {
        const std::vector<std::string> after = e2d_test::flagsOver(data, data + whole);
        EXPECT_TRUE(after.empty()) << "still mapped over the freed pixels: " << after.front();
    }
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

INSTANTIATE_TEST_SUITE_P(
    Image, ImagePixelBlockTest,
    ::testing::Values(PixelBlockCase{"png", 1024, 600, 4, png, true},
                      PixelBlockCase{"jpeg", 1024, 700, 3, jpeg, true},
                      PixelBlockCase{"raw", 1024, 600, 4, nullptr, true},
                      // The TGA reader's own malloc block.
                      PixelBlockCase{"tga", 1024, 600, 4, tga, false}),
    [](const ::testing::TestParamInfo<PixelBlockCase>& info) { return std::string(info.param.name); });

TEST(ImagePixelBlock, APictureThatFailsAfterItsPixelsWereMadeGivesThemBack)
{
    // Cut in its image data: the reader fails after the block for the pixels was made.
    const Bytes whole = e2d_test::writePng(1024, 600, 4, e2d_test::gradientPixels(1024, 600, 4));
    ASSERT_GT(whole.size(), 1000u);
    const Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    e2d_test::letGlibcKeepLargeBlocks();
    auto* image = new Image();
    const std::size_t before = mappedBytes();
    {
        LogCapture log;
        EXPECT_FALSE(image->initWithImageData(cut.data(), ssize_t(cut.size())));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("PNG"), std::string::npos) << log.lines()[0];
    }
    EXPECT_EQ(image->getData(), nullptr);
    if (e2d_test::glibcAllocator())
    {
        EXPECT_LT(mappedBytes(), before + kMiB) << "the failed picture's block stayed mapped";
    }
    image->release();
}

} // namespace
