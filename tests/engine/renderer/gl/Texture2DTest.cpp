/*
 * Checks Texture2D against a live GL context: the pixel-format conversion table, uploads from raw
 * data, decoded images and mipmap levels, unpack alignment, filter parameters, partial updates,
 * text rendering, and the description and size getters. Results are read back through the
 * fixture's draw and read helpers, the GL state itself, GLCallRecorder hooks that count or replace
 * single GL calls, and LogLines, which counts log lines that contain a phrase. Texture2D's default
 * alpha format and PVR premultiplied setting are static, so tests that depend on them set them
 * first instead of relying on an earlier test's value.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/TextureTestSupport.h"
#include "platform/Configuration.h"
#include "foundation/base/Data.h"
#include "director/Director.h"
#include "platform/Device.h"
#include "platform/FontDefinition.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "support/GLCallRecorder.h"

using namespace e2d;
using e2d_test::Bytes;
using e2d_test::GLCallRecorder;
using e2d_test::Held;
using e2d_test::LogLines;
using e2d_test::Rgba;
using PF = Texture2D::PixelFormat;

namespace {

// Empty subclass, so the tests below run with TextureFixture's setup and teardown under their own
// suite name.
class Texture2DTest : public e2d_test::TextureFixture
{
};

GLint getInteger(GLenum name)
{
    // Starts at -1 so that a query that writes nothing shows up as -1 instead of an uninitialised
    // value.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

/** The texture's filters, read with it bound on unit 0; the state cache is forgotten after. */
struct Filters
{
    GLint min;
    GLint mag;
};
// Binds with raw GL calls instead of GLStateCache, so the cache's record of unit 0 is stale
// afterwards; every caller below calls resetGLState once it has the values.
Filters filtersOf(GLuint texture)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Both filters start at -1, so a failed query cannot pass for a real filter enum.
    Filters filters{-1, -1};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters.min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters.mag);
    return filters;
}

// Gives a format's numeric enum value, used only to label SCOPED_TRACE output.
std::string formatName(PF format)
{
    return std::to_string(static_cast<int>(format));
}

} // namespace

// Conversion

