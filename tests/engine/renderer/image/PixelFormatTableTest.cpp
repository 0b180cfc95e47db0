/*
 * Pins the texture pixel format table row by row. The first test lists the thirteen formats that
 * have a row and compares every field with what findPixelFormatInfo returns. It also checks that
 * this pointer is the map's own entry and that the map is one shared object. The second test
 * checks that formats with no row give null rather than a read.
 */
#include <gtest/gtest.h>

#include <string>

#include "renderer/Texture2D.h"

using e2d::Texture2D;
using PixelFormat = Texture2D::PixelFormat;

namespace {

// One expected table row: the three GL enums, bits per pixel, and whether the format is compressed
// or has alpha.
struct Row
{
    PixelFormat format;
    GLenum internalFormat;
    GLenum glFormat;
    GLenum type;
    int bpp;
    bool compressed;
    bool alpha;
};

// Compressed rows carry no separate GL format or type, and the table is expected to hold all bits
// set in both fields.
constexpr GLenum kAllBits = 0xFFFFFFFFu;

TEST(PixelFormatTable, HoldsExactlyTheThirteenUploadableFormats)
{
    const Row rows[] = {
        {PixelFormat::BGRA8888, 0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
        {PixelFormat::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PixelFormat::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PixelFormat::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PixelFormat::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PixelFormat::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PixelFormat::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PixelFormat::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PixelFormat::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PixelFormat::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kAllBits, kAllBits, 2, true, false},
        {PixelFormat::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kAllBits, kAllBits, 2, true, true},
        {PixelFormat::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kAllBits, kAllBits, 4, true, false},
        {PixelFormat::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kAllBits, kAllBits, 4, true, true},
    };
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoMap();
    // The count check means a row added to the table without one here fails the test.
    EXPECT_EQ(table.size(), sizeof(rows) / sizeof(rows[0]));
    // A second call must return the same map object, not a fresh copy.
    EXPECT_EQ(&Texture2D::getPixelFormatInfoMap(), &table);
    for (const Row& row : rows)
    {
        SCOPED_TRACE("format " + std::to_string(int(row.format)));
        const Texture2D::PixelFormatInfo* info = Texture2D::findPixelFormatInfo(row.format);
        ASSERT_NE(info, nullptr);
        // The lookup must point into the map itself, so callers read the shared entry.
        EXPECT_EQ(info, &table.at(row.format));
        EXPECT_EQ(info->internalFormat, row.internalFormat);
        EXPECT_EQ(info->format, row.glFormat);
        EXPECT_EQ(info->type, row.type);
        EXPECT_EQ(info->bpp, row.bpp);
        EXPECT_EQ(info->compressed, row.compressed);
        EXPECT_EQ(info->alpha, row.alpha);
    }
}

TEST(PixelFormatTable, CodesWithoutARowAreAnsweredNotRead)
{
    // These are named formats with no row, plus one code past the named range and one negative
    // code; each must give null.
    const PixelFormat missing[] = {PixelFormat::AUTO,      PixelFormat::NONE,      PixelFormat::ETC,
                                   PixelFormat::S3TC_DXT1, PixelFormat::S3TC_DXT3, PixelFormat::S3TC_DXT5,
                                   PixelFormat::ATC_RGB,   PixelFormat::ATC_EXPLICIT_ALPHA,
                                   PixelFormat::ATC_INTERPOLATED_ALPHA, static_cast<PixelFormat>(21),
                                   static_cast<PixelFormat>(-2)};
    for (PixelFormat format : missing)
    {
        SCOPED_TRACE("format " + std::to_string(int(format)));
        EXPECT_EQ(Texture2D::findPixelFormatInfo(format), nullptr);
    }
}

} // namespace
