/*
 * Tests the UTF-8/UTF-16 conversion wrappers, the Unicode space and CJK classifiers, the trimming
 * helpers for char16_t vectors, and the lower-level ConvertUTF routines. Most tests are table
 * driven and compare results as hex dumps, so a failure shows the exact code units rather than
 * unprintable text. The wrapper tests start from a non-empty output to show what success and
 * failure do to it. The ConvertUTF tests pass their cursors by address and check where each
 * converter left them.
 */
#include "foundation/base/StringUtils.h"

#include "foundation/base/ConvertUTF.h"
#include "support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace su = e2d::StringUtils;

namespace {

// Writes each UTF-16 unit as four hex digits and a space; buf holds those five characters plus the
// terminator.
std::string hex(const std::u16string& s)
{
    std::string out;
    char buf[8];
    for (char16_t u : s)
    {
        // A char16_t value is at most FFFF, so it never needs more than four digits.
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

std::string hex(const std::string& s)
{
    std::string out;
    char buf[8];
    for (char c : s)
    {
        // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into
        // eight hex digits where char is signed.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

const e2d::UTF8* bytesOf(const std::string& s)
{
    // This reinterprets the string's own bytes without copying them, so the pointer is valid only
    // while s lives unchanged.
    return reinterpret_cast<const e2d::UTF8*>(s.data());
}

} // namespace

TEST(StringUtilsTest, ToStringIsPlainDecimalInAnyLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(guard);
    // The expected text has no grouping separator, even with a comma locale active; INT_MIN checks
    // the one value whose magnitude has no positive int.
    const struct
    {
        int in;
        const char* expected;
    } cases[] = {{0, "0"},
                 {-5, "-5"},
                 {1234567, "1234567"},
                 {INT_MAX, "2147483647"},
                 {INT_MIN, "-2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(su::toString(c.in), c.expected);
}

TEST(StringUtilsTest, UTFRoundTrips)
{
    // The cases sit at the last and first code point of each UTF-8 length (U+007F/U+0080,
    // U+07FF/U+0800, U+FFFF/U+10000), on either side of the surrogate block (U+D7FF, U+E000), and
    // at U+10FFFF. Code points above U+FFFF become surrogate pairs in UTF-16.
    const struct
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"empty", "", u""},
        {"ascii", "Ab~", u"Ab~"},
        {"two ideographs", "\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
        {"emoji pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"U+007F", "\x7F", {0x007F}},
        {"U+0080", "\xC2\x80", {0x0080}},
        {"U+07FF", "\xDF\xBF", {0x07FF}},
        {"U+0800", "\xE0\xA0\x80", {0x0800}},
        {"U+D7FF", "\xED\x9F\xBF", {0xD7FF}},
        {"U+E000", "\xEE\x80\x80", {0xE000}},
        {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}},
        {"U+10000", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"mixed", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", {'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00, 'z'}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting from stale text shows that success replaces the output rather than appending to
        // it; the empty case must end with an empty string.
        std::u16string utf16 = u"stale";
        EXPECT_TRUE(su::UTF8ToUTF16(c.utf8, utf16));
        EXPECT_EQ(hex(utf16), hex(c.utf16));

        std::string utf8 = "stale";
        EXPECT_TRUE(su::UTF16ToUTF8(c.utf16, utf8));
        EXPECT_EQ(hex(utf8), hex(c.utf8));
    }
}

TEST(StringUtilsTest, UTF8ToUTF16RejectsIllFormedInputAndKeepsTheOutput)
{
    // Each input has to be rejected as a whole: overlong forms, encoded surrogates, values above
    // U+10FFFF, lead bytes of five- or six-byte forms and lead bytes that can never appear, stray
    // continuation bytes, wrong continuations, and sequences cut short.
    const struct
    {
        const char* name;
        std::string in;
    } cases[] = {
        {"overlong two-byte C0", "\xC0\x80"},
        {"overlong two-byte C1", "\xC1\xBF"},
        {"overlong three-byte", "\xE0\x80\x80"},
        {"overlong three-byte edge", "\xE0\x9F\xBF"},
        {"overlong four-byte", "\xF0\x80\x80\x80"},
        {"overlong four-byte edge", "\xF0\x8F\xBF\xBF"},
        {"high surrogate", "\xED\xA0\x80"},
        {"low surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead F5", "\xF5\x80\x80\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80"},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80"},
        {"lead FE", "\xFE"},
        {"lead FF", "\xFF"},
        {"lone continuation", "\x80"},
        {"lone continuation BF", "a\xBF"},
        {"truncated three-byte", "\xE4\xB8"},
        {"truncated four-byte", "\xF0\x9F\x98"},
        {"truncated two-byte after text", "abc\xC3"},
        {"truncated five-byte form", "\xF8\x88"},
        {"bad continuation", "\xE4\x41\x42"},
        {"lead as continuation", "\xC3\xC3"},
        {"bad byte after good text", "\xE4\xB8\xAD\x80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string out = u"keep";
        EXPECT_FALSE(su::UTF8ToUTF16(c.in, out));
        // The output stays untouched even when a valid prefix was decoded before the error, as in
        // the last case.
        EXPECT_EQ(out, u"keep");
    }
}

TEST(StringUtilsTest, UTF8ToUTF16EndsAtAnEmbeddedZero)
{
    std::u16string out;
    // The string is three bytes long including the zero, yet conversion stops at the zero and
    // yields only a.
    EXPECT_TRUE(su::UTF8ToUTF16(std::string("a\0b", 3), out));
    EXPECT_EQ(out, u"a");
}

TEST(StringUtilsTest, UTF16ToUTF8HandlesByteOrderMarksAndRejectsLoneSurrogates)
{
    // A leading FEFF is dropped. A leading FFFE marks swapped bytes, so each later unit is swapped
    // back before encoding; for example 4100 becomes 0041, the letter A. Only the first unit
    // counts as a mark, and later FEFF units are encoded as characters. Any unpaired surrogate
    // fails, including one that only appears after swapping. On failure the output is left empty
    // rather than stale.
    const struct
    {
        const char* name;
        std::u16string in;
        bool ok;
        std::string expected;
    } cases[] = {
        {"mark dropped", {0xFEFF, 0x0041}, true, "A"},
        {"swapped mark", {0xFFFE, 0x4100}, true, "A"},
        {"swapped pair", {0xFFFE, 0x3DD8, 0x00DE}, true, "\xF0\x9F\x98\x80"},
        {"only a mark", {0xFEFF}, true, ""},
        {"only a swapped mark", {0xFFFE}, true, ""},
        {"second mark kept", {0xFEFF, 0xFEFF, 0x0041}, true, "\xEF\xBB\xBF" "A"},
        {"mark not first", {0x0041, 0xFEFF}, true, "A\xEF\xBB\xBF"},
        {"high surrogate at the end", {0x0041, 0xD800}, false, ""},
        {"high surrogate then letter", {0xD800, 0x0041}, false, ""},
        {"two high surrogates", {0xD800, 0xD800, 0xDC00}, false, ""},
        {"lone low surrogate", {0xDC00}, false, ""},
        {"low before high", {0xDC00, 0xD800}, false, ""},
        {"swapped lone surrogate", {0xFFFE, 0x00D8}, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_EQ(su::UTF16ToUTF8(c.in, out), c.ok);
        EXPECT_EQ(hex(out), hex(c.expected));
    }
}

TEST(StringUtilsTest, UnicodeSpacesAtTheirBoundaries)
{
    // Each case is a code unit just inside or just outside a range reported as space: 0009-000D,
    // 0020, 0085, 00A0, 1680, 2000-200A, 2028-2029, 202F, 205F and 3000.
    const struct
    {
        char16_t ch;
        bool space;
    } cases[] = {
        {0x0008, false}, {0x0009, true},  {0x000D, true},  {0x000E, false}, {0x001F, false},
        {0x0020, true},  {0x0021, false}, {0x0084, false}, {0x0085, true},  {0x0086, false},
        {0x009F, false}, {0x00A0, true},  {0x00A1, false}, {0x167F, false}, {0x1680, true},
        {0x1681, false}, {0x1FFF, false}, {0x2000, true},  {0x2005, true},  {0x200A, true},
        {0x200B, false}, {0x2027, false}, {0x2028, true},  {0x2029, true},  {0x202A, false},
        {0x202E, false}, {0x202F, true},  {0x2030, false}, {0x205E, false}, {0x205F, true},
        {0x2060, false}, {0x2FFF, false}, {0x3000, true},  {0x3001, false}, {0xFEFF, false},
        {'a', false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(su::isUnicodeSpace(c.ch), c.space);
    }
}

TEST(StringUtilsTest, CJKRangesAtTheirBoundaries)
{
    // The samples mark the CJK edges 2E80, 2FDF, 2FF0, 9FBF, AC00, D7AF, F900, FAFF, FE30 and
    // FE4F, each checked next to a neighbour that is outside.
    const struct
    {
        char16_t ch;
        bool cjk;
    } cases[] = {
        {0x2E7F, false}, {0x2E80, true},  {0x2FDF, true},  {0x2FE0, false}, {0x2FE5, false},
        {0x2FEF, false}, {0x2FF0, true},  {0x3000, true},  {0x3042, true},  {0x30FF, true},
        {0x3100, true},  {0x31BF, true},  {0x31C0, true},  {0x4DFF, true},  {0x4E00, true},
        {0x9FBF, true},  {0x9FC0, false}, {0xABFF, false}, {0xAC00, true},  {0xD7AF, true},
        {0xD7B0, false}, {0xF8FF, false}, {0xF900, true},  {0xFAFF, true},  {0xFB00, false},
        {0xFE2F, false}, {0xFE30, true},  {0xFE4F, true},  {0xFE50, false}, {0xFF01, false},
        {'A', false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(su::isCJKUnicode(c.ch), c.cjk);
    }
}

TEST(StringUtilsTest, TrimRemovesOnlyTheTrailingSpaceRun)
{
    // Only the run of spaces at the end is removed, with spaces as isUnicodeSpace defines them.
    // 200B is not a space, so it stops the run and also protects the space before it; in the last
    // case only 00A0 goes.
    const struct
    {
        std::vector<char16_t> in;
        std::vector<char16_t> expected;
    } cases[] = {
        {{'a', 'b', 0x0020, 0x3000}, {'a', 'b'}},
        {{'a', 0x0020, 'b'}, {'a', 0x0020, 'b'}},
        {{0x0020, 0x3000, 0x000A}, {}},
        {{}, {}},
        {{'a'}, {'a'}},
        {{0x0020}, {}},
        {{'a', 0x200B}, {'a', 0x200B}},
        {{'a', 0x0020, 0x200B, 0x00A0}, {'a', 0x0020, 0x200B}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(hex(std::u16string(c.in.begin(), c.in.end())));
        std::vector<char16_t> v = c.in;
        su::trimUTF16Vector(v);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(StringUtilsTest, IndexOfLastNotChar)
{
    // The result is the index of the last element that differs from ch, or -1 when the vector is
    // empty or every element equals ch; for example a,b,c,c with c gives 1.
    const struct
    {
        std::vector<char16_t> in;
        char16_t ch;
        int expected;
    } cases[] = {
        {{'a', 'b', 'c', 'c'}, 'c', 1},
        {{'c', 'c', 'c'}, 'c', -1},
        {{}, 'c', -1},
        {{'a', 'b'}, 'c', 1},
        {{'a', 'c'}, 'c', 0},
        {{0x3000, 0x3000}, 0x3000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(su::getIndexOfLastNotChar(c.in, c.ch), c.expected);
}

TEST(ConvertUTFTest, ConvertersReportWhereTheyStopped)
{
    using namespace e2d;
    // consumed and written record where src and dst stand after the call. On illegal or cut-short
    // input both cursors stop at the start of the bad sequence, after ab. When the target is full,
    // the converter stops before the character that does not fit: the pair after a needs two
    // units, but only one remains.
    const struct
    {
        const char* name;
        std::string in;
        size_t targetUnits;
        ConversionResult result;
        size_t consumed;  // bytes read when the converter returns
        size_t written;   // units written
    } cases[] = {
        {"all good", "a\xE4\xB8\xAD", 8, conversionOK, 4, 2},
        {"illegal in the middle", "ab\xC0\x80z", 8, sourceIllegal, 2, 2},
        {"cut short", "ab\xE4\xB8", 8, sourceExhausted, 2, 2},
        {"target full", "abc", 2, targetExhausted, 2, 2},
        {"no room for a pair", "a\xF0\x9F\x98\x80", 2, targetExhausted, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UTF16> target(c.targetUnits, 0);
        const UTF8* src = bytesOf(c.in);
        UTF16* dst = target.data();
        // Under strictConversion, the overlong C0 80 ends the call with sourceIllegal instead of
        // being passed through.
        EXPECT_EQ(ConvertUTF8toUTF16(&src, src + c.in.size(), &dst, dst + c.targetUnits,
                                     strictConversion),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(src - bytesOf(c.in)), c.consumed);
        EXPECT_EQ(static_cast<size_t>(dst - target.data()), c.written);
    }
}

TEST(ConvertUTFTest, UTF16ToUTF8StrictAndLenient)
{
    using namespace e2d;
    // In strict mode a lone low surrogate stops the call with sourceIllegal, while lenient mode
    // encodes a lone surrogate as its own three-byte sequence. A high surrogate that is the last
    // unit gives sourceExhausted and stays unconsumed even in lenient mode. A character that does
    // not fit writes none of its bytes: the pair needs four, but only three remain after a.
    const struct
    {
        const char* name;
        std::u16string in;
        ConversionFlags flags;
        size_t targetBytes;
        ConversionResult result;
        size_t consumed;
        std::string written;
    } cases[] = {
        {"pair", {0xD83D, 0xDE00}, strictConversion, 8, conversionOK, 2, "\xF0\x9F\x98\x80"},
        {"lone low, strict", {'a', 0xDC00}, strictConversion, 8, sourceIllegal, 1, "a"},
        {"lone low, lenient", {'a', 0xDC00}, lenientConversion, 8, conversionOK, 2,
         "a\xED\xB0\x80"},
        {"unpaired high, lenient", {0xD800, 'b'}, lenientConversion, 8, conversionOK, 2,
         "\xED\xA0\x80" "b"},
        {"high at the end, lenient", {'a', 0xD800}, lenientConversion, 8, sourceExhausted, 1,
         "a"},
        {"pair does not fit", {'a', 0xD83D, 0xDE00}, strictConversion, 4, targetExhausted, 1, "a"},
        {"three bytes do not fit", {0x4E2D}, strictConversion, 2, targetExhausted, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string target(c.targetBytes, '\0');
        const UTF16* src = c.in.data();
        UTF8* start = reinterpret_cast<UTF8*>(&target[0]);
        UTF8* dst = start;
        EXPECT_EQ(ConvertUTF16toUTF8(&src, src + c.in.size(), &dst, start + c.targetBytes, c.flags),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(src - c.in.data()), c.consumed);
        // Only the bytes before dst were written; the rest of the zero-filled target is left out
        // of the comparison.
        EXPECT_EQ(hex(target.substr(0, static_cast<size_t>(dst - start))), hex(c.written));
    }
}

TEST(ConvertUTFTest, LegalityChecks)
{
    using namespace e2d;
    // isLegalUTF8 checks a single sequence whose length must match its lead byte, so A followed by
    // 80 fails on length alone. E0 needs a second byte of A0 or more, ED allows at most 9F, and F4
    // allows at most 8F.
    const struct
    {
        const char* name;
        std::string seq;
        bool legal;
    } cases[] = {
        {"ascii", "A", true},
        {"two bytes", "\xC3\xA9", true},
        {"E0 A0", "\xE0\xA0\x80", true},
        {"ED 9F", "\xED\x9F\xBF", true},
        {"F4 8F", "\xF4\x8F\xBF\xBF", true},
        {"C1", "\xC1\x81", false},
        {"ED A0", "\xED\xA0\x80", false},
        {"F4 90", "\xF4\x90\x80\x80", false},
        {"length does not match the lead", "\xC3", false},
        {"too long for the lead", "A\x80", false},
        {"five bytes", "\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isLegalUTF8(bytesOf(c.seq), static_cast<int>(c.seq.size())), c.legal);
    }

    const std::string text = "ab\xC3\xA9\xED\xA0\x80z";
    const UTF8* cursor = bytesOf(text);
    // The check stops at the first bad sequence and leaves the cursor there: after ab and a
    // two-byte character, 4 bytes in.
    EXPECT_FALSE(isLegalUTF8String(&cursor, cursor + text.size()));
    EXPECT_EQ(cursor - bytesOf(text), 4);

    const std::string good = "ab\xC3\xA9";
    cursor = bytesOf(good);
    EXPECT_TRUE(isLegalUTF8String(&cursor, cursor + good.size()));
    // On success the cursor ends exactly at the end pointer.
    EXPECT_EQ(cursor, bytesOf(good) + good.size());
}

TEST(ConvertUTFTest, WideConversionByWidth)
{
    using namespace e2d;
    // The text holds a, a three-byte character and a four-byte character: 8 bytes and 3 code
    // points. Width 1 copies the bytes unchanged, width 4 writes one char32_t per code point, and
    // out is moved past what was written.
    const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";

    std::vector<char> narrow(text.size(), 0);
    char* out = narrow.data();
    const UTF8* error = nullptr;
    EXPECT_TRUE(ConvertUTF8toWide(1, text, out, error));
    EXPECT_EQ(out, narrow.data() + text.size());
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()), text);

    std::vector<char32_t> wide(text.size(), 0);
    out = reinterpret_cast<char*>(wide.data());
    EXPECT_TRUE(ConvertUTF8toWide(4, text, out, error));
    EXPECT_EQ(reinterpret_cast<char32_t*>(out), wide.data() + 3);
    EXPECT_EQ(wide[0], U'a');
    EXPECT_EQ(wide[1], U'\x4E2D');
    EXPECT_EQ(wide[2], U'\x1F600');

    const std::string bad = "ab\xE4\x41";
    for (unsigned width : {1u, 2u, 4u})
    {
        SCOPED_TRACE(width);
        std::vector<char32_t> buffer(bad.size(), 0);
        out = reinterpret_cast<char*>(buffer.data());
        char* const before = out;
        error = nullptr;
        // For each of widths 1, 2 and 4, bad input leaves out where it was and points error at the
        // offending sequence, 2 bytes in after ab.
        EXPECT_FALSE(ConvertUTF8toWide(width, bad, out, error));
        EXPECT_EQ(out, before);
        EXPECT_EQ(error, bytesOf(bad) + 2);
    }

    out = narrow.data();
    // With width 3 the call returns true without moving out, even for this bad input.
    EXPECT_TRUE(ConvertUTF8toWide(3, bad, out, error));
    EXPECT_EQ(out, narrow.data());
}