TEST(TextureConversionTest, EveryPairOfTheTableGivesExactBytes)
{
    // Two sample pixels per source; the second pixel's alpha 127 has its top bit clear.
    const Bytes i8 = {0xB7, 0x10};
    // Intensity then alpha for each pixel: (0xB7, 0x5A = 90) and (0x10, 0xFF); the AI88 to A8 case
    // expects exactly those alphas, 90 and 255.
    const Bytes ai88 = {0xB7, 0x5A, 0x10, 0xFF};
    // Pixels (200, 100, 50) and (15, 240, 129). Grey weights of 0.299, 0.587 and 0.114 fit every
    // grey in the table: 59.8 + 58.7 + 5.7 = 124.2, so 124.
    const Bytes rgb = {200, 100, 50, 0x0F, 0xF0, 0x81};
    // Pixels (200, 100, 50, 128) and (255, 0, 7, 127). In RGB5A1 the second pixel becomes 0xF800:
    // red 255 >> 3 = 31 shifted by 11, blue 7 >> 3 = 0, and its alpha bit is 127 >> 7 = 0.
    const Bytes rgba = {200, 100, 50, 0x80, 0xFF, 0x00, 0x07, 0x7F};
    // Grey rounds to the nearest level: green is 149.685 and yellow 225.93, which truncation
    // would make 149 and 225.
    const Bytes greenYellowRgb = {0, 255, 0, 255, 255, 0};
    // The same colours with alphas 255 and 9, so the AI88 case shows that alpha is copied
    // alongside the rounded grey.
    const Bytes greenYellowRgba = {0, 255, 0, 255, 255, 255, 0, 9};

    // One conversion and the output it must give for the two sample pixels.
    struct Case
    {
        PF from;
        const Bytes* in;
        PF to;
        // Bytes, or 16-bit words for the 16-bit targets (native order).
        std::vector<unsigned> out;
    };
    // Each row is a supported pair. For I8 0xB7 = 183 to RGB565: 183 >> 3 = 22, 183 >> 2 = 45, so
    // (22 << 11) | (45 << 5) | 22 = 0xB5B6. RGBA4444 takes 183 >> 4 = 0xB three times and alpha
    // 0xF, giving 0xBBBF.
    const Case cases[] = {
        {PF::I8, &i8, PF::RGBA8888, {183, 183, 183, 255, 16, 16, 16, 255}},
        {PF::I8, &i8, PF::RGB888, {183, 183, 183, 16, 16, 16}},
        {PF::I8, &i8, PF::RGB565, {0xB5B6, 0x1082}},
        {PF::I8, &i8, PF::AI88, {183, 255, 16, 255}},
        {PF::I8, &i8, PF::RGBA4444, {0xBBBF, 0x111F}},
        {PF::I8, &i8, PF::RGB5A1, {0xB5AD, 0x1085}},
        {PF::AI88, &ai88, PF::RGBA8888, {183, 183, 183, 90, 16, 16, 16, 255}},
        {PF::AI88, &ai88, PF::RGB888, {183, 183, 183, 16, 16, 16}},
        {PF::AI88, &ai88, PF::RGB565, {0xB5B6, 0x1082}},
        {PF::AI88, &ai88, PF::A8, {90, 255}},
        {PF::AI88, &ai88, PF::I8, {183, 16}},
        {PF::AI88, &ai88, PF::RGBA4444, {0xBBB5, 0x111F}},
        {PF::AI88, &ai88, PF::RGB5A1, {0xB5AC, 0x1085}},
        {PF::RGB888, &rgb, PF::RGBA8888, {200, 100, 50, 255, 15, 240, 129, 255}},
        {PF::RGB888, &rgb, PF::RGB565, {0xCB26, 0x0F90}},
        {PF::RGB888, &rgb, PF::I8, {124, 160}},
        {PF::RGB888, &rgb, PF::AI88, {124, 255, 160, 255}},
        {PF::RGB888, &rgb, PF::RGBA4444, {0xC63F, 0x0F8F}},
        {PF::RGB888, &rgb, PF::RGB5A1, {0xCB0D, 0x0FA1}},
        {PF::RGBA8888, &rgba, PF::RGB888, {200, 100, 50, 255, 0, 7}},
        {PF::RGBA8888, &rgba, PF::RGB565, {0xCB26, 0xF800}},
        {PF::RGBA8888, &rgba, PF::A8, {128, 127}},
        {PF::RGBA8888, &rgba, PF::I8, {124, 77}},
        {PF::RGBA8888, &rgba, PF::AI88, {124, 128, 77, 127}},
        {PF::RGBA8888, &rgba, PF::RGBA4444, {0xC638, 0xF007}},
        {PF::RGBA8888, &rgba, PF::RGB5A1, {0xCB0D, 0xF800}},
        {PF::RGB888, &greenYellowRgb, PF::I8, {150, 226}},
        {PF::RGB888, &greenYellowRgb, PF::AI88, {150, 255, 226, 255}},
        {PF::RGBA8888, &greenYellowRgba, PF::I8, {150, 226}},
        {PF::RGBA8888, &greenYellowRgba, PF::AI88, {150, 255, 226, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("from " + formatName(c.from) + " to " + formatName(c.to));
        const Texture2D::ConvertedPixels converted = Texture2D::convertDataToFormat(
            c.in->data(), static_cast<ssize_t>(c.in->size()), c.from, c.to);
        ASSERT_EQ(converted.format, c.to);
        // A converted result must be in a new buffer, never the caller's pixels.
        ASSERT_NE(converted.data, c.in->data());
        // RGB565, RGBA4444 and RGB5A1 pack a pixel into one 16-bit word and are compared word by
        // word. AI88 is also 16 bits, but as two separate bytes, so it is compared byte by byte.
        const bool words = Texture2D::getBitsPerPixelForFormat(c.to) == 16 && c.to != PF::AI88;
        const std::size_t unit = words ? 2 : 1;
        // The length in bytes is the expected unit count times the unit size; for example, two
        // RGB565 words give 4 bytes.
        ASSERT_EQ(static_cast<std::size_t>(converted.length), c.out.size() * unit);
        for (std::size_t i = 0; i < c.out.size(); ++i)
        {
            unsigned value = converted.data[i];
            if (words)
            {
                std::uint16_t word = 0;
                // memcpy reads the word in native byte order without an unaligned or type-punned
                // access.
                std::memcpy(&word, converted.data + 2 * i, 2);
                value = word;
            }
            EXPECT_EQ(value, c.out[i]) << "unit " << i;
        }
    }
}

// For every pair that has no table row, the same pointer and length come back under the source
// format, with no buffer allocated.
TEST(TextureConversionTest, PairsOutsideTheTableKeepThePixelsWithoutACopy)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case
    {
        PF from;
        PF to;
    };
    // These include identity, AUTO and NONE targets, sources with no row at all (RGB565, A8),
    // compressed and BGRA targets, and pairs such as I8 to A8 that the table leaves out.
    const Case cases[] = {
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGB888, PF::AUTO},     {PF::I8, PF::A8},
        {PF::RGB888, PF::A8},         {PF::RGB565, PF::RGBA8888}, {PF::RGBA8888, PF::BGRA8888},
        {PF::A8, PF::RGBA8888},       {PF::RGBA8888, PF::ETC},    {PF::RGBA8888, PF::NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("from " + formatName(c.from) + " to " + formatName(c.to));
        const Texture2D::ConvertedPixels converted = Texture2D::convertDataToFormat(
            pixels.data(), static_cast<ssize_t>(pixels.size()), c.from, c.to);
        EXPECT_EQ(converted.data, pixels.data());
        EXPECT_EQ(converted.length, static_cast<ssize_t>(pixels.size()));
        EXPECT_EQ(converted.format, c.from);
        EXPECT_EQ(converted.buffer, nullptr);
    }
}

// Uploads

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength)
{
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the row's byte length.
    // For example, 3 RGB pixels give 9 bytes and alignment 1, 4 give 12 and 4, 2 RGBA pixels give
    // 8 and 8, and 1 AI88 pixel gives 2 and 2.
    struct Case
    {
        PF format;
        int width;
        GLint alignment;
    };
    const Case cases[] = {
        {PF::RGB888, 3, 1}, {PF::RGB888, 4, 4}, {PF::RGBA8888, 2, 8}, {PF::AI88, 1, 2},
        {PF::RGB888, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(formatName(c.format) + ", " + std::to_string(c.width) + " pixels a row");
        const int bytesPerPixel = static_cast<int>(Texture2D::getBitsPerPixelForFormat(c.format)) / 8;
        // Two rows of the given width, so the alignment must also serve the second row's start.
        const Bytes pixels(static_cast<std::size_t>(c.width * 2 * bytesPerPixel), 0x7F);
        Held<Texture2D> texture(new Texture2D());
        // Starting from 4 makes a change visible in each case that expects another value.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          c.format, c.width, 2, Size(1, 1)));
        EXPECT_EQ(getInteger(GL_UNPACK_ALIGNMENT), c.alignment);
    }
}

TEST_F(Texture2DTest, ThreeRgbPixelsARowUploadEveryRowInPlace)
{
    // Two rows of 9 bytes: with any alignment above 1 the second row would be read 3 bytes late.
    const Bytes pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    Held<Texture2D> texture(new Texture2D());
    // The content size argument of 9 x 9 is passed on purpose to show that the pixel dimensions
    // decide the content size.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 18, PF::RGB888, 3, 2, Size(9, 9)));
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(3, 2))) << "the content size argument is not used";
    drawTexture(texture.get());
    // The first and last pixel of each row are checked, so a misread second row would show at (0,
    // 1).
    EXPECT_EQ(drawnTexel(texture.get(), 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 2, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 0, 1), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 2, 1), (Rgba{70, 80, 90, 255}));
}

