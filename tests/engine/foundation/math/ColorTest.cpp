/*
 * Checks the three colour types (three bytes, four bytes, four floats) and the blend-function
 * constants. It covers named colours, conversions between the types, float-to-byte truncation and
 * bounding, and comparing an opaque three-byte colour with a four-byte one. Each table row carries
 * a name that SCOPED_TRACE reports on failure.
 */
#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/Types.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using e2d::Color3B;
using e2d::Color4B;
using e2d::Color4F;

namespace {

TEST(ColorTest, NamedColoursOfTheThreeTypes)
{
    const struct
    {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        unsigned char r, g, b;
        float fr, fg, fb;
    } cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, 255, 255, 255, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, 255, 255, 0, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, 0, 255, 0, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, 0, 0, 255, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, 255, 0, 0, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, 255, 0, 255, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, 0, 0, 0, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, 255, 127, 0, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, 166, 166, 166, 0.65f, 0.65f,
         0.65f},
    };
    // Each type's constant is checked against its own literal, so the byte and float forms are not
    // compared with each other; every named colour is opaque.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c3, Color3B(c.r, c.g, c.b));
        EXPECT_EQ(c.c4, Color4B(c.r, c.g, c.b, 255));
        EXPECT_EQ(c.cf, Color4F(c.fr, c.fg, c.fb, 1.0f));
    }
}

TEST(ColorTest, FloatToByteConversionTruncatesAndBoundsEachChannel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float in;
        unsigned char out;
    } cases[] = {
        {"one", 1.0f, 255},
        {"half truncates", 0.5f, 127},
        {"zero", 0.0f, 0},
        {"just under one", 0.999f, 254},
        {"small", 0.004f, 1},
        {"NaN", nan, 0},
        {"negative", -0.5f, 0},
        {"negative zero", -0.0f, 0},
        {"slightly above one", 1.2f, 255},
        {"far above one", 1e30f, 255},
        {"plus infinity", inf, 255},
        {"minus infinity", -inf, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Channels scale by 255 and truncate: 0.5 gives 127.5 → 127, 0.999 gives 254.7 → 254, and
        // 0.004 gives 1.02 → 1. NaN and values below zero give 0, and values above one give 255,
        // infinities included.
        const Color4B b(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(b.r, c.out);
        EXPECT_EQ(b.g, c.out);
        EXPECT_EQ(b.b, c.out);
        EXPECT_EQ(b.a, c.out);
    }

    // Channels convert independently.
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, 0.0f, 1.0f)), Color4B(255, 127, 0, 255));
    // Alpha 0.2 gives 51; a NaN red is bounded on its own and does not affect the other channels.
    EXPECT_EQ(Color4B(Color4F(nan, 2.0f, -1.0f, 0.2f)), Color4B(0, 255, 0, 51));
}

TEST(ColorTest, ConversionsBetweenTypes)
{
    // Widening to four bytes supplies alpha 255, whereas the default four-byte colour has alpha 0.
    const Color4B fromThree(Color3B(1, 2, 3));
    EXPECT_EQ(fromThree, Color4B(1, 2, 3, 255));

    const Color3B dropped(Color4B(9, 8, 7, 6));
    EXPECT_EQ(dropped, Color3B(9, 8, 7));

    // Bytes divide by 255, so 51 gives 0.2, and converting back gives 51 again despite the
    // truncation.
    const Color4F f(Color4B(255, 0, 51, 255));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    EXPECT_EQ(Color4B(f), Color4B(255, 0, 51, 255));

    // Only RGB is scaled from bytes; the given alpha is stored as it is.
    const Color4F withAlpha(Color3B(0, 255, 0), 0.25f);
    EXPECT_EQ(withAlpha, Color4F(0.0f, 1.0f, 0.0f, 0.25f));

    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(ColorTest, OpaqueColourComparedWithByteColour)
{
    const struct
    {
        const char* name;
        Color4B other;
        bool equal;
    } cases[] = {
        {"same and opaque", Color4B(255, 255, 255, 255), true},
        {"alpha 254", Color4B(255, 255, 255, 254), false},
        {"alpha 0", Color4B(255, 255, 255, 0), false},
        {"red differs", Color4B(254, 255, 255, 255), false},
        {"blue differs", Color4B(255, 255, 0, 255), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Equal only when the RGB bytes match and alpha is 255; both operand orders and != are
        // checked.
        EXPECT_EQ(Color3B::WHITE != c.other, !c.equal);
        EXPECT_EQ(Color3B::WHITE == c.other, c.equal);
        EXPECT_EQ(c.other == Color3B::WHITE, c.equal);
    }
}

TEST(BlendFuncTest, Constants)
{
    const struct
    {
        const char* name;
        e2d::BlendFunc value;
        unsigned int src, dst;
    } cases[] = {
        {"DISABLE", e2d::BlendFunc::DISABLE, 1, 0},
        {"ALPHA_PREMULTIPLIED", e2d::BlendFunc::ALPHA_PREMULTIPLIED, 1, 0x303},
        {"ALPHA_NON_PREMULTIPLIED", e2d::BlendFunc::ALPHA_NON_PREMULTIPLIED, 0x302, 0x303},
        {"ADDITIVE", e2d::BlendFunc::ADDITIVE, 0x302, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.src, c.src);
        EXPECT_EQ(c.value.dst, c.dst);
    }
    // Besides ==, the type has != and <, and < ranks DISABLE (1,0) before ALPHA_PREMULTIPLIED,
    // which shares its src and has a larger dst.
    EXPECT_NE(e2d::BlendFunc::DISABLE, e2d::BlendFunc::ADDITIVE);
    EXPECT_TRUE(e2d::BlendFunc::DISABLE < e2d::BlendFunc::ALPHA_PREMULTIPLIED);
    // STD_STRING_EMPTY comes in through Types.h and must be an empty string.
    EXPECT_TRUE(e2d::STD_STRING_EMPTY.empty());
}

} // namespace
