/*
 * Checks the readers that turn braced text into a point, a size or a rectangle. It covers which
 * forms are accepted, what surrounding text is ignored, and that malformed text yields the zero
 * value. Point and size share one case table, followed by an exhaustive run over short texts and a
 * run under a comma-decimal locale.
 */
#include "foundation/math/GeometryFromString.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/LocaleGuard.h"

using e2d::Rect;
using e2d::Size;
using e2d::Vec2;

namespace {

// Input text plus the two values expected in the first and second fields.
struct PairCase
{
    const char* text;
    float first;
    float second;
};

// Shared by the point and size readers: the same braced-pair rules.
const PairCase kPairCases[] = {
    {"{1.5,2}", 1.5f, 2.0f},
    {"  {3, 4}  ", 3.0f, 4.0f},
    {"{-1.5e2,+3}", -150.0f, 3.0f},
    {"{1.123456789,0}", 1.1234567f, 0.0f},
    {"prefix{5,6}suffix{7,8}", 5.0f, 6.0f},
    {"{1,2}}", 1.0f, 2.0f},
    {"{a,b}", 0.0f, 0.0f},
    {"{7px, 8 9}", 7.0f, 8.0f},
    // Malformed: the zero value.
    {"", 0.0f, 0.0f},
    {"{1,2,3}", 0.0f, 0.0f},
    {"{1,2,}", 0.0f, 0.0f},
    {"{1,}", 0.0f, 0.0f},
    {"{,2}", 0.0f, 0.0f},
    {"{,}", 0.0f, 0.0f},
    {"{}", 0.0f, 0.0f},
    {"{12}", 0.0f, 0.0f},
    {"}1,2{", 0.0f, 0.0f},
    {"{1,2", 0.0f, 0.0f},
    {"1,2}", 0.0f, 0.0f},
    {"1,2", 0.0f, 0.0f},
    {"{{1,2}}", 0.0f, 0.0f},
};

TEST(GeometryFromStringTest, PointFromString)
{
    // Per the table, a pair is read between the first '{' and the next '}', text outside is
    // ignored, and each part keeps only its leading number. So "{7px, 8 9}" gives (7,8) and
    // "{a,b}" gives (0,0). An empty part, a missing brace, a third value or a nested brace makes
    // the text malformed.
    for (const PairCase& c : kPairCases)
    {
        SCOPED_TRACE(std::string("text: ") + c.text);
        const Vec2 p = e2d::PointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.first);
        EXPECT_FLOAT_EQ(p.y, c.second);
    }
}

TEST(GeometryFromStringTest, SizeFromString)
{
    for (const PairCase& c : kPairCases)
    {
        SCOPED_TRACE(std::string("text: ") + c.text);
        // The same table as for points, so the two readers must keep identical pair rules.
        const Size s = e2d::SizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.first);
        EXPECT_FLOAT_EQ(s.height, c.second);
    }
}

TEST(GeometryFromStringTest, RectFromString)
{
    const struct
    {
        const char* text;
        float x, y, w, h;
    } cases[] = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{-1.5,2.25},{300,400.5}}", -1.5f, 2.25f, 300, 400.5f},
        {" { {1.5, 2.5} , {30, 40} } ", 1.5f, 2.5f, 30, 40},
        {"{{1,2},{3,4}}trailing}", 1, 2, 3, 4},
        // The third '}' before the first '{': everything after the '{' is read.
        {"}}}{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{a,b},{c,d}}", 0, 0, 0, 0},
        // Malformed: Rect::ZERO.
        {"", 0, 0, 0, 0},
        {"{{1,2},{3,4}", 0, 0, 0, 0},
        {"{{1,2}{3,4}}", 0, 0, 0, 0},
        {"{{1,2},{3,4,5}}", 0, 0, 0, 0},
        {"{{1,2,3},{4,5}}", 0, 0, 0, 0},
        {"{{1,2},x}}", 0, 0, 0, 0},
        {"{{1},{2}}}", 0, 0, 0, 0},
        {"{1,2,3,4}", 0, 0, 0, 0},
        {"}}}", 0, 0, 0, 0},
        {"{", 0, 0, 0, 0},
        {"{{{{{{", 0, 0, 0, 0},
    };
    // A rectangle needs two pairs joined by a comma inside one outer pair of braces, and text
    // after the outer '}' is ignored. A missing comma, an unclosed outer brace or a pair of the
    // wrong length gives Rect::ZERO.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("text: ") + c.text);
        const Rect r = e2d::RectFromString(c.text);
        EXPECT_FLOAT_EQ(r.origin.x, c.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.y);
        EXPECT_FLOAT_EQ(r.size.width, c.w);
        EXPECT_FLOAT_EQ(r.size.height, c.h);
    }
}

// Every text of up to five characters over the readers' alphabet: nothing crashes or reads out of
// bounds (the sanitizers watch), results are finite, and text lacking a brace reads as zero.
TEST(GeometryFromStringTest, ShortTextsOverTheAlphabetNeverMisbehave)
{
    const char alphabet[] = {'{', '}', ',', '1', '.', ' '};
    std::string text;
    // std::function lets the lambda recurse. Each call checks the current text and then extends it
    // by every alphabet character, visiting all 9331 texts of length 0 to 5.
    std::function<void(size_t)> visit = [&](size_t depth) {
        const Vec2 p = e2d::PointFromString(text);
        const Size s = e2d::SizeFromString(text);
        const Rect r = e2d::RectFromString(text);
        // A failing ASSERT returns only from this call, so the other texts still run and report.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << text;
        ASSERT_TRUE(std::isfinite(s.width) && std::isfinite(s.height)) << text;
        ASSERT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.size.height)) << text;
        if (text.find('{') == std::string::npos || text.find('}') == std::string::npos)
        {
            ASSERT_EQ(p, Vec2::ZERO) << text;
            ASSERT_TRUE(s.equals(Size::ZERO)) << text;
            ASSERT_TRUE(r.equals(Rect::ZERO)) << text;
        }
        if (depth == 5)
            return;
        for (char ch : alphabet)
        {
            text.push_back(ch);
            visit(depth + 1);
            text.pop_back();
        }
    };
    visit(0);
}

TEST(GeometryFromStringTest, ReadersIgnoreACommaDecimalLocale)
{
    // The guard must be set up before the reads so they run under it; '.' must still be taken as
    // the decimal point.
    E2D_REQUIRE_COMMA_LOCALE(guard);
    const Vec2 p = e2d::PointFromString("{1.5,2.25}");
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 2.25f);
    const Size s = e2d::SizeFromString("{0.5,10.75}");
    EXPECT_FLOAT_EQ(s.width, 0.5f);
    EXPECT_FLOAT_EQ(s.height, 10.75f);
    const Rect r = e2d::RectFromString("{{1.5,2.5},{3.25,4.125}}");
    EXPECT_FLOAT_EQ(r.origin.x, 1.5f);
    EXPECT_FLOAT_EQ(r.origin.y, 2.5f);
    EXPECT_FLOAT_EQ(r.size.width, 3.25f);
    EXPECT_FLOAT_EQ(r.size.height, 4.125f);
}

} // namespace