TEST_F(Texture2DTest, ImagesOfEachKindAreDrawnAsDecoded)
{
    // AUTO lets each image keep its decoded format, which the cases below expect.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    const Bytes grey = {0, 90, 180, 255};
    const Bytes greyAlpha = {0, 255, 90, 30, 180, 200, 255, 0};
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 30, 60, 90};
    const Bytes rgba = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};

    struct Case
    {
        const char* name;
        Held<Image> image;
        PF format;
        std::vector<Rgba> texels; // (0,0), (1,0), (0,1), (1,1)
    };
    // A grey PNG becomes I8, grey with alpha becomes AI88, RGB stays RGB888 and raw RGBA stays
    // RGBA8888. The expected texels widen each pixel to RGBA with opaque alpha where the source
    // has none.
    Case cases[] = {
        {"grey PNG", e2d_test::decodeImage(e2d_test::writePng(2, 2, 1, grey)), PF::I8,
         {{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}, {255, 255, 255, 255}}},
        {"grey and alpha PNG", e2d_test::decodeImage(e2d_test::writePng(2, 2, 2, greyAlpha)),
         PF::AI88, {{0, 0, 0, 255}, {90, 90, 90, 30}, {180, 180, 180, 200}, {255, 255, 255, 0}}},
        {"RGB PNG", e2d_test::decodeImage(e2d_test::writePng(2, 2, 3, rgb)), PF::RGB888,
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {30, 60, 90, 255}}},
        {"raw RGBA", e2d_test::rawImage(2, 2, rgba), PF::RGBA8888,
         {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.image, nullptr);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(c.image.get()));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->getBitsPerPixelForFormat(), Texture2D::getBitsPerPixelForFormat(c.format));
        clearScreen();
        drawTexture(texture.get(), 4, 4);
        // i % 2 and i / 2 walk the four texels in the order of the texels list: (0,0), (1,0),
        // (0,1), (1,1).
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(drawnTexel(texture.get(), i % 2, i / 2, 4, 4), c.texels[static_cast<std::size_t>(i)])
                << "texel " << i % 2 << ", " << i / 2;
    }
}

