/*
 * Tests that FreeTypeBitmap::read turns FreeType bitmaps in mono, 8-bit, 2-bit and 4-bit gray
 * modes into one byte per pixel, top row first, honouring the pitch in both directions, and that
 * other pixel modes are refused without any write. bitmapOf wraps a caller's buffer in a zeroed
 * FT_Bitmap, and readAll reads it into tightly packed output prefilled with 0xEE, so any byte left
 * unwritten shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/linux/FreeTypeBitmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

FT_Bitmap bitmapOf(unsigned char* buffer, unsigned int width, unsigned int rows, int pitch,
                   unsigned char mode, unsigned short grays = 256)
{
    FT_Bitmap bitmap;
    // Zeroing first leaves every field not set below, such as the palette, at zero.
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.buffer = buffer;
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = pitch;
    bitmap.pixel_mode = mode;
    bitmap.num_grays = grays;
    return bitmap;
}

Bytes readAll(const FT_Bitmap& bitmap)
{
    // The output stride equals the width, so rows come out packed with no padding.
    Bytes out(bitmap.width * bitmap.rows, 0xEE);
    EXPECT_TRUE(e2d::FreeTypeBitmap::read(bitmap, out.data(), bitmap.width));
    return out;
}

TEST(FreeTypeBitmapTest, MonoRowsAreUnpackedWithinTheirPitch)
{
    // 9 pixels a row take two bytes; rows are 2 bytes apart. Only the exact bytes are allocated.
    Bytes buffer = {0xAA, 0x80, 0x01, 0x00};
    // 0xAA is 10101010, which gives 255 and 0 in turn for the first eight pixels; the top bit of
    // 0x80 gives the ninth. The second row's 0x01 lights only its eighth pixel.
    const FT_Bitmap bitmap = bitmapOf(buffer.data(), 9, 2, 2, FT_PIXEL_MODE_MONO);
    const Bytes expected = {255, 0, 255, 0, 255, 0, 255, 0, 255,
                            0,   0, 0,   0, 0,   0, 0,   255, 0};
    EXPECT_EQ(readAll(bitmap), expected);
}

TEST(FreeTypeBitmapTest, BottomUpGrayIsReadTopRowFirst)
{
    // A negative pitch: memory holds the bottom row first.
    Bytes buffer = {7, 8, 9, 1, 2, 3};
    // The top row starts one row from the end of memory, so 1, 2, 3 at offset 3 is read first.
    const FT_Bitmap bitmap = bitmapOf(buffer.data(), 3, 2, -3, FT_PIXEL_MODE_GRAY);
    EXPECT_EQ(readAll(bitmap), (Bytes{1, 2, 3, 7, 8, 9}));
    EXPECT_FALSE(e2d::FreeTypeBitmap::isTightGray(bitmap));
}

TEST(FreeTypeBitmapTest, PaddedGraySkipsThePadding)
{
    Bytes buffer = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF};
    // A pitch of 4 for 3 pixels leaves one padding byte per row that must not reach the output;
    // the 3-wide bitmap with pitch 3 counts as tight.
    const FT_Bitmap bitmap = bitmapOf(buffer.data(), 3, 2, 4, FT_PIXEL_MODE_GRAY);
    EXPECT_EQ(readAll(bitmap), (Bytes{1, 2, 3, 4, 5, 6}));
    Bytes tight = {1, 2, 3};
    EXPECT_TRUE(e2d::FreeTypeBitmap::isTightGray(bitmapOf(tight.data(), 3, 1, 3, FT_PIXEL_MODE_GRAY)));
}

TEST(FreeTypeBitmapTest, TwoAndFourBitGraysScaleToFullRange)
{
    Bytes two = {0x1B};  // 0, 1, 2, 3
    // Levels scale by 255 over the highest level: 2-bit values are multiplied by 85 and 4-bit
    // values by 17, so 8 becomes 136.
    EXPECT_EQ(readAll(bitmapOf(two.data(), 4, 1, 1, FT_PIXEL_MODE_GRAY2, 4)),
              (Bytes{0, 85, 170, 255}));
    Bytes four = {0x0F, 0x80};  // 0, 15, 8
    EXPECT_EQ(readAll(bitmapOf(four.data(), 3, 1, 2, FT_PIXEL_MODE_GRAY4, 16)),
              (Bytes{0, 255, 136}));
}

TEST(FreeTypeBitmapTest, OtherModesAreNotRead)
{
    Bytes buffer(12, 0x55);
    for (unsigned char mode : {FT_PIXEL_MODE_LCD, FT_PIXEL_MODE_LCD_V, FT_PIXEL_MODE_BGRA,
                               FT_PIXEL_MODE_NONE})
    {
        // Each unsupported mode must fail both isReadable and read, and the 0xEE sentinel shows
        // that read wrote nothing.
        const FT_Bitmap bitmap = bitmapOf(buffer.data(), 1, 1, 4, mode);
        EXPECT_FALSE(e2d::FreeTypeBitmap::isReadable(bitmap));
        Bytes out(1, 0xEE);
        EXPECT_FALSE(e2d::FreeTypeBitmap::read(bitmap, out.data(), 1));
        EXPECT_EQ(out[0], 0xEE) << "nothing written";
    }
}

} // namespace
