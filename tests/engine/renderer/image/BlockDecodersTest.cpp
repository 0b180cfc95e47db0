#include "renderer/image/BlockDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/ContainerWriters.h"

using e2d::ATITCDecodeFlag;
using e2d::S3TCDecodeFlag;
using e2d_test::Bytes;
using e2d_test::HeapCopy;

namespace {

using Pixel = std::array<int, 4>;

/** The decoder's output in a heap block of exactly width x height x 4 bytes, filled with a
 *  marker first so that unwritten pixels show. */
class Output
{
public:
    Output(int width, int height) : _width(width), _pixels(Bytes(static_cast<size_t>(width * height * 4), 0xAB))
    {
    }

    unsigned char* data() { return _pixels.mutableData(); }

    Pixel at(int x, int y) const
    {
        const unsigned char* p = _pixels.data() + (static_cast<size_t>(y) * _width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int _width;
    HeapCopy _pixels;
};

const Pixel kUnwritten = {0xAB, 0xAB, 0xAB, 0xAB};

/** Index word that gives pixel i the index i % 4. */
constexpr uint32_t kEachIndex = 0xE4E4E4E4;

Output decodeS3TC(const Bytes& blocks, int width, int height, S3TCDecodeFlag flag)
{
    HeapCopy in(blocks);
    Output out(width, height);
    e2d::s3tc_decode(in.data(), in.size(), out.data(), width, height, flag);
    return out;
}

Output decodeATC(const Bytes& blocks, int width, int height, ATITCDecodeFlag flag)
{
    HeapCopy in(blocks);
    Output out(width, height);
    e2d::atitc_decode(in.data(), in.size(), out.data(), width, height, flag);
    return out;
}

struct PaletteCase
{
    const char* name;
    uint16_t c0;
    uint16_t c1;
    Pixel colours[4];
};

TEST(BlockDecoders, DXT1PaletteFollowsTheUnsignedComparisonOfItsEndpoints)
{
    const PaletteCase cases[] = {
        // Equal endpoints are three-colour mode: index 3 is transparent black.
        {"equal", 0xF800, 0xF800, {{248, 0, 0, 255}, {248, 0, 0, 255}, {248, 0, 0, 255}, {0, 0, 0, 0}}},
        {"c0 above c1", 0xF800, 0x001F, {{248, 0, 0, 255}, {0, 0, 248, 255}, {162, 0, 81, 255}, {81, 0, 162, 255}}},
        {"c0 below c1", 0x001F, 0xF800, {{0, 0, 248, 255}, {248, 0, 0, 255}, {124, 0, 124, 255}, {0, 0, 0, 0}}},
        // 0x8000 is above 0x7FFF only as an unsigned word.
        {"unsigned words", 0x8000, 0x7FFF, {{128, 0, 0, 255}, {120, 255, 248, 255}, {123, 83, 81, 255}, {120, 167, 162, 255}}},
        // Green widens as g x 4 + g / 16: 63 -> 255, 32 -> 130.
        {"green widening", 0x07E0, 0x0400, {{0, 255, 0, 255}, {0, 130, 0, 255}, {0, 210, 0, 255}, {0, 168, 0, 255}}},
    };
    for (const PaletteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Output out = decodeS3TC(e2d_test::colourBlock(c.c0, c.c1, kEachIndex), 4, 4, S3TCDecodeFlag::DXT1);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out.at(i % 4, i / 4), c.colours[i % 4]) << "pixel " << i;
    }
}

TEST(BlockDecoders, DXT3TakesFourBitAlphaAndAlwaysFourColours)
{
    // Nibbles: pixel 0 = 0xF, pixel 1 = 0x1, pixel 2 = 0x0, pixel 3 = 0x8, the rest 0xF.
    const uint64_t alpha = 0xFFFFFFFFFFFF801Full;
    const Output out = decodeS3TC(e2d_test::alphaBlock(alpha, 0xF800, 0xF800, kEachIndex), 4, 4, S3TCDecodeFlag::DXT3);
    EXPECT_EQ(out.at(0, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(out.at(1, 0), (Pixel{248, 0, 0, 17}));
    // Both colours red 248: index 2 is (3 x 248) x 21 / 64 rounded down, no three-colour mode.
    EXPECT_EQ(out.at(2, 0), (Pixel{244, 0, 0, 0}));
    EXPECT_EQ(out.at(3, 0), (Pixel{244, 0, 0, 136}));
    EXPECT_EQ(out.at(3, 3), (Pixel{244, 0, 0, 255}));
}

struct AlphaCase
{
    const char* name;
    uint8_t alpha0;
    uint8_t alpha1;
    int table[8];
};

const AlphaCase kInterpolatedAlphaCases[] = {
    // Equal alphas use the eight-value table, so 6 and 7 give alpha0, not 0 and 255.
    {"equal", 100, 100, {100, 100, 100, 100, 100, 100, 100, 100}},
    {"alpha0 above", 200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
    {"alpha0 below", 10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
};

/** A block whose pixel i has interpolated-alpha index i % 8. */
uint64_t eachAlphaIndex(const AlphaCase& c)
{
    const unsigned indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
    return e2d_test::interpolatedAlphaWord(c.alpha0, c.alpha1, indices);
}

TEST(BlockDecoders, DXT5AlphaTableDependsOnTheOrderOfItsEndpoints)
{
    for (const AlphaCase& c : kInterpolatedAlphaCases)
    {
        SCOPED_TRACE(c.name);
        const Output out =
            decodeS3TC(e2d_test::alphaBlock(eachAlphaIndex(c), 0x07E0, 0x07E0, 0), 4, 4, S3TCDecodeFlag::DXT5);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out.at(i % 4, i / 4), (Pixel{0, 255, 0, c.table[i % 8]})) << "pixel " << i;
    }
}

TEST(BlockDecoders, ATCAlphaVariantsMatchTheirS3TCCounterparts)
{
    const uint64_t explicitAlpha = 0x0123456789ABCDEFull;
    const Output dxt3 = decodeS3TC(e2d_test::alphaBlock(explicitAlpha, 0, 0, 0), 4, 4, S3TCDecodeFlag::DXT3);
    const Output atc3 = decodeATC(e2d_test::alphaBlock(explicitAlpha, 0, 0, 0), 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    for (const AlphaCase& c : kInterpolatedAlphaCases)
    {
        SCOPED_TRACE(c.name);
        const Output atc5 = decodeATC(e2d_test::alphaBlock(eachAlphaIndex(c), 0, 0, 0), 4, 4,
                                      ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(atc5.at(i % 4, i / 4)[3], c.table[i % 8]) << "pixel " << i;
    }
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(atc3.at(i % 4, i / 4)[3], dxt3.at(i % 4, i / 4)[3]) << "pixel " << i;
        EXPECT_EQ(atc3.at(i % 4, i / 4)[3], static_cast<int>((explicitAlpha >> (4 * i)) & 0xF) * 17);
    }
}

TEST(BlockDecoders, ATCPaletteInBothModes)
{
    const PaletteCase cases[] = {
        // Bit 15 clear: E0, two thirds, E1. E0's green comes from bits 4..9 of c0.
        {"interpolated", 0x001F, 0xF800, {{248, 4, 0, 255}, {162, 2, 81, 255}, {81, 1, 162, 255}, {0, 0, 248, 255}}},
        // Bit 15 set: red 8 - 248 / 4 wraps to 202 and the borrow lowers blue from 0 to 255.
        {"red wraps", 0x8001, 0x001F, {{0, 0, 0, 0}, {202, 0, 255, 255}, {8, 0, 0, 255}, {248, 0, 0, 255}}},
        // Green subtracts a quarter rounded up: 255 - ceil(134 / 4) = 221.
        {"green rounds up", 0x83F0, 0x0420, {{0, 0, 0, 0}, {128, 221, 0, 255}, {128, 255, 0, 255}, {0, 134, 0, 255}}},
    };
    for (const PaletteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Output out = decodeATC(e2d_test::colourBlock(c.c0, c.c1, kEachIndex), 4, 4, ATITCDecodeFlag::ATC_RGB);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out.at(i % 4, i / 4), c.colours[i % 4]) << "pixel " << i;
    }
}

/** A solid DXT1 block of the RGB565 colour `c` (index 0 everywhere). */
Bytes solid(uint16_t c)
{
    return e2d_test::colourBlock(c, 0, 0);
}

Pixel widened(uint16_t c)
{
    const int g = (c >> 5) & 63;
    return {(c >> 11) * 8, g * 4 + g / 16, (c & 31) * 8, 255};
}

TEST(BlockDecoders, PartialEdgeBlocksAreDecodedAndClipped)
{
    // 6 x 6 is stored as 2 x 2 blocks; each block paints its own quarter, clipped at the edges.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const Bytes blocks = e2d_test::concat({solid(colours[0]), solid(colours[1]), solid(colours[2]), solid(colours[3])});
    const Output out = decodeS3TC(blocks, 6, 6, S3TCDecodeFlag::DXT1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.at(x, y), widened(colours[(y / 4) * 2 + x / 4])) << x << "," << y;

    // A 2 x 2 level is the top-left corner of its one block.
    const Output small = decodeATC(e2d_test::colourBlock(0x001F, 0xF800, 0x00000F0C), 2, 2, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(small.at(0, 0), (Pixel{248, 4, 0, 255}));
    EXPECT_EQ(small.at(1, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(small.at(0, 1), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(small.at(1, 1), (Pixel{0, 0, 248, 255}));
    const Output tiny = decodeS3TC(solid(0x07E0), 1, 1, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(tiny.at(0, 0), widened(0x07E0));
}

TEST(BlockDecoders, ReadNoFurtherThanTheGivenLength)
{
    // 8 x 4 needs two DXT5 blocks; only one and a half are given: the second stays as prepared.
    const Bytes first = e2d_test::alphaBlock(0xFFFF, 0xF800, 0xF800, 0);
    const Bytes oneAndAHalf = e2d_test::concat({first, Bytes(first.begin(), first.begin() + 8)});
    const Output out = decodeS3TC(oneAndAHalf, 8, 4, S3TCDecodeFlag::DXT5);
    EXPECT_EQ(out.at(3, 3), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(out.at(4, 0), kUnwritten);
    EXPECT_EQ(out.at(7, 3), kUnwritten);

    const Output none = decodeATC(Bytes(7, 0x55), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(none.at(0, 0), kUnwritten);
}

TEST(BlockDecoders, EmptySidesWriteNothing)
{
    HeapCopy in(solid(0xFFFF));
    Output out(1, 1);
    e2d::s3tc_decode(in.data(), in.size(), out.data(), 0, 4, S3TCDecodeFlag::DXT1);
    e2d::atitc_decode(in.data(), in.size(), out.data(), 4, -1, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(out.at(0, 0), kUnwritten);
}

TEST(BlockDecoders, BlockSizes)
{
    EXPECT_EQ(e2d::s3tcBlockSize(S3TCDecodeFlag::DXT1), 8u);
    EXPECT_EQ(e2d::s3tcBlockSize(S3TCDecodeFlag::DXT3), 16u);
    EXPECT_EQ(e2d::s3tcBlockSize(S3TCDecodeFlag::DXT5), 16u);
    EXPECT_EQ(e2d::atitcBlockSize(ATITCDecodeFlag::ATC_RGB), 8u);
    EXPECT_EQ(e2d::atitcBlockSize(ATITCDecodeFlag::ATC_EXPLICIT_ALPHA), 16u);
    EXPECT_EQ(e2d::atitcBlockSize(ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA), 16u);
}

} // namespace