TEST_F(Texture2DTest, TheDefaultAlphaFormatDecidesWhatImagesBecome)
{
    const Bytes rgb = e2d_test::gradientPixels(8, 8, 3);
    const Bytes grey = {0, 90, 180, 255};
    const Held<Image> jpeg = e2d_test::decodeImage(e2d_test::writeJpeg(8, 8, 3, rgb));
    const Held<Image> greyPng = e2d_test::decodeImage(e2d_test::writePng(2, 2, 1, grey));
    ASSERT_NE(jpeg, nullptr);
    ASSERT_NE(greyPng, nullptr);

    struct Case
    {
        PF defaultFormat;
        Image* image;
        PF expected;
    };
    // RGBA8888 as the default turns both a JPEG and a grey PNG into RGBA8888. AUTO keeps RGB888
    // and I8. RGBA4444 converts the JPEG to that format.
    const Case cases[] = {
        {PF::RGBA8888, jpeg.get(), PF::RGBA8888},
        {PF::RGBA8888, greyPng.get(), PF::RGBA8888},
        {PF::AUTO, jpeg.get(), PF::RGB888},
        {PF::AUTO, greyPng.get(), PF::I8},
        {PF::RGBA4444, jpeg.get(), PF::RGBA4444},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("default " + formatName(c.defaultFormat) + ", image " +
                     formatName(c.image->getRenderFormat()));
        Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(c.image));
        EXPECT_EQ(texture->getPixelFormat(), c.expected);
        // Only RGBA8888 textures are read back, since those are the cases that were widened from
        // narrower images.
        if (c.expected != PF::RGBA8888)
            continue;
        // A JPEG gains opaque alpha; grey keeps R = G = B.
        const Bytes texels = readTexture(texture.get());
        ASSERT_EQ(texels.size(), static_cast<std::size_t>(c.image->getWidth() * c.image->getHeight() * 4));
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            EXPECT_EQ(texels[i + 3], 255) << "texel " << i / 4;
            if (c.image == greyPng.get())
            {
                // The grey PNG is 2 x 2 with one value per pixel, so texel i / 4 takes grey[i /
                // 4].
                EXPECT_EQ(texels[i], grey[i / 4]);
                EXPECT_EQ(texels[i + 1], texels[i]);
                EXPECT_EQ(texels[i + 2], texels[i]);
            }
        }
    }
}

TEST_F(Texture2DTest, AnImageOnePixelOverTheLargestTextureIsRefused)
{
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    // A width equal to the GL limit must succeed and one pixel more must fail; both are one row
    // high.
    for (int width : {maxSize, maxSize + 1})
    {
        SCOPED_TRACE(width);
        const Held<Image> image = e2d_test::rawImage(width, 1, Bytes(static_cast<std::size_t>(width) * 4, 9));
        ASSERT_NE(image, nullptr);
        LogLines log;
        Held<Texture2D> texture(new Texture2D());
        EXPECT_EQ(texture->initWithImage(image.get()), width == maxSize);
        // A refused image leaves the name 0, so the size check comes before any GL texture is
        // made.
        EXPECT_EQ(texture->getName() != 0, width == maxSize) << "nothing is made for a refused image";
        EXPECT_EQ(log.countContaining("larger than the largest texture"), width == maxSize ? 0 : 1);
    }
}

TEST_F(Texture2DTest, FormatsWithoutATableRowFailWithALogLine)
{
    // An image whose decoding failed has no pixels and the format NONE.
    Held<Image> broken(new Image());
    const Bytes junk = {1, 2, 3, 4};
    // Four bytes of junk fail to decode, which yields the NONE format and no pixels.
    ASSERT_FALSE(broken->initWithImageData(junk.data(), 4));
    ASSERT_EQ(broken->getRenderFormat(), PF::NONE);
    LogLines log;
    Held<Texture2D> fromBroken(new Texture2D());
    EXPECT_FALSE(fromBroken->initWithImage(broken.get()));
    EXPECT_EQ(log.countContaining("Texture2D: the image holds no pixels"), 1);
    EXPECT_EQ(fromBroken->getName(), 0u);

    // Eight zero bytes as one compressed 4 x 4 level; the format is refused before its bytes
    // matter.
    const Bytes blocks(8, 0);
    Texture2D::MipmapInfo level;
    level.address = blocks.data();
    level.len = 8;
    Held<Texture2D> dxt1(new Texture2D());
    EXPECT_FALSE(dxt1->initWithMipmaps(&level, 1, PF::S3TC_DXT1, 4, 4));
    EXPECT_EQ(log.countContaining("pixel format 15 cannot be uploaded"), 1);
    EXPECT_EQ(dxt1->getName(), 0u);
    // The refused texture keeps 0 bits per pixel, the value it has before any upload.
    EXPECT_EQ(dxt1->getBitsPerPixelForFormat(), 0u);
}

