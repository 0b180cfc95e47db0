/*
 * Checks the ETC1 decoder and the PKM header helpers against blocks whose pixels were worked out
 * by hand. decodeRgb copies the block bytes onto the heap, decodes them into RGB rows of width*3
 * bytes and expects 0. pixelAt reads one RGB triple back through the same stride. The cases cover
 * both block modes, a width that ends part-way into a block, RGB565 output, calls that must be
 * refused without touching the output, and header validation.
 */
#include "renderer/image/ETC1Decoder.h"

#include <gtest/gtest.h>

#include <array>

#include "support/ContainerWriters.h"

using e2d_test::Bytes;
using e2d_test::HeapCopy;

namespace {

using Rgb = std::array<int, 3>;

/** Individual mode, no flip: R 0xA/0x5, G 0x3/0xC, B 0x0/0xF, tables 0 and 7. Column 1 uses
 *  modifier index 1, column 3 index 2, pixel (0,0) index 2, all others index 0. */
const Bytes kIndividual = {0xA5, 0x3C, 0x0F, 0x1C, 0xF0, 0x01, 0x00, 0xF0};

/** Differential mode, flipped (top and bottom halves): base (20, 31, 0) with deltas (+3, -4, +1),
 *  tables 1 and 3. Pixel (1,0) uses index 3, pixel (2,3) index 1, all others index 0. */
const Bytes kDifferential = {0xA3, 0xFC, 0x01, 0x2F, 0x00, 0x10, 0x08, 0x10};

// Stride is the byte length of a row, so with 12 (width 4) pixel (2,3) starts at byte 3*12 + 2*3 =
// 42.
Rgb pixelAt(const HeapCopy& out, unsigned stride, unsigned x, unsigned y)
{
    const unsigned char* p = out.data() + y * stride + x * 3;
    return {p[0], p[1], p[2]};
}

HeapCopy decodeRgb(const Bytes& blocks, unsigned width, unsigned height)
{
    HeapCopy in(blocks);
    // A pixel the decoder leaves unwritten reads as (238, 238, 238), which is not among the
    // expected colours.
    HeapCopy out(Bytes(static_cast<size_t>(width) * height * 3, 0xEE));
    EXPECT_EQ(e2d::etc1_decode_image(in.data(), in.size(), out.mutableData(), width, height, 3, width * 3), 0);
    return out;
}

TEST(Etc1Decoder, HandComputedBlocks)
{
    struct Case
    {
        const char* name;
        const Bytes* block;
        Rgb rows[4][4];
    };
    // Individual pixel (0,0): red 0xA expands to 170, and table 0's index 2 subtracts 2 to give
    // 168, while blue 0 minus 2 clamps to 0. Differential top half: 5-bit 20 and 31 expand to 165
    // and 255, and table 1's index 0 adds 5 to give (170, 255, 5). The flip puts the second base,
    // 23/27/1, in rows 2 and 3.
    const Case cases[] = {
        {"individual",
         &kIndividual,
         {{{168, 49, 0}, {178, 59, 8}, {132, 251, 255}, {38, 157, 208}},
          {{172, 53, 2}, {178, 59, 8}, {132, 251, 255}, {38, 157, 208}},
          {{172, 53, 2}, {178, 59, 8}, {132, 251, 255}, {38, 157, 208}},
          {{172, 53, 2}, {178, 59, 8}, {132, 251, 255}, {38, 157, 208}}}},
        {"differential flipped",
         &kDifferential,
         {{{170, 255, 5}, {148, 238, 0}, {170, 255, 5}, {170, 255, 5}},
          {{170, 255, 5}, {170, 255, 5}, {170, 255, 5}, {170, 255, 5}},
          {{202, 235, 21}, {202, 235, 21}, {202, 235, 21}, {202, 235, 21}},
          {{202, 235, 21}, {202, 235, 21}, {231, 255, 50}, {202, 235, 21}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HeapCopy out = decodeRgb(*c.block, 4, 4);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x)
                EXPECT_EQ(pixelAt(out, 12, x, y), c.rows[y][x]) << x << "," << y;
    }
}

TEST(Etc1Decoder, WidthFiveWritesOnlyTheFirstColumnOfTheSecondBlock)
{
    // Two blocks per row, one row of blocks; the output holds exactly 5 x 3 pixels.
    const HeapCopy out = decodeRgb(e2d_test::concat({kIndividual, kDifferential}), 5, 3);
    const Rgb secondBlockFirstColumn[3] = {{170, 255, 5}, {170, 255, 5}, {202, 235, 21}};
    for (unsigned y = 0; y < 3; ++y)
    {
        EXPECT_EQ(pixelAt(out, 15, 3, y), (Rgb{38, 157, 208}));
        // Column 4 is column 0 of the differential block: rows 0 and 1 come from its top half and
        // row 2 from its bottom half. Pixel (1,0)'s index 3 falls in column 5, which is never
        // written.
        EXPECT_EQ(pixelAt(out, 15, 4, y), secondBlockFirstColumn[y]);
    }
}

TEST(Etc1Decoder, PixelSizeTwoWritesRGB565LowByteFirst)
{
    HeapCopy in(kIndividual);
    HeapCopy out(Bytes(4 * 4 * 2, 0));
    // Pixel size 2 with an 8-byte stride gives RGB565; 168>>3 = 21, 49>>2 = 12 and 0>>3 = 0 make
    // the first value.
    ASSERT_EQ(e2d::etc1_decode_image(in.data(), in.size(), out.mutableData(), 4, 4, 2, 8), 0);
    // (168, 49, 0) -> 21 << 11 | 12 << 5 = 0xA980.
    EXPECT_EQ(out.data()[0], 0x80);
    EXPECT_EQ(out.data()[1], 0xA9);
    // (132, 251, 255) at (2,0) -> 16 << 11 | 62 << 5 | 31 = 0x87DF.
    EXPECT_EQ(out.data()[4], 0xDF);
    EXPECT_EQ(out.data()[5], 0x87);
}

TEST(Etc1Decoder, RefusesWithoutWritingAnything)
{
    HeapCopy in(e2d_test::concat({kIndividual, kIndividual}));
    HeapCopy out(Bytes(8 * 4 * 4, 0x77));
    // Pixel sizes 4 and 1 are refused with -1, even though the output buffer is large enough for
    // them.
    EXPECT_EQ(e2d::etc1_decode_image(in.data(), in.size(), out.mutableData(), 4, 4, 4, 16), -1);
    EXPECT_EQ(e2d::etc1_decode_image(in.data(), in.size(), out.mutableData(), 4, 4, 1, 4), -1);
    // 12 x 4 needs three blocks; two are given.
    EXPECT_EQ(e2d::etc1_decode_image(in.data(), in.size(), out.mutableData(), 12, 4, 3, 36), -1);
    // Every byte still holds 0x77, so none of the three refused calls wrote anything before
    // failing.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out.data()[i], 0x77) << i;
    // Sides round up to whole 4x4 blocks of 8 bytes: 5x3 becomes 8x4, which is two blocks or 16
    // bytes, and a multiple-of-four image takes half a byte per pixel.
    EXPECT_EQ(e2d::etc1_data_size(5, 3), 16u);
    EXPECT_EQ(e2d::etc1_data_size(16384, 16384), 16384ull * 16384 / 2);
}

TEST(Etc1Decoder, PkmHeaderValidity)
{
    struct Case
    {
        const char* name;
        Bytes header;
        size_t length;
        bool valid;
    };
    // An encoded side may exceed the real one by up to three (8 x 6 for 5 x 3), but not by four
    // and never fall below it. Format 1, a fifteen-byte header and a different magic string are
    // all refused.
    const Case cases[] = {
        {"plain", e2d_test::pkmFile(5, 3, {}), 16, true},
        {"encoded three above", e2d_test::pkmFile(5, 3, {}, 0, 8, 6), 16, true},
        {"format 1", e2d_test::pkmFile(5, 3, {}, 1), 16, false},
        {"encoded width four above", e2d_test::pkmFile(4, 4, {}, 0, 8, 4), 16, false},
        {"encoded height four above", e2d_test::pkmFile(4, 4, {}, 0, 4, 8), 16, false},
        {"encoded width below", e2d_test::pkmFile(8, 4, {}, 0, 4, 4), 16, false},
        {"encoded height below", e2d_test::pkmFile(4, 8, {}, 0, 4, 4), 16, false},
        {"fifteen bytes", e2d_test::pkmFile(5, 3, {}), 15, false},
        {"other magic", e2d_test::concat({{'P', 'K', 'M', ' ', '2', '0'}, Bytes(10, 0)}), 16, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the first c.length bytes are copied, so the fifteen-byte case hands the check a
        // header one byte short.
        HeapCopy header(c.header.data(), c.length);
        EXPECT_EQ(e2d::etc1_pkm_is_valid(header.data(), header.size()), c.valid);
    }
    HeapCopy header(e2d_test::pkmFile(0x0102, 0x0304, {}));
    EXPECT_EQ(e2d::etc1_pkm_get_width(header.data()), 0x0102u);
    EXPECT_EQ(e2d::etc1_pkm_get_height(header.data()), 0x0304u);
    // A null header is refused even with a length of 16.
    EXPECT_FALSE(e2d::etc1_pkm_is_valid(nullptr, 16));
}

} // namespace
