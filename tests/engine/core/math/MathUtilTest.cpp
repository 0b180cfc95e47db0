/*
 * Table-driven checks of the e2d math helpers: atof's locale-independent parsing with its length
 * and fraction-digit cuts, next power of two, saturating double-to-int conversion and addition,
 * and float clamping. Each table loops over its cases under SCOPED_TRACE, so a failure names its
 * input.
 */
#include "core/math/MathUtil.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/LocaleGuard.h"

namespace {

// Digits past the seventh after the point are dropped, not rounded, so 3.123456789 reads as
// 3.1234567 and -0.000000099 reads as zero. A comma ends the number, so 1,5 reads as 1.
TEST(MathUtilTest, AtofReadsDecimalTextWithAtMostSevenFractionDigits)
{
    const struct
    {
        const char* text;
        double expected;
    } cases[] = {
        {"3.123456789", 3.1234567},
        {"12", 12.0},
        {"-0.000000099", -0.0},
        {"  -4.25", -4.25},
        {"+2", 2.0},
        {".5", 0.5},
        {"1.5abc", 1.5},
        {"1e3", 1000.0},
        // The cut counts characters after the point, so an exponent there is cut off too.
        {"1.0000000e5", 1.0},
        {"1.00e2", 100.0},
        {"1,5", 1.0},
        {"abc", 0.0},
        {"", 0.0},
        {"-", 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("text: ") + c.text);
        EXPECT_DOUBLE_EQ(e2d::utils::atof(c.text), c.expected);
    }
    // A null pointer reads as 0.0.
    EXPECT_EQ(e2d::utils::atof(nullptr), 0.0);
}

TEST(MathUtilTest, AtofReadsAtMost255Characters)
{
    const std::string ones255(255, '1');
    // strtod on exactly 255 ones gives the value atof should reach whatever follows those
    // characters.
    const double expected = std::strtod(ones255.c_str(), nullptr);

    // Longer text: only the first 255 characters count.
    EXPECT_DOUBLE_EQ(e2d::utils::atof((ones255 + "99999").c_str()), expected);

    // A buffer without any terminator: the sanitizer reports a read past its end.
    std::unique_ptr<char[]> unterminated(new char[255]);
    std::memset(unterminated.get(), '1', 255);
    EXPECT_DOUBLE_EQ(e2d::utils::atof(unterminated.get()), expected);
}

// The seven-digit cut applies only if the point plus seven digits fits in the 255 characters read.
// With the point at index 247, 247+1+7=255 fits, so the text reads as 0.1234567. At index 248 the
// sum is 256, so there is no cut, and the read stops six digits after the point.
TEST(MathUtilTest, AtofCutsOnlyWhenThePointLeavesRoomInTheBuffer)
{
    const struct
    {
        const char* name;
        std::string text;
        double expected;
    } cases[] = {
        {"long fraction", "0." + std::string(298, '9'), 0.9999999},
        {"point at 247 is cut at 255", std::string(247, '0') + ".12345678", 0.1234567},
        // No cut: the 255-character copy ends six digits after the point.
        {"point at 248 is not cut", std::string(248, '0') + ".12345678", 0.123456},
        {"point at 250", std::string(250, '0') + ".5", 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(e2d::utils::atof(c.text.c_str()), c.expected);
    }
}

TEST(MathUtilTest, AtofIgnoresACommaDecimalLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(guard);
    // Under a comma locale a point still marks the fraction and a comma still ends the number.
    EXPECT_DOUBLE_EQ(e2d::utils::atof("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(e2d::utils::atof("-0.25e1"), -2.5);
    EXPECT_DOUBLE_EQ(e2d::utils::atof("1,5"), 1.0);
}

// Inputs up to 2^30 round up to the next power of two. Zero, negatives and anything above 2^30
// give 0, because 2^31 does not fit in an int.
TEST(MathUtilTest, NextPOT)
{
    const struct
    {
        int in;
        int out;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {513, 1024},
        {1024, 1024},
        {1025, 2048},
        {(1 << 29) + 1, 1 << 30},
        {1 << 30, 1 << 30},
        {-7, 0},
        {-1, 0},
        {INT_MIN, 0},
        // No power of two above 2^30 fits.
        {(1 << 30) + 1, 0},
        {INT_MAX, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(e2d::e2dNextPOT(c.in), c.out);
    }
}

// Fractions truncate toward zero, out-of-range values and infinities clamp to INT_MIN or INT_MAX,
// and NaN becomes 0.
TEST(MathUtilTest, SaturatedIntTruncatesAndSaturatesEveryValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double in;
        int out;
    } cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483646.5, INT_MAX - 1},
        {2147483647.0, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483649.0, INT_MIN},
        {1e12, INT_MAX},
        {-1e12, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(e2d::saturatedInt(c.in), c.out);
    }
}

// Sums clamp at INT_MAX or INT_MIN instead of wrapping. Mixed signs cannot overflow, so INT_MAX +
// INT_MIN gives the exact -1.
TEST(MathUtilTest, SaturatedAddHoldsAtTheEndsOfTheRange)
{
    const struct
    {
        int a;
        int b;
        int sum;
    } cases[] = {
        {2, 3, 5},
        {-2, -3, -5},
        {INT_MAX - 1, 1, INT_MAX},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX - 1, 2, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 1, -1, INT_MIN},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a << " + " << c.b);
        EXPECT_EQ(e2d::saturatedAdd(c.a, c.b), c.sum);
    }
}

// The last two cases pass the bounds reversed (min 1, max 0): 0.25 comes back unchanged while 3
// becomes 1.
TEST(MathUtilTest, Clampf)
{
    EXPECT_EQ(e2d::clampf(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(e2d::clampf(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(e2d::clampf(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(e2d::clampf(0.25f, 1.0f, 0.0f), 0.25f);
    EXPECT_EQ(e2d::clampf(3.0f, 1.0f, 0.0f), 1.0f);
}

} // namespace