TEST_F(Texture2DTest, ALevelShorterThanItsSizeFailsTheTexture)
{
    const Bytes pixels(16, 200);
    struct Case
    {
        const char* name;
        std::vector<ssize_t> lengths;
        int width;
        bool made;
    };
    // A 2 x 2 RGBA level needs 16 bytes, so 15 fails. A 4 x 1 base needs 16, its 2 x 1 level 8 and
    // its 1 x 1 level 4, so 7 for the second level fails.
    const Case cases[] = {
        {"2 x 2 RGBA with 15 bytes", {15}, 2, false},
        {"2 x 2 RGBA with 16 bytes", {16}, 2, true},
        {"4 x 1 then a short 2 x 1 level", {16, 7}, 4, false},
        {"4 x 1, 2 x 1 and 1 x 1", {16, 8, 4}, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Texture2D::MipmapInfo> levels;
        for (ssize_t length : c.lengths)
        {
            Texture2D::MipmapInfo level;
            level.address = pixels.data();
            level.len = length;
            levels.push_back(level);
        }
        LogLines log;
        Held<Texture2D> texture(new Texture2D());
        // The height is 4 / width: 2 x 2 for width 2 and 4 x 1 for width 4, which keeps the base
        // level at 16 bytes.
        EXPECT_EQ(texture->initWithMipmaps(levels.data(), static_cast<int>(levels.size()),
                                           PF::RGBA8888, c.width, 4 / c.width),
                  c.made);
        // A failed case writes one log line containing "need"; a made one writes none.
        EXPECT_EQ(log.countContaining("need"), c.made ? 0 : 1);
        EXPECT_EQ(texture->getName() != 0, c.made);
    }
}

TEST_F(Texture2DTest, MipmapsUploadEveryLevelWithMipmapFilters)
{
    // 4 x 4, 2 x 2 and 1 x 1: three colours.
    Bytes pixels;
    for (const Rgba& colour : {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255}})
    {
        // 16 pixels of the first colour while the buffer is empty, 4 once it holds 64 bytes, then
        // 1. This gives 64 + 16 + 4 = 84 bytes.
        const int count = pixels.empty() ? 16 : pixels.size() == 64 ? 4 : 1;
        for (int i = 0; i < count; ++i)
            pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
    ASSERT_EQ(pixels.size(), 84u);
    Texture2D::MipmapInfo levels[3];
    // Levels start at byte offsets 0, 64 and 80, matching the 4 x 4, 2 x 2 and 1 x 1 sizes.
    levels[0].address = pixels.data();
    levels[0].len = 64;
    levels[1].address = pixels.data() + 64;
    levels[1].len = 16;
    levels[2].address = pixels.data() + 80;
    levels[2].len = 4;
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // The mipmap upload leaves the unpack alignment at 1.
    EXPECT_EQ(getInteger(GL_UNPACK_ALIGNMENT), 1);
    const Filters filters = filtersOf(texture->getName());
    resetGLState();
    // With mipmaps the minification filter picks the nearest level and filters linearly within it.
    EXPECT_EQ(filters.min, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(filters.mag, GL_LINEAR);
    // The texture's program is the cached position-texture shader.
    EXPECT_NE(texture->getGLProgram(), nullptr);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));

    // Alias filtering on a mipmapped texture keeps mipmap selection, giving
    // GL_NEAREST_MIPMAP_NEAREST for minification.
    texture->setAliasTexParameters();
    EXPECT_EQ(filtersOf(texture->getName()).min, GL_NEAREST_MIPMAP_NEAREST);
    resetGLState();
}

TEST_F(Texture2DTest, AMipmappedPvrKeepsItsFormatAndReportsNoPremultipliedAlpha)
{
    // The pixel-format word handed to the PVR v3 writer, as its name gives it.
    constexpr std::uint64_t kPVR3RGBA8888 = 0x0808080861626772ull;
    constexpr std::uint32_t kPremultipliedFlag = 0x02;
    // 4 x 4, 2 x 2, 1 x 1.
    const Held<Image> pvr = e2d_test::decodeImage(
        e2d_test::pvr3File(4, 4, kPVR3RGBA8888, 3, Bytes(84, 0x80), kPremultipliedFlag));
    ASSERT_NE(pvr, nullptr);
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 3);
    Held<Texture2D> texture(new Texture2D());
    // RGB565 is requested but ignored: the texture keeps the file's format.
    ASSERT_TRUE(texture->initWithImage(pvr.get(), PF::RGB565));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(texture->hasMipmaps());
    // Although the file is written with the premultiplied flag, the texture reports no
    // premultiplied alpha.
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
}

TEST_F(Texture2DTest, PremultipliedAlphaComesFromTheImageOrThePvrSetting)
{
    constexpr std::uint32_t kPVR2RGBA8888 = 18;
    const Bytes rgba(16, 0x40);
    struct Case
    {
        const char* name;
        Held<Image> image;
        bool pvrSetting;
        bool premultiplied;
    };
    // Raw images carry their own flag, whatever the PVR setting. PVR v2 images follow the setting
    // in force when the texture is made.
    Case cases[] = {
        {"raw, premultiplied", e2d_test::rawImage(2, 2, rgba, true), true, true},
        {"raw, straight", e2d_test::rawImage(2, 2, rgba, false), true, false},
        {"PVR v2, setting on", e2d_test::decodeImage(e2d_test::pvr2File(2, 2, kPVR2RGBA8888, rgba)),
         true, true},
        {"PVR v2, setting off", e2d_test::decodeImage(e2d_test::pvr2File(2, 2, kPVR2RGBA8888, rgba)),
         false, false},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.image, nullptr);
        // The setting is static, so each case sets it before creating its texture.
        Texture2D::setPVRImagesHavePremultipliedAlpha(c.pvrSetting);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(c.image.get()));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
    }
}

