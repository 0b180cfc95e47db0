/*
 * Checks the printf-style formatter and the __String format constructors: ordinary conversions,
 * the output cap across a range of lengths, number output that ignores the process locale, and
 * failure on an encoding error. Two variadic helpers pass their arguments on as a va_list, so the
 * formatV and initWithFormatAndValist entry points are tested directly. The tests that create
 * __String objects clear the current autorelease pool at their end.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/__String.h"
#include "support/LocaleGuard.h"

using e2d::StringUtils::format;

namespace {

// The format attribute makes the compiler check each call's arguments against fmt as it does for
// printf; fmt is parameter 2 and the variable arguments start at 3.
bool formatInto(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool formatInto(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // va_end has to follow va_start before returning, so the result is kept in ok and returned
    // afterwards.
    bool ok = e2d::StringUtils::formatV(out, fmt, args);
    va_end(args);
    return ok;
}

bool initString(e2d::__String* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool initString(e2d::__String* s, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The boolean is returned unchanged; the encoding test below relies on false meaning that the
    // earlier text was kept.
    bool ok = s->initWithFormatAndValist(fmt, args);
    va_end(args);
    return ok;
}

TEST(StringFormatTest, FormatsLikePrintf)
{
    EXPECT_EQ(format("%d-%s", 7, "a"), "7-a");
    EXPECT_EQ(format("%s", ""), "");
    // %05.1f pads 3.1 with leading zeros to width five, giving 003.1; 255 in hex is ff; %% writes
    // a single percent sign.
    EXPECT_EQ(format("%05.1f|%x|%c|%%", 3.14159, 255u, 'z'), "003.1|ff|z|%");
    // The most negative 64-bit value is built as an expression because the literal
    // 9223372036854775808 does not fit in long long.
    EXPECT_EQ(format("%lld", -9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(format("%s/%s.png", "images", "中文"), "images/中文.png");
}

TEST(StringFormatTest, LengthsAroundEachBufferKeepTheTextAndCutAt102399)
{
    // The output is capped at kMaxFormatLength - 1 characters; the assertion pins that cap so the
    // lengths below fall on both sides of it.
    const size_t cut = e2d::StringUtils::kMaxFormatLength - 1;
    ASSERT_EQ(cut, 102399u);
    // The lengths include 0, values around 1024, values on both sides of the cap, and 200000, far
    // past the cap.
    for (size_t length : {size_t{0}, size_t{1}, size_t{1022}, size_t{1023}, size_t{1024},
                          size_t{1025}, size_t{5000}, cut - 1, cut, cut + 1, size_t{200000}})
    {
        SCOPED_TRACE(length);
        std::string text(length, 'a');
        // Every 97th character is changed, so a shifted or repeated chunk shows up in the
        // comparison where a run of one letter would hide it.
        for (size_t i = 0; i < length; i += 97)
            text[i] = static_cast<char>('b' + i % 20);
        const std::string expected = text.substr(0, std::min(length, cut));

        EXPECT_EQ(format("%s", text.c_str()), expected);
        // The arguments are walked twice when the first buffer is short: both walks must see
        // every argument.
        const std::string tail = format("%s|%d|%s", text.c_str(), 42, "end");
        // The suffix adds seven characters. At length cut - 1 (102398) the full text is 102405
        // long and is cut to 102399, so only the bar after the text survives.
        EXPECT_EQ(tail, (text + "|42|end").substr(0, std::min(length + 7, cut)));

        e2d::__String* s = e2d::__String::createWithFormat("%s", text.c_str());
        EXPECT_EQ(s->_string, expected);
    }
    // Releases the __String objects that the loop created.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(StringFormatTest, NumbersIgnoreTheProcessLocale)
{
    // The guard puts a locale with a decimal comma in place, yet every formatter must still write
    // a dot.
    E2D_REQUIRE_COMMA_LOCALE(guard);
    EXPECT_EQ(format("%.1f", 1.5), "1.5");
    EXPECT_EQ(format("%g|%.3e", 0.25, 12345.678), "0.25|1.235e+04");
    e2d::__String* s = e2d::__String::createWithFormat("%.2f", 2.5);
    EXPECT_STREQ(s->getCString(), "2.50");
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();

    // The switch is per thread and undone afterwards: the process locale is untouched.
    char buf[16];
    // Plain snprintf still sees the comma, so the formatter's switch did not change the locale for
    // the whole process.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");

    std::string fromThread;
    // A fresh thread that never installed the guard must also get a dot from format.
    std::thread([&] { fromThread = format("%.1f", 0.5); }).join();
    EXPECT_EQ(fromThread, "0.5");
}

TEST(StringFormatTest, EncodingErrorGivesFailureAndLeavesTheTextAlone)
{
    // In the C locale a wide character outside ASCII has no multibyte form.
    const wchar_t wide[] = {0xE9, 0};
    std::string out = "before";
    // On failure, out keeps its previous content instead of being cleared or partly overwritten.
    EXPECT_FALSE(formatInto(out, "%ls", wide));
    EXPECT_EQ(out, "before");
    // format has no failure flag, so the same encoding error comes back as an empty string.
    EXPECT_EQ(format("%ls", wide), "");

    e2d::__String* s = e2d::__String::create("kept");
    EXPECT_FALSE(initString(s, "%ls", wide));
    EXPECT_STREQ(s->getCString(), "kept");
    EXPECT_STREQ(e2d::__String::createWithFormat("%ls", wide)->getCString(), "");
    // After a failed init, the same object still accepts a later successful one.
    EXPECT_TRUE(initString(s, "%d", 5));
    EXPECT_STREQ(s->getCString(), "5");

    // ASCII wide text converts, and a successful call replaces the earlier content of out.
    EXPECT_TRUE(formatInto(out, "%ls", L"plain"));
    EXPECT_EQ(out, "plain");
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
