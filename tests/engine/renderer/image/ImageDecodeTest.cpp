/*
 * Decodes PNG, WebP, TIFF, TGA and JPEG data, gzip- and ECZ-wrapped files, raw pixels and files on
 * disk through Image. Each test then checks the file type, render format, sides, premultiplied
 * flag, pixels and log output. Most cases encode a picture with the support writers, decode it
 * through Decoded, and compare against the source or against a plain decode. LogCapture collects
 * the lines logged while it lives, which is how each failure is shown to produce exactly one line.
 * Further tests cover premultiplication arithmetic, the side limit, independence of decodes across
 * threads, and the source name in failure lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include <tiffio.h>

#include "ImageTestSupport.h"
#include "renderer/image/ImageContainer.h"
#include "support/TempDir.h"
#include "support/FileHelpers.h"

using e2d::Image;
using e2d_test::Bytes;
using e2d_test::PngContent;
using image_test::Decoded;
using image_test::LogCapture;
using PixelFormat = e2d::Texture2D::PixelFormat;

namespace {

// PNG colour type codes as the PNG specification numbers them.
constexpr int kGrey = 0;
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kGreyAlpha = 4;
constexpr int kRgba = 6;

// Rows are packed samples at bitDepth, palette holds RGB triples and transparency holds the tRNS
// bytes; empty ones are passed as empty.
PngContent png(int width, int height, int colorType, int bitDepth, Bytes rows, Bytes palette = {},
            Bytes transparency = {})
{
    PngContent content;
    content.width = width;
    content.height = height;
    content.colorType = colorType;
    content.bitDepth = bitDepth;
    content.rows = std::move(rows);
    content.palette = std::move(palette);
    content.transparency = std::move(transparency);
    return content;
}

struct PngCase
{
    const char* name;
    PngContent content;
    PixelFormat format;
    bool premultiplied;
    Bytes pixels;
};

TEST(ImagePng, EachColourTypeGivesItsFormatAndPixels)
{
    // The entries are red, green, blue and white. In the 2-bit case 0x1B packs indices 0,1,2,3 and
    // 0xE4 packs 3,2,1,0. Entry 3 has no tRNS byte and stays opaque, and green at alpha 128
    // premultiplies to 255*129>>8 = 128.
    const Bytes paletteRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Premultiplying (200, 100, 50) at alpha 128 gives 200*129>>8 = 100, then 50 and 25, and alpha
    // 0 zeroes the colour. The tRNS grey value 50 makes grey 50 transparent, so AI88 holds (0,
    // 255) then (50, 0). The 1-bit row 0xB1 is 1011 0001 for eight pixels, and the top bit of 0x80
    // is the ninth.
    const PngCase cases[] = {
        {"RGBA premultiplied at A = 255, 0 and 128", png(3, 1, kRgba, 8, {10, 20, 30, 255, 200, 100, 50, 0, 200, 100, 50, 128}),
         PixelFormat::RGBA8888, true, {10, 20, 30, 255, 0, 0, 0, 0, 100, 50, 25, 128}},
        {"RGB", png(2, 1, kRgb, 8, {1, 2, 3, 4, 5, 6}), PixelFormat::RGB888, false, {1, 2, 3, 4, 5, 6}},
        {"grey", png(3, 1, kGrey, 8, {0, 128, 255}), PixelFormat::I8, false, {0, 128, 255}},
        {"grey + alpha, not premultiplied", png(2, 1, kGreyAlpha, 8, {10, 255, 20, 0}), PixelFormat::AI88, false,
         {10, 255, 20, 0}},
        {"grey + tRNS", png(2, 1, kGrey, 8, {0, 50}, {}, {50}), PixelFormat::AI88, false, {0, 255, 50, 0}},
        {"2-bit palette + tRNS", png(4, 2, kPalette, 2, {0x1B, 0xE4}, paletteRgb, {255, 128, 0}),
         PixelFormat::RGBA8888, true,
         {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255,
          255, 255, 255, 255, 0, 0, 0, 0, 0, 128, 0, 128, 255, 0, 0, 255}},
        {"palette without tRNS", png(2, 1, kPalette, 8, {2, 0}, paletteRgb), PixelFormat::RGB888, false,
         {0, 0, 255, 255, 0, 0}},
        {"16-bit RGB keeps the high bytes", png(1, 1, kRgb, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}),
         PixelFormat::RGB888, false, {0x12, 0xAB, 0xFF}},
        {"1-bit grey", png(9, 1, kGrey, 1, {0xB1, 0x80}), PixelFormat::I8, false,
         {255, 0, 255, 255, 0, 0, 0, 255, 255}},
    };
    for (const PngCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes file = e2d_test::writePng(c.content);
        ASSERT_FALSE(file.empty());
        Decoded image(file);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), c.content.width);
        EXPECT_EQ(image->getHeight(), c.content.height);
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
        // Every PNG reports its premultiplied state as known, whether or not it is premultiplied.
        EXPECT_TRUE(image->isPremultipliedAlphaKnown());
        EXPECT_EQ(image->getNumberOfMipmaps(), 0);
        EXPECT_FALSE(image->isCompressed());
        EXPECT_EQ(image.pixels(), c.pixels);
    }
}

TEST(ImagePng, InterlacedFileDecodesLikeThePlainOneWithoutAnyLogLine)
{
    const Bytes rgba = e2d_test::gradientPixels(7, 5, 4, false);
    Decoded plain(e2d_test::writePng(7, 5, 4, rgba));
    ASSERT_TRUE(plain.ok);
    // Capture starts after the plain decode, so only the interlaced decode's lines are counted.
    LogCapture log;
    Decoded interlaced(e2d_test::writePng(7, 5, 4, rgba, true));
    ASSERT_TRUE(interlaced.ok);
    EXPECT_EQ(interlaced.pixels(), plain.pixels());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(ImagePng, SignatureAloneIsNotAnImage)
{
    const Bytes file = e2d_test::writePng(2, 2, 3, e2d_test::gradientPixels(2, 2, 3));
    // The 8-byte signature alone is not recognised as PNG at all. Nine bytes are recognised as PNG
    // but fail, leaving no data and a length of 0.
    Decoded eight(Bytes(file.begin(), file.begin() + 8));
    EXPECT_FALSE(eight.ok);
    EXPECT_EQ(eight->getFileType(), Image::Format::UNKNOWN);
    Decoded nine(Bytes(file.begin(), file.begin() + 9));
    EXPECT_FALSE(nine.ok);
    EXPECT_EQ(nine->getFileType(), Image::Format::PNG);
    EXPECT_EQ(nine->getData(), nullptr);
    EXPECT_EQ(nine->getDataLen(), 0);
}

TEST(ImagePremultiply, ColourTimesAlphaPlusOneShiftedDown)
{
    struct Case
    {
        unsigned char colour;
        unsigned char alpha;
        unsigned char expected;
    };
    // Each result is (colour * (alpha + 1)) >> 8. So 255 at 127 gives 255*128>>8 = 127, 1 at 254
    // gives 255>>8 = 0, 128 at 1 gives 256>>8 = 1, and 200 at 128 gives 100.
    const Case cases[] = {{255, 0, 0}, {1, 0, 0}, {255, 255, 255}, {7, 255, 7},
                          {255, 127, 127}, {200, 128, 100}, {1, 254, 0}, {128, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.colour) + " at alpha " + std::to_string(c.alpha));
        unsigned char pixel[4] = {c.colour, c.colour, c.colour, c.alpha};
        // The count argument is in pixels; the alpha byte itself is left as it was.
        Image::premultiplyAlpha(pixel, 1);
        EXPECT_EQ(pixel[0], c.expected);
        EXPECT_EQ(pixel[1], c.expected);
        EXPECT_EQ(pixel[2], c.expected);
        EXPECT_EQ(pixel[3], c.alpha);
    }
}

TEST(ImageFormats, SameOpaquePictureGivesTheSamePixelsInEveryFormat)
{
    const int w = 9;
    const int h = 6;
    const Bytes rgba = e2d_test::gradientPixels(w, h, 4);
    const Bytes rgb = e2d_test::gradientPixels(w, h, 3);
    // The picture is opaque, so premultiplying changes nothing and every format must give the same
    // RGB.
    const Bytes expected = image_test::rgbOf(rgba, 4);

    struct Case
    {
        const char* name;
        Bytes file;
        Image::Format type;
        PixelFormat format;
        bool premultiplied;
    };
    // PNG RGBA and both TIFF files report premultiplied alpha, while WebP and TGA do not. TIFF
    // expands even RGB input to RGBA8888, but 24-bit TGA stays RGB888. Bottom-first TGA rows come
    // back top-first.
    const Case cases[] = {
        {"PNG RGBA", e2d_test::writePng(w, h, 4, rgba), Image::Format::PNG, PixelFormat::RGBA8888, true},
        {"PNG RGB", e2d_test::writePng(w, h, 3, rgb), Image::Format::PNG, PixelFormat::RGB888, false},
        {"lossless WebP", e2d_test::writeWebpLossless(w, h, rgba), Image::Format::WEBP, PixelFormat::RGBA8888, false},
        {"TIFF RGBA", e2d_test::writeTiff(w, h, 4, rgba), Image::Format::TIFF, PixelFormat::RGBA8888, true},
        {"TIFF RGB", e2d_test::writeTiff(w, h, 3, rgb), Image::Format::TIFF, PixelFormat::RGBA8888, true},
        {"TGA 32 top first", e2d_test::tgaFromRGBA(rgba, w, h, 32, true), Image::Format::TGA, PixelFormat::RGBA8888, false},
        {"TGA 32 bottom first", e2d_test::tgaFromRGBA(rgba, w, h, 32, false), Image::Format::TGA, PixelFormat::RGBA8888, false},
        {"TGA 24 top first", e2d_test::tgaFromRGBA(rgba, w, h, 24, true), Image::Format::TGA, PixelFormat::RGB888, false},
        {"TGA 24 bottom first", e2d_test::tgaFromRGBA(rgba, w, h, 24, false), Image::Format::TGA, PixelFormat::RGB888, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        Decoded image(c.file);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image->getFileType(), c.type);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), w);
        EXPECT_EQ(image->getHeight(), h);
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(image_test::rgbOf(*image.image), expected);
        // Only RGBA8888 results can be compared byte for byte with the RGBA source.
        if (c.format == PixelFormat::RGBA8888)
        {
            EXPECT_EQ(image.pixels(), rgba);
        }
    }

    Image* raw = new Image();
    // Raw RGBA at 8 bits per component comes back byte for byte.
    ASSERT_TRUE(raw->initWithRawData(rgba.data(), ssize_t(rgba.size()), w, h, 8));
    EXPECT_EQ(Bytes(raw->getData(), raw->getData() + raw->getDataLen()), rgba);
    raw->release();
}

/** Points strip `index` of a little-endian TIFF's first directory at `offset`. */
void moveTiffStrip(Bytes& file, uint32_t index, uint32_t offset)
{
    // Little-endian readers: u16 joins two bytes low first, and u32 joins two u16 values.
    const auto u16 = [&file](size_t at) { return uint32_t(file[at] | file[at + 1] << 8); };
    const auto u32 = [&file, &u16](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // ASSERT and FAIL in this void helper end only the helper, so the calling test is marked
    // failed but keeps running.
    ASSERT_EQ(file[0], 'I');
    // Bytes 4 to 7 hold the first directory's offset. The directory starts with a 2-byte entry
    // count, followed by 12-byte entries of tag, type, count and value.
    const size_t directory = u32(4);
    for (uint32_t entry = 0; entry < u16(directory); ++entry)
    {
        const size_t at = directory + 2 + size_t(entry) * 12;
        if (u16(at) != 273) // StripOffsets
            continue;
        ASSERT_EQ(u16(at + 2), 4u) << "LONG offsets";
        // The entry's count must exceed index, so the strip being moved exists.
        ASSERT_GT(u32(at + 4), index);
        // With more than one strip the value field holds the offset of the offsets array; a single
        // offset sits in the value field itself.
        const size_t slot = u32(at + 4) > 1 ? u32(at + 8) + size_t(index) * 4 : at + 8;
        for (int b = 0; b < 4; ++b)
            file[slot + size_t(b)] = uint8_t(offset >> (8 * b));
        return;
    }
    FAIL() << "no StripOffsets";
}

TEST(ImageFormats, TiffReadErrorsFailWithOneLogLine)
{
    const int side = 64;
    // Two strips of 32 rows; the second is then moved past the end of the file.
    Bytes pastTheEnd = e2d_test::writeTiff(side, side, 3, e2d_test::gradientPixels(side, side, 3), side / 2);
    ASSERT_FALSE(pastTheEnd.empty());
    // The strip is moved 4096 bytes past the end of the file, so reading the second strip cannot
    // succeed.
    moveTiffStrip(pastTheEnd, 1, uint32_t(pastTheEnd.size() + 4096));
    // 64 x 64 grey needs 4,096 bytes; these nine PackBits bytes give 4 x 128 and one more.
    const Bytes shortRun = {0x81, 10, 0x81, 20, 0x81, 30, 0x81, 40, 0x00};
    const Bytes tooShort = e2d_test::writeTiffStrips(side, side, 1, COMPRESSION_PACKBITS, side, {shortRun});
    ASSERT_FALSE(tooShort.empty());

    for (const auto& c : {std::make_pair("second strip past the end", pastTheEnd),
                          std::make_pair("PackBits strip of 9 bytes", tooShort)})
    {
        SCOPED_TRACE(c.first);
        LogCapture log;
        Decoded image(c.second);
        EXPECT_FALSE(image.ok);
        EXPECT_EQ(image->getData(), nullptr);
        // Each failure leaves no data and logs one line that names TIFF.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("TIFF"), std::string::npos) << log.lines()[0];
    }

    // The same PackBits path with all of its bytes decodes: 32 runs of 128.
    Bytes wholeRun;
    Bytes expected;
    // Each run header 0x81 repeats the next byte 128 times, so 32 runs give the 4,096 grey bytes;
    // the values step by 8 from 0 to 248.
    for (int run = 0; run < 32; ++run)
    {
        wholeRun.push_back(0x81);
        wholeRun.push_back(uint8_t(run * 8));
        expected.insert(expected.end(), 128, uint8_t(run * 8));
    }
    LogCapture log;
    Decoded whole(e2d_test::writeTiffStrips(side, side, 1, COMPRESSION_PACKBITS, side, {wholeRun}));
    ASSERT_TRUE(whole.ok);
    EXPECT_TRUE(log.lines().empty());
    // Grey TIFF comes back as RGBA8888, so the first byte of each pixel is compared with the grey
    // source.
    ASSERT_EQ(whole->getRenderFormat(), PixelFormat::RGBA8888);
    const Bytes pixels = whole.pixels();
    Bytes grey;
    for (size_t i = 0; i < pixels.size(); i += 4)
        grey.push_back(pixels[i]);
    EXPECT_EQ(grey, expected);
}

TEST(ImageFormats, TiffWarningsOfADecodeThatSucceedsAreOneLine)
{
    const Bytes rgb = e2d_test::gradientPixels(4, 4, 3);
    Bytes file = e2d_test::writeTiff(4, 4, 3, rgb);
    ASSERT_FALSE(file.empty());
    // The directory's last entry becomes a tag nobody knows: libtiff warns and reads on.
    const size_t directory = size_t(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
    const size_t entries = size_t(file[directory] | file[directory + 1] << 8);
    const size_t last = directory + 2 + (entries - 1) * 12;
    ASSERT_EQ(file[last + 1], 1) << "the last tag is one of the 0x1xx baseline tags";
    // Every 0x1xx tag is below 0xFDE8, so putting the new tag in the last entry keeps the
    // directory's tags ascending.
    file[last] = 0xE8;
    file[last + 1] = 0xFD;

    LogCapture log;
    Decoded image(file);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image_test::rgbOf(*image.image), rgb);
    ASSERT_EQ(log.lines().size(), 1u);
    // A decode that only warns still logs exactly one line, under its own prefix.
    EXPECT_EQ(log.lines()[0].rfind("Image: TIFF warning: ", 0), 0u) << log.lines()[0];
}

TEST(ImageFormats, JpegComesCloseAndGreyJpegIsOneBytePerPixel)
{
    const int w = 16;
    const int h = 12;
    const Bytes rgb = e2d_test::gradientPixels(w, h, 3);
    Decoded colour(e2d_test::writeJpeg(w, h, 3, rgb, 100));
    ASSERT_TRUE(colour.ok);
    EXPECT_EQ(colour->getFileType(), Image::Format::JPG);
    EXPECT_EQ(colour->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(colour->hasPremultipliedAlpha());
    ASSERT_EQ(colour->getDataLen(), w * h * 3);
    const Bytes decoded = colour.pixels();
    // JPEG is lossy, so each decoded byte may differ from the source by up to 16 for colour and 3
    // for grey.
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_NEAR(int(decoded[i]), int(rgb[i]), 16) << "byte " << i; // chroma is subsampled

    const Bytes grey = e2d_test::gradientPixels(w, h, 1);
    Decoded mono(e2d_test::writeJpeg(w, h, 1, grey, 100));
    ASSERT_TRUE(mono.ok);
    // A one-channel JPEG decodes to I8, one byte per pixel.
    EXPECT_EQ(mono->getRenderFormat(), PixelFormat::I8);
    ASSERT_EQ(mono->getDataLen(), w * h);
    const Bytes monoPixels = mono.pixels();
    for (size_t i = 0; i < grey.size(); ++i)
        ASSERT_NEAR(int(monoPixels[i]), int(grey[i]), 3) << "byte " << i;
}

TEST(ImageWrapped, GzipAndEczWrappedPngDecodeLikeThePlainFile)
{
    const Bytes png = e2d_test::writePng(7, 5, 4, e2d_test::gradientPixels(7, 5, 4, false));
    Decoded plain(png);
    ASSERT_TRUE(plain.ok);
    // Each wrapper must give the same PNG as the plain file: type, format, sides, premultiplied
    // flag and pixels.
    const std::pair<const char*, Bytes> wrapped[] = {
        {"gzip", e2d_test::gzipWrap(png)},
        {"ECZ!", e2d_test::eczWrap(png, false)},
        {"ECZp", e2d_test::eczWrap(png, true)},
    };
    for (const auto& w : wrapped)
    {
        SCOPED_TRACE(w.first);
        Decoded image(w.second); // also checks that the scrambled container was not written to
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getRenderFormat(), plain->getRenderFormat());
        EXPECT_EQ(image->getWidth(), plain->getWidth());
        EXPECT_EQ(image->getHeight(), plain->getHeight());
        EXPECT_EQ(image->hasPremultipliedAlpha(), plain->hasPremultipliedAlpha());
        EXPECT_EQ(image.pixels(), plain.pixels());
    }
}

TEST(ImageWrapped, BrokenContainersGiveFalse)
{
    const Bytes png = e2d_test::writePng(7, 5, 4, e2d_test::gradientPixels(7, 5, 4, false));
    Bytes brokenStream = e2d_test::eczWrap(png, false);
    // Flips bits inside the compressed stream of the plain ECZ.
    brokenStream[20] ^= 0x55;
    Bytes brokenScrambled = e2d_test::eczWrap(png, true);
    // Flips a byte near the end of the scrambled ECZ.
    brokenScrambled[brokenScrambled.size() - 3] ^= 0x55;
    const Bytes ecz = e2d_test::eczWrap(png, false);
    // Drops the last four bytes of the ECZ.
    const Bytes truncated(ecz.begin(), ecz.end() - 4);
    // A header that promises 4 GiB from a few bytes of payload is refused before anything is
    // allocated for it.
    Bytes promisesTooMuch = ecz;
    promisesTooMuch[12] = promisesTooMuch[13] = promisesTooMuch[14] = promisesTooMuch[15] = 0xFF;
    const Bytes gzip = e2d_test::gzipWrap(png);
    // Drops the gzip trailer's eight bytes, its CRC-32 and length.
    const Bytes truncatedGzip(gzip.begin(), gzip.end() - 8);

    const std::pair<const char*, Bytes> cases[] = {
        {"ECZ! with a broken stream", brokenStream},
        {"ECZp with a broken stream", brokenScrambled},
        {"truncated ECZ", truncated},
        {"ECZ promising 4 GiB", promisesTooMuch},
        {"truncated gzip", truncatedGzip},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        LogCapture log;
        Decoded image(c.second);
        EXPECT_FALSE(image.ok);
        EXPECT_EQ(image->getData(), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        // Every broken wrapper leaves no data and logs one line with memory as its source.
        EXPECT_EQ(log.lines()[0].rfind("Image: memory: ", 0), 0u) << log.lines()[0];
    }
}

TEST(ImageWrapped, ScrambledContainerIsUnscrambledOnACopy)
{
    const Bytes ecz = e2d_test::eczWrap(e2d_test::writePng(3, 2, 3, e2d_test::gradientPixels(3, 2, 3)), true);
    e2d_test::HeapCopy input(ecz);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(input.data(), ssize_t(input.size())));
    // The caller's buffer still holds the original container after the first decode.
    EXPECT_EQ(Bytes(input.data(), input.data() + input.size()), ecz);
    // Unscrambling the caller's bytes in place would make this second pass fail.
    ASSERT_TRUE(image->initWithImageData(input.data(), ssize_t(input.size())));
    EXPECT_EQ(image->getWidth(), 3);
    image->release();
}

TEST(ImageThreads, DecodersKeepNoSharedStateBetweenThreads)
{
    // The expected pixels, or an empty vector for any file that fails, are computed on this thread
    // before any worker starts.
    std::vector<e2d_test::NamedFile> files = e2d_test::librarySamples();
    // Adds a truncated TIFF, whose result, pass or fail, must also be the same on every thread.
    files.push_back({"broken TIFF", Bytes{'I', 'I', '*', 0, 8, 0, 0, 0, 1, 0, 0, 1, 4, 0}});
    std::vector<Bytes> expected;
    for (const e2d_test::NamedFile& file : files)
    {
        Decoded image(file.bytes);
        expected.push_back(image.ok ? image.pixels() : Bytes());
    }
    // Atomic because all four threads increment it; it is read only after every join.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&files, &expected, &mismatches] {
            for (int round = 0; round < 10; ++round)
            {
                for (size_t i = 0; i < files.size(); ++i)
                {
                    // Each decode uses its own Image, so any difference between threads would have
                    // to come from state inside the decoders.
                    Image* image = new Image();
                    const bool ok = image->initWithImageData(files[i].bytes.data(), ssize_t(files[i].bytes.size()));
                    const Bytes pixels = ok ? Bytes(image->getData(), image->getData() + image->getDataLen()) : Bytes();
                    if (pixels != expected[i])
                        ++mismatches;
                    image->release();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ImageRawData, NeedsPositiveSidesAndEnoughBytes)
{
    const Bytes sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    e2d_test::HeapCopy fifteen(sixteen.data(), 15);
    e2d_test::HeapCopy exact(sixteen);

    Image* image = new Image();
    // 2 x 2 at 8 bits per component is 4 bytes a pixel, 16 in all; 15 is one short.
    EXPECT_FALSE(image->initWithRawData(fifteen.data(), 15, 2, 2, 8));
    // A refused call leaves no data.
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_FALSE(image->initWithRawData(exact.data(), 16, 0, 2, 8));
    EXPECT_FALSE(image->initWithRawData(exact.data(), 16, 2, -1, 8));
    EXPECT_FALSE(image->initWithRawData(nullptr, 16, 2, 2, 8));
    // A product that overflows 32 bits is not a small number.
    EXPECT_FALSE(image->initWithRawData(exact.data(), 16, 65536, 65536, 8));

    // Bits per component 5 is accepted here and still gives RGBA8888 of 16 bytes; the trailing
    // true is what hasPremultipliedAlpha reports.
    ASSERT_TRUE(image->initWithRawData(exact.data(), 16, 2, 2, 5, true));
    EXPECT_EQ(image->getFileType(), Image::Format::RAW_DATA);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getDataLen(), 16);
    // The bytes are copied into the image's own buffer.
    EXPECT_NE(image->getData(), exact.data());
    EXPECT_EQ(Bytes(image->getData(), image->getData() + 16), sixteen);
    image->release();
}

TEST(ImageSides, LibraryFormatsRefuseSidesAboveTheLimit)
{
    const int limit = e2d::ImageContainer::kMaxSide;
    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
    };
    // PNG exactly at kMaxSide decodes. One above, in either direction for PNG and across for JPEG
    // and TIFF, is refused with a line quoting 16384.
    const Case cases[] = {
        {"PNG at the limit", e2d_test::writePng(limit, 1, 1, Bytes(size_t(limit), 7)), true},
        {"PNG one above", e2d_test::writePng(limit + 1, 1, 1, Bytes(size_t(limit) + 1, 7)), false},
        {"PNG one above, tall", e2d_test::writePng(1, limit + 1, 1, Bytes(size_t(limit) + 1, 7)), false},
        {"JPEG one above", e2d_test::writeJpeg(limit + 1, 1, 1, Bytes(size_t(limit) + 1, 7)), false},
        {"TIFF one above", e2d_test::writeTiff(limit + 1, 1, 3, Bytes((size_t(limit) + 1) * 3, 7)), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        LogCapture log;
        Decoded image(c.file);
        EXPECT_EQ(image.ok, c.ok);
        if (!c.ok)
        {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("16384"), std::string::npos) << log.lines()[0];
        }
    }
}

TEST(ImageFailureLine, OneLineNamingMemoryOrTheFileAndTheReason)
{
    const Bytes png = e2d_test::writePng(7, 5, 3, e2d_test::gradientPixels(7, 5, 3));
    const Bytes truncated(png.begin(), png.begin() + long(png.size() / 2));
    {
        LogCapture log;
        Decoded image(truncated);
        EXPECT_FALSE(image.ok);
        ASSERT_EQ(log.lines().size(), 1u);
        // The source is memory for in-memory data and the path for files, followed by the format
        // and the reason.
        EXPECT_EQ(log.lines()[0], "Image: memory: PNG: pngReaderCallback failed\n");
    }

    e2d_test::TempDir dir;
    const std::string path = dir.file("half.png");
    e2d_test::writeFile(path, std::string(truncated.begin(), truncated.end()));
    {
        LogCapture log;
        Image* image = new Image();
        EXPECT_FALSE(image->initWithImageFile(path));
        // The path is recorded even though decoding failed.
        EXPECT_EQ(image->getFilePath(), path);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "Image: " + path + ": PNG: pngReaderCallback failed\n");
        image->release();
    }
    {
        LogCapture log;
        Image* image = new Image();
        EXPECT_FALSE(image->initWithImageFileThreadSafe(dir.file("missing.png")));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "Image: " + dir.file("missing.png") + ": cannot read the file\n");
        image->release();
    }
    {
        LogCapture log;
        Image* image = new Image();
        EXPECT_FALSE(image->initWithImageData(nullptr, 10));
        const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
        e2d_test::HeapCopy copy(junk);
        EXPECT_FALSE(image->initWithImageData(copy.data(), ssize_t(copy.size())));
        // Null data and unrecognised bytes each give one line.
        EXPECT_EQ(log.lines().size(), 2u);
        image->release();
    }
}

TEST(ImageFile, ReadsThroughTheFileLayerAndTheLoaderThreadNeedsAFullPath)
{
    e2d_test::TempDir dir;
    const Bytes png = e2d_test::writePng(3, 2, 3, e2d_test::gradientPixels(3, 2, 3));
    const std::string path = dir.file("picture.png");
    e2d_test::writeFile(path, std::string(png.begin(), png.end()));

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getWidth(), 3);
    ASSERT_TRUE(image->initWithImageFileThreadSafe(path));
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getHeight(), 2);

    LogCapture log;
    // The loader-thread variant refuses a relative name and clears the data the previous call
    // decoded.
    EXPECT_FALSE(image->initWithImageFileThreadSafe("picture.png"));
    EXPECT_EQ(image->getData(), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Image: picture.png: not a full path\n");

    ASSERT_TRUE(image->initWithImageData(png.data(), ssize_t(png.size())));
    // Decoding from memory resets the recorded path to empty.
    EXPECT_EQ(image->getFilePath(), "");
    image->release();
}

} // namespace