TEST_F(Texture2DTest, AnErrorLeftByEarlierGLWorkIsLoggedAndDoesNotFailTheUpload)
{
    glEnable(0x1234); // GL_INVALID_ENUM, left pending
    LogLines log;
    const Bytes pixels(16, 1);
    Held<Texture2D> texture(new Texture2D());
    EXPECT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    // The error left pending is logged once, as its code 0x0500, and the upload still succeeds.
    EXPECT_EQ(log.countContaining("OpenGL error 0x0500"), 1) << log.joined();
    // The error queue is empty afterwards, so the pending error was read and not left for later GL
    // work.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, AnUploadErrorFailsTheTexture)
{
    const Held<Image> image = e2d_test::rawImage(2, 2, Bytes(16, 7));
    ASSERT_NE(image, nullptr);
    GLCallRecorder recorder;
    bool uploaded = false;
    // The flag turns true at the first upload, so errors before it read as none.
    recorder.calls().TexImage2D.onCall = [&](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                             GLenum, const void*) { uploaded = true; };
    // The driver runs out of memory for the upload.
    recorder.calls().GetError.replacement = [&]() -> GLenum {
        return uploaded ? GL_OUT_OF_MEMORY : GL_NO_ERROR;
    };
    LogLines log;
    Held<Texture2D> texture(new Texture2D());
    EXPECT_FALSE(texture->initWithImage(image.get()));
    EXPECT_EQ(log.countContaining("failed: OpenGL error 0x0505"), 1) << log.joined();
    // The failed texture keeps a width of 0 instead of the image's 2.
    EXPECT_EQ(texture->getPixelsWide(), 0);
}

TEST_F(Texture2DTest, InitialisingAgainReplacesTheGLTexture)
{
    const Bytes pixels(16, 1);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    const GLuint first = texture->getName();
    GLuint deleted = 0;
    {
        // The recorder lives only in this block, so just the second initialisation's calls are
        // counted.
        GLCallRecorder recorder;
        recorder.calls().DeleteTextures.onCall = [&](GLsizei, const GLuint* names) { deleted = names[0]; };
        // Four bytes are enough for 2 x 2 A8. The earlier GL texture must be deleted exactly once,
        // and a new name made.
        ASSERT_TRUE(texture->initWithData(pixels.data(), 4, PF::A8, 2, 2, Size()));
        EXPECT_EQ(recorder.calls().DeleteTextures.count, 1);
    }
    EXPECT_EQ(deleted, first);
    EXPECT_EQ(texture->getPixelFormat(), PF::A8);
    EXPECT_NE(texture->getName(), 0u);
}

// Filtering

TEST_F(Texture2DTest, AliasFilteringTwiceMakesOneSetOfGLCalls)
{
    const Bytes pixels(16, 1);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    {
        GLCallRecorder recorder;
        texture->setAliasTexParameters();
        const int first = recorder.calls().TexParameteri.count;
        texture->setAliasTexParameters();
        // The first call sets both filters, min and mag, so it makes two TexParameteri calls; the
        // second makes none because the alias state is unchanged.
        EXPECT_EQ(first, 2);
        EXPECT_EQ(recorder.calls().TexParameteri.count, first) << "the second call makes none";
    }
    Filters filters = filtersOf(texture->getName());
    resetGLState();
    EXPECT_EQ(filters.min, GL_NEAREST);
    EXPECT_EQ(filters.mag, GL_NEAREST);

    // Switching back to anti-aliasing sets both filters to linear.
    texture->setAntiAliasTexParameters();
    filters = filtersOf(texture->getName());
    resetGLState();
    EXPECT_EQ(filters.min, GL_LINEAR);
    EXPECT_EQ(filters.mag, GL_LINEAR);

    // The flag chooses the filters of the next upload too.
    texture->setAliasTexParameters();
    // Initialising again keeps the alias choice and applies nearest filtering to the new upload.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    EXPECT_EQ(filtersOf(texture->getName()).min, GL_NEAREST);
    resetGLState();
}

TEST_F(Texture2DTest, FilterChangesReachTheTextureEvenWithAnotherUnitActive)
{
    const Bytes pixels(16, 1);
    Held<Texture2D> a(new Texture2D());
    Held<Texture2D> b(new Texture2D());
    ASSERT_TRUE(a->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    ASSERT_TRUE(b->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    // A on unit 0, B on unit 1, A on unit 0 again: the cache makes no call for the last one,
    // so unit 1 stays active.
    GLStateCache::bindTexture2DN(0, a->getName());
    GLStateCache::bindTexture2DN(1, b->getName());
    GLStateCache::bindTexture2DN(0, a->getName());
    // This precondition makes the test meaningful: a filter call that used the active unit would
    // hit B.
    ASSERT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);

    a->setAliasTexParameters();
    const Filters filtersA = filtersOf(a->getName());
    const Filters filtersB = filtersOf(b->getName());
    resetGLState();
    EXPECT_EQ(filtersA.min, GL_NEAREST);
    // B must still have the linear filters it was made with, so only A's binding was changed.
    EXPECT_EQ(filtersB.min, GL_LINEAR) << "B on unit 1 keeps its filter";
    EXPECT_EQ(filtersB.mag, GL_LINEAR);
}

// Partial updates

TEST_F(Texture2DTest, UpdateWithDataReplacesARectangleWhateverTheLastAlignment)
{
    // 8 RGB pixels a row (24 bytes) leave the alignment at 8; the update's rows are 9 bytes.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    // 8 RGB pixels a row give 24 bytes, divisible by 8, hence the alignment checked below.
    const Bytes pixels(8 * 2 * 3, 0);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(pixels.data(), 48, PF::RGB888, 8, 2, Size()));
    ASSERT_EQ(getInteger(GL_UNPACK_ALIGNMENT), 8);
    const Bytes patch = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const e2d_test::HeapCopy exact(patch);
    // Writes a 3 x 2 patch at column 5, row 0, so columns 5 to 7 of both rows change. With a
    // leftover alignment of 8, the second 9-byte row would be read from byte 16 instead of 9.
    EXPECT_TRUE(texture->updateWithData(exact.data(), 5, 0, 3, 2));
    drawTexture(texture.get());
    // Column 4 lies outside the patch and stays black.
    EXPECT_EQ(drawnTexel(texture.get(), 4, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 5, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 7, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 5, 1), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(drawnTexel(texture.get(), 7, 1), (Rgba{70, 80, 90, 255}));
}

TEST_F(Texture2DTest, UpdateWithDataRefusesWhatGLCannotTake)
{
    const Bytes pixels(64, 0);
    Held<Texture2D> empty(new Texture2D());
    // An uninitialised texture refuses any update.
    EXPECT_FALSE(empty->updateWithData(pixels.data(), 0, 0, 1, 1));

    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(pixels.data(), 64, PF::RGBA8888, 4, 4, Size()));
    struct Case
    {
        const void* data;
        int x, y, w, h;
    };
    // Null data; x 3 plus width 2 past a width of 4; row 4 past the last row 3; a negative x; a
    // negative width.
    const Case cases[] = {
        {nullptr, 0, 0, 1, 1}, {pixels.data(), 3, 0, 2, 1}, {pixels.data(), 0, 4, 1, 1},
        {pixels.data(), -1, 0, 1, 1}, {pixels.data(), 0, 0, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.w) +
                     " x " + std::to_string(c.h));
        LogLines log;
        GLCallRecorder recorder;
        EXPECT_FALSE(texture->updateWithData(c.data, c.x, c.y, c.w, c.h));
        // Each refused update makes no TexSubImage2D call and writes one log line containing
        // "refused".
        EXPECT_EQ(recorder.calls().TexSubImage2D.count, 0);
        EXPECT_EQ(log.countContaining("refused"), 1);
    }
}

// Text

TEST_F(Texture2DTest, TextAlignmentsReachTheDeviceAsTheirCodes)
{
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    struct Case
    {
        TextVAlignment vertical;
        TextHAlignment horizontal;
        Device::TextAlign code;
        Device::TextAlign other;
    };
    // Each case gives the device code expected for its vertical and horizontal pair as a raw
    // number, plus a different alignment whose output must not match.
    const Case cases[] = {
        {TextVAlignment::CENTER, TextHAlignment::LEFT, static_cast<Device::TextAlign>(0x31),
         Device::TextAlign::TOP},
        {TextVAlignment::BOTTOM, TextHAlignment::CENTER, static_cast<Device::TextAlign>(0x23),
         Device::TextAlign::CENTER},
        {TextVAlignment::TOP, TextHAlignment::RIGHT, static_cast<Device::TextAlign>(0x12),
         Device::TextAlign::TOP_LEFT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("code " + std::to_string(static_cast<int>(c.code)));
        FontDefinition definition;
        definition.fontSize = 16;
        definition.dimensions = Size(96, 48);
        definition.vertAlignment = c.vertical;
        definition.alignment = c.horizontal;

        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithString("Hi", definition));
        ASSERT_EQ(texture->getPixelsWide(), 96);
        ASSERT_EQ(texture->getPixelsHigh(), 48);

        int width = 0;
        int height = 0;
        bool premultiplied = false;
        const Data expected =
            Device::getTextureDataForText("Hi", definition, c.code, width, height, premultiplied);
        const Data elsewhere =
            Device::getTextureDataForText("Hi", definition, c.other, width, height, premultiplied);
        // 96 x 48 RGBA is 18432 bytes.
        ASSERT_EQ(expected.getSize(), 96 * 48 * 4);
        const Bytes texels = readTexture(texture.get());
        ASSERT_EQ(texels.size(), 96u * 48u * 4u);
        EXPECT_EQ(std::memcmp(texels.data(), expected.getBytes(), texels.size()), 0);
        EXPECT_NE(std::memcmp(texels.data(), elsewhere.getBytes(), texels.size()), 0)
            << "the comparison tells the alignments apart";
        // The texture's premultiplied flag matches what the device reported for the text.
        EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
    }
}

TEST_F(Texture2DTest, ChineseTextInTheSystemFontDrawsOnTheView)
{
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    FontDefinition definition;
    definition.fontSize = 32;
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("\u4f53\u529b", definition)); // "体力"
    const int width = texture->getPixelsWide();
    const int height = texture->getPixelsHigh();
    // Two 32-pixel glyphs should give at least 48 pixels of width and 24 of height, even with
    // tight bounds.
    ASSERT_GE(width, 48) << "two ideographs of 32 pixels";
    ASSERT_GE(height, 24);

    clearScreen();
    drawTexture(texture.get());
    // Each character's half of the drawn text holds ink, read back from the view; the halves
    // differ, so they are two real glyphs, not two missing-glyph boxes.
    const int half = width / 2;
    int ink[2] = {0, 0};
    int differing = 0;
    // A texel counts as ink when its drawn alpha is above 128. The left and right halves are
    // compared texel by texel at the same offset.
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < half; ++column)
        {
            const bool left = drawnTexel(texture.get(), column, row)[3] > 128;
            const bool right = drawnTexel(texture.get(), column + half, row)[3] > 128;
            ink[0] += left ? 1 : 0;
            ink[1] += right ? 1 : 0;
            differing += left != right ? 1 : 0;
        }
    }
    // The threshold of 40 texels in each half and in the difference rules out a blank texture and
    // two identical boxes.
    EXPECT_GT(ink[0], 40);
    EXPECT_GT(ink[1], 40);
    EXPECT_GT(differing, 40);
}

TEST_F(Texture2DTest, TextWithoutCharactersOrWithAnUnknownAlignmentMakesNoTexture)
{
    FontDefinition definition;
    definition.fontSize = 16;
    Held<Texture2D> texture(new Texture2D());
    // Null and empty strings both fail without making a texture.
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    EXPECT_FALSE(texture->initWithString("", definition));
    // 3 is outside the TextVAlignment values used above; the log line names it by that number.
    definition.vertAlignment = static_cast<TextVAlignment>(3);
    LogLines log;
    EXPECT_FALSE(texture->initWithString("Hi", definition));
    EXPECT_EQ(log.countContaining("vertical text alignment 3"), 1);
    // No GL texture is left behind by any of the failures.
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(Texture2DTest, TextIsConvertedToTheDefaultAlphaFormat)
{
    // Text is rendered as RGBA and then converted to this default format.
    Texture2D::setDefaultAlphaPixelFormat(PF::A8);
    FontDefinition definition;
    definition.fontSize = 16;
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("Hi", definition));
    EXPECT_EQ(texture->getPixelFormat(), PF::A8);
}

// Description and sizes

TEST_F(Texture2DTest, DescriptionAndSizesFollowTheUpload)
{
    // 64 x 32 AI88 at 2 bytes per pixel is 4096 bytes.
    const Bytes pixels(64 * 32 * 2, 0);
    Held<Texture2D> texture(new Texture2D());
    // Before any upload the texture reports 0 bits per pixel.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::AI88,
                                      64, 32, Size()));
    char expected[128];
    // The description carries the GL name, the pixel dimensions and the texture coordinates, which
    // are 1.00 here because the data fills the texture.
    std::snprintf(expected, sizeof expected,
                  "<Texture2D | Name = %u | Dimensions = 64 x 32 | Coordinates = (1.00, 1.00)>",
                  texture->getName());
    EXPECT_EQ(texture->getDescription(), expected);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 16u);
    EXPECT_TRUE(texture->getContentSize().equals(Size(64, 32)));
    // A content scale of 2 halves the point size to 32 x 16, while the pixel size stays 64 x 32.
    director()->setContentScaleFactor(2.0f);
    EXPECT_TRUE(texture->getContentSize().equals(Size(32, 16)));
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(64, 32)));
}

TEST_F(Texture2DTest, ANewDirectorSetsTheTextureDefaultsFromTheConfiguration)
{
    constexpr std::uint32_t kPVR2RGBA8888 = 18;
    // Non-default values are set first, so a reset by the new director is visible.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    Texture2D::setPVRImagesHavePremultipliedAlpha(true);
    // Ending the director and running the loop once replaces it; attachView then gives the new one
    // a view.
    director()->end();
    director()->mainLoop();
    attachView();

    // Nothing stores the two keys, so their defaults apply: RGBA8888 and no premultiplied PVR.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA8888);
    const Held<Image> pvr =
        e2d_test::decodeImage(e2d_test::pvr2File(2, 2, kPVR2RGBA8888, Bytes(16, 0x40)));
    ASSERT_NE(pvr, nullptr);
    // This PVR does not record whether its alpha is premultiplied, so the texture uses the static
    // setting, which the new director has reset to false.
    ASSERT_FALSE(pvr->isPremultipliedAlphaKnown());
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(pvr.get()));
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
}
