/*
 * Tests the Linux text-to-bitmap path behind Device::getTextureDataForText. Most tests render
 * pieces separately, paste them onto a blank canvas where the rules say they belong, and then
 * require a byte-for-byte match with the device's bitmap. render() wraps the device call and
 * copies its premultiplied RGBA bytes out. Cases cover measuring, alignment in a box, wrapping,
 * newlines, stroke geometry and colour, font lookup and fallback, UTF-8 decoding, and inputs that
 * give an empty result. TearDown resets the resource root and destroys the file and configuration
 * singletons, because some tests point the resource root at a temporary directory.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Configuration.h"
#include "foundation/io/FileUtils.h"
#include "platform/Device.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/TextRenderer.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using e2d::Device;
using e2d::FontDefinition;

// Installed under /usr/share/fonts/truetype/dejavu, where two tests also copy font files from; the
// tests depend on it being present.
constexpr const char* kDejaVu = "DejaVu Sans";
// Alignment codes: the high nibble is vertical (1 top, 3 centre, 2 bottom) and the low nibble
// horizontal (1 left, 2 right), as the alignment test's cases and offsets show.
constexpr int kTopLeft = 0x11;

/** One text bitmap as the device answered it. */
struct Bitmap
{
    bool empty = true;
    // A sentinel the device never produces, so a test can prove a failed call left the out values
    // alone.
    int width = -7;
    int height = -7;
    bool premultiplied = false;
    std::vector<uint8_t> rgba;

    // Rows are stored top to bottom, four bytes per pixel, with no bounds check; for example, (2,
    // 1) in a width of 10 starts at byte (1 × 10 + 2) × 4 = 48.
    const uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    uint8_t alpha(int x, int y) const { return at(x, y)[3]; }
};

// A box side of 0 means that side is unbounded.
FontDefinition font(const char* name, int size, float boxWidth = 0.0f, float boxHeight = 0.0f)
{
    FontDefinition definition;
    definition.fontName = name;
    definition.fontSize = size;
    definition.dimensions = e2d::Size(boxWidth, boxHeight);
    return definition;
}

Bitmap render(const char* text, const FontDefinition& definition, int align = kTopLeft)
{
    Bitmap bitmap;
    // Width, height and the premultiplied flag are written straight into the Bitmap, so on failure
    // the sentinels remain.
    e2d::Data data = Device::getTextureDataForText(
        text, definition, static_cast<Device::TextAlign>(align), bitmap.width, bitmap.height,
        bitmap.premultiplied);
    bitmap.empty = data.isNull();
    if (!bitmap.empty)
    {
        // The data must be exactly width × height × 4 bytes; the product is taken in 64 bits.
        EXPECT_EQ(data.getSize(), static_cast<int64_t>(bitmap.width) * bitmap.height * 4);
        bitmap.rgba.assign(data.getBytes(), data.getBytes() + data.getSize());
    }
    return bitmap;
}

/** A blank bitmap to paste expectations into. */
Bitmap canvas(int width, int height)
{
    Bitmap bitmap;
    bitmap.empty = false;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return bitmap;
}

/** Copies `part` into `target` with its top-left corner at (dx, dy), clipped. */
void paste(Bitmap& target, const Bitmap& part, int dx, int dy)
{
    // Reads part.height rows, so lowering a copy's height pastes only its top rows while at()
    // still steps by the full width.
    for (int y = 0; y < part.height; ++y)
    {
        for (int x = 0; x < part.width; ++x)
        {
            const int tx = x + dx;
            const int ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height)
                continue;
            std::copy(part.at(x, y), part.at(x, y) + 4,
                      &target.rgba[(static_cast<size_t>(ty) * target.width + tx) * 4]);
        }
    }
}

/** Same size and bytes; the first differing pixel otherwise. */
::testing::AssertionResult samePixels(const Bitmap& actual, const Bitmap& expected)
{
    // A size mismatch is reported first, then the first differing pixel in row order; all four
    // bytes are compared, but only alpha is printed.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << ", expected "
               << expected.width << "x" << expected.height;
    for (int y = 0; y < actual.height; ++y)
    {
        for (int x = 0; x < actual.width; ++x)
        {
            if (!std::equal(actual.at(x, y), actual.at(x, y) + 4, expected.at(x, y)))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") alpha " << int(actual.alpha(x, y))
                       << ", expected " << int(expected.alpha(x, y));
        }
    }
    return ::testing::AssertionSuccess();
}

// Checks the half-open rectangle [x0, x1) × [y0, y1) for any pixel with nonzero alpha.
bool hasInk(const Bitmap& bitmap, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            if (bitmap.alpha(x, y) != 0)
                return true;
        }
    }
    return false;
}

class TextBitmapTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        e2d::FileUtilsLinux::setResourceRoot("");
        e2d::FileUtils::destroyInstance();
        e2d::Configuration::destroyInstance();
    }
};

TEST_F(TextBitmapTest, UnboundedTextIsExactlyItsMeasuredSize)
{
    // The default fill comes out premultiplied, and the bitmap is sized to the measured text
    // alone.
    const Bitmap text = render("Hello", font(kDejaVu, 20));
    ASSERT_FALSE(text.empty);
    EXPECT_TRUE(text.premultiplied);
    // About 2.9 em wide and one line high at 20 px.
    EXPECT_GT(text.width, 40);
    EXPECT_LT(text.width, 70);
    EXPECT_GT(text.height, 20);
    EXPECT_LT(text.height, 30);
    // Ink reaches from the first column nearly to the last: nothing but the text is measured.
    EXPECT_TRUE(hasInk(text, 0, 0, 3, text.height));
    EXPECT_TRUE(hasInk(text, text.width - 3, 0, text.width, text.height));
    // "Hello" has no descenders, so the two bottom rows carry no ink.
    EXPECT_FALSE(hasInk(text, 0, text.height - 2, text.width, text.height)) << "no descenders";
}

TEST_F(TextBitmapTest, BoxedTextSitsWhereTheAlignmentPutsIt)
{
    struct Case
    {
        int align;
        const char* name;
    };
    const Case cases[] = {
        {0x11, "top left"},   {0x31, "centre left"},  {0x21, "bottom left"},
        {0x12, "top right"},  {0x32, "centre right"}, {0x22, "bottom right"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bitmap alone = render("Hello", font(kDejaVu, 20), c.align);
        const Bitmap boxed = render("Hello", font(kDejaVu, 20, 200.0f, 100.0f), c.align);
        ASSERT_FALSE(alone.empty);
        ASSERT_EQ(boxed.width, 200);
        ASSERT_EQ(boxed.height, 100);

        const int vertical = c.align >> 4;
        // Offsets into the 200×100 box: for a text height of 24, centre gives (100 − 24) / 2 = 38
        // and bottom gives 76; right alignment moves the text 200 − width to the right.
        const int dy = vertical == 1 ? 0 : vertical == 3 ? (100 - alone.height) / 2
                                                         : 100 - alone.height;
        const int dx = (c.align & 0x0F) == 2 ? 200 - alone.width : 0;
        Bitmap expected = canvas(200, 100);
        paste(expected, alone, dx, dy);
        EXPECT_TRUE(samePixels(boxed, expected));
    }
}

TEST_F(TextBitmapTest, WidthOnlyBoxWrapsAtSpacesAndIsAsHighAsTheLines)
{
    const Bitmap hello = render("Hello", font(kDejaVu, 20));
    const Bitmap world = render("world", font(kDejaVu, 20));
    const Bitmap whole = render("Hello world", font(kDejaVu, 20));
    // Six pixels wider than "Hello" but narrower than the whole phrase, so the break comes at the
    // space; "world" starts the second line at x = 0 and the bitmap keeps the full box width.
    const int boxWidth = hello.width + 6;
    ASSERT_LT(boxWidth, whole.width);

    const Bitmap wrapped = render("Hello world", font(kDejaVu, 20, static_cast<float>(boxWidth)));
    ASSERT_EQ(wrapped.width, boxWidth);
    ASSERT_EQ(wrapped.height, 2 * hello.height);
    Bitmap expected = canvas(boxWidth, 2 * hello.height);
    paste(expected, hello, 0, 0);
    paste(expected, world, 0, hello.height);
    EXPECT_TRUE(samePixels(wrapped, expected));
}

TEST_F(TextBitmapTest, NewlinesBreakAndEveryLineIsAlignedInTheWidth)
{
    const Bitmap hi = render("Hi", font(kDejaVu, 20), 0x12);
    const Bitmap hello = render("Hello", font(kDejaVu, 20), 0x12);
    // An unbounded multi-line text is as wide as its widest line, and each narrower line ("Hi") is
    // shifted right within that width.
    const Bitmap both = render("Hi\nHello", font(kDejaVu, 20), 0x12);
    ASSERT_EQ(both.width, hello.width);
    ASSERT_EQ(both.height, 2 * hello.height);
    Bitmap expected = canvas(hello.width, 2 * hello.height);
    paste(expected, hi, hello.width - hi.width, 0);
    paste(expected, hello, 0, hello.height);
    EXPECT_TRUE(samePixels(both, expected));
}

TEST_F(TextBitmapTest, CJKTextBreaksBetweenCharacters)
{
    const Bitmap pair = render("中文", font(kDejaVu, 20));
    const Bitmap four = render("中文中文", font(kDejaVu, 20));
    ASSERT_FALSE(pair.empty);
    ASSERT_GT(four.width, pair.width);

    // No spaces, so the line breaks between ideographs; the box is two pixels wider than one pair,
    // and each line holds one pair.
    const Bitmap wrapped = render("中文中文", font(kDejaVu, 20, pair.width + 2.0f));
    ASSERT_EQ(wrapped.width, pair.width + 2);
    ASSERT_EQ(wrapped.height, 2 * pair.height);
    Bitmap expected = canvas(pair.width + 2, 2 * pair.height);
    paste(expected, pair, 0, 0);
    paste(expected, pair, 0, pair.height);
    EXPECT_TRUE(samePixels(wrapped, expected));
}

TEST_F(TextBitmapTest, OverlongWordsBreakInsideAndOnlyFittingLinesAreDrawn)
{
    const char* word = "abcdefghijklmnopqrstuvwxyz";
    const Bitmap line = render("a", font(kDejaVu, 20));
    const int lineHeight = line.height;

    const Bitmap wrapped = render(word, font(kDejaVu, 20, 40.0f));
    ASSERT_EQ(wrapped.width, 40);
    // Wrapped height is a whole number of lines, and each line band has ink, so the word is split
    // inside itself.
    ASSERT_EQ(wrapped.height % lineHeight, 0);
    const int lines = wrapped.height / lineHeight;
    EXPECT_GE(lines, 5);
    for (int i = 0; i < lines; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(hasInk(wrapped, 0, i * lineHeight, 40, (i + 1) * lineHeight));
    }

    // Two lines fit: the bitmap is as high as those two, which are the first two.
    const Bitmap twoLines = render(word, font(kDejaVu, 20, 40.0f, 2.5f * lineHeight));
    ASSERT_EQ(twoLines.width, 40);
    ASSERT_EQ(twoLines.height, static_cast<int>(2.5f * lineHeight));
    Bitmap expected = canvas(40, twoLines.height);
    // A copy cut down to the wrapped bitmap's first two lines, since only those appear in the
    // boxed result.
    Bitmap firstTwo = wrapped;
    firstTwo.height = 2 * lineHeight;
    paste(expected, firstTwo, 0, 0);
    EXPECT_TRUE(samePixels(twoLines, expected));
}

TEST_F(TextBitmapTest, StrokeGrowsTheBitmapAndMovesTheFillDownNotSideways)
{
    const Bitmap plain = render("Hello", font(kDejaVu, 30));
    FontDefinition stroked = font(kDejaVu, 30);
    stroked.stroke.strokeEnabled = true;
    stroked.stroke.strokeSize = 1.5f;
    stroked.stroke.strokeColor = e2d::Color3B(0, 0, 0);
    const Bitmap outlined = render("Hello", stroked);
    // A 1.5 px stroke adds 4 pixels to both sides of the bitmap, yet the fill moves 2 rows down
    // and 0 columns across.
    ASSERT_EQ(outlined.width, plain.width + 4);
    ASSERT_EQ(outlined.height, plain.height + 4);

    // With a black outline the red channel is the fill alone: the same glyphs, 2 rows lower.
    int ringPixels = 0;
    for (int y = 0; y < plain.height; ++y)
    {
        for (int x = 0; x < plain.width; ++x)
        {
            // The fill is white and premultiplied, so red equals fill coverage, and the black
            // outline adds no red; alpha above the plain text's alpha is the ring.
            ASSERT_EQ(outlined.at(x, y + 2)[0], plain.alpha(x, y)) << x << ", " << y;
            ringPixels += outlined.alpha(x, y + 2) > plain.alpha(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(ringPixels, 0) << "the outline adds coverage around the glyphs";
}

TEST_F(TextBitmapTest, OutlineLiesUnderTheFill)
{
    FontDefinition definition = font(kDejaVu, 40);
    definition.fontFillColor = e2d::Color3B(255, 255, 255);
    definition.stroke.strokeEnabled = true;
    definition.stroke.strokeSize = 3.0f;
    definition.stroke.strokeColor = e2d::Color3B(255, 0, 0);
    const Bitmap text = render("H", definition);
    bool whiteInside = false;
    bool redRing = false;
    for (int y = 0; y < text.height; ++y)
    {
        for (int x = 0; x < text.width; ++x)
        {
            const uint8_t* p = text.at(x, y);
            // A pure white pixel shows that the fill is drawn over the outline; a pure red one
            // shows that the outline surrounds it.
            whiteInside |= p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
            redRing |= p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
        }
    }
    EXPECT_TRUE(whiteInside);
    EXPECT_TRUE(redRing);
}

TEST_F(TextBitmapTest, EveryChannelStaysAtOrBelowAlpha)
{
    FontDefinition coloured = font(kDejaVu, 24);
    coloured.fontFillColor = e2d::Color3B(10, 250, 128);
    coloured.stroke.strokeEnabled = true;
    coloured.stroke.strokeSize = 2.5f;
    coloured.stroke.strokeColor = e2d::Color3B(200, 100, 255);
    FontDefinition plain = font(kDejaVu, 13);
    plain.fontFillColor = e2d::Color3B(255, 128, 0);

    // Premultiplied output requires each colour channel to be no greater than alpha, whatever the
    // fill and stroke colours or the script; partial alpha shows that edges are smoothed.
    for (const FontDefinition& definition : {coloured, plain})
    {
        const Bitmap text = render("Wave, 体力不足。 jy", definition);
        ASSERT_FALSE(text.empty);
        bool partial = false;
        for (int y = 0; y < text.height; ++y)
        {
            for (int x = 0; x < text.width; ++x)
            {
                const uint8_t* p = text.at(x, y);
                ASSERT_LE(p[0], p[3]) << x << ", " << y;
                ASSERT_LE(p[1], p[3]) << x << ", " << y;
                ASSERT_LE(p[2], p[3]) << x << ", " << y;
                partial |= p[3] > 0 && p[3] < 255;
            }
        }
        EXPECT_TRUE(partial) << "edges are antialiased";
    }
}

TEST_F(TextBitmapTest, CJKInALatinOnlyFontHasInkInBothCells)
{
    // DejaVu Sans has no ideographs, installed or bundled as a file.
    e2d_test::TempDir root;
    // The same Latin-only font is tried by its installed family name and as a bundled file under
    // another name; both must fall back to draw ink in each half.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root.file("Latin.ttf"));
    e2d::FileUtilsLinux::setResourceRoot(root.path());

    for (const char* name : {kDejaVu, "Latin.ttf"})
    {
        SCOPED_TRACE(name);
        const Bitmap text = render("中文", font(name, 32));
        ASSERT_FALSE(text.empty);
        EXPECT_TRUE(hasInk(text, 0, 0, text.width / 2, text.height));
        EXPECT_TRUE(hasInk(text, text.width / 2, 0, text.width, text.height));
    }
}

TEST_F(TextBitmapTest, UnknownNamesDrawLikeTheSystemFont)
{
    const Bitmap system = render("Hello 中文", font(kDejaVu, 22));
    // Unknown families, missing files, an empty name and a font absent from the system all draw
    // exactly like the DejaVu Sans rendering.
    for (const char* name : {"NoSuchFontAnywhere", "fonts/NoSuch.ttf", "", "Helvetica"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(samePixels(render("Hello 中文", font(name, 22)), system));
    }
}

TEST_F(TextBitmapTest, BundledFontsAreFoundByStemThroughTheFileLayer)
{
    e2d_test::TempDir root;
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", root.file("Bundled.ttf"));
    e2d::FileUtilsLinux::setResourceRoot(root.path());

    const Bitmap installed = render("Hello", font("DejaVu Sans Mono", 26));
    const Bitmap system = render("Hello", font(kDejaVu, 26));
    // Mono must differ from Sans, or the matches below would prove nothing.
    ASSERT_FALSE(samePixels(installed, system)) << "the two fonts must be told apart";
    // A bundled file is matched by stem, ignoring directory and extension, and the family name
    // matches regardless of case.
    for (const char* name : {"Bundled", "Bundled.ttf", "elsewhere/Bundled.otf", "dejavu sans mono"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(samePixels(render("Hello", font(name, 26)), installed));
    }
}

TEST_F(TextBitmapTest, InvalidUTF8DrawsAsReplacementCharacters)
{
    struct Case
    {
        const char* bytes;
        const char* drawnAs;
    };
    const Case cases[] = {
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xC0\x80", "\uFFFD\uFFFD"},
        {"x\xE4\xB8", "x\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drawnAs);
        // Invalid input must draw exactly like the same text with U+FFFD in place of each bad
        // part, as decodeUTF8 below produces it.
        const Bitmap text = render(c.bytes, font(kDejaVu, 20));
        ASSERT_FALSE(text.empty);
        EXPECT_TRUE(samePixels(text, render(c.drawnAs, font(kDejaVu, 20))));
    }
}

TEST(TextRendererDecodeTest, StrictUTF8WithOneReplacementPerMaximalInvalidPart)
{
    struct Case
    {
        const char* bytes;
        std::u32string codePoints;
    };
    // A valid start cut short gives one replacement for the whole cut-off part; bytes that cannot
    // begin or continue any valid sequence give one each.
    const Case cases[] = {
        {"a\xFF" "b", U"a\uFFFDb"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                  // overlong NUL
        {"\xE4\xB8", U"\uFFFD"},                        // cut-off 中
        {"\xE4\xB8\xAD", U"中"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},        // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\x80z", U"\uFFFDz"},                          // lone continuation
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},        // overlong three-byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(e2d::TextRenderer::decodeUTF8(c.bytes), c.codePoints);
    }
}

TEST_F(TextBitmapTest, NothingToDrawGivesAnEmptyResultAndLeavesTheOutValues)
{
    struct Case
    {
        const char* name;
        const char* text;
        FontDefinition definition;
    };
    FontDefinition hugeStroke = font(kDejaVu, 20);
    hugeStroke.stroke.strokeEnabled = true;
    // A stroke this wide would need a bitmap far larger than any allowed, so nothing is drawn.
    hugeStroke.stroke.strokeSize = 1e9f;
    const Case cases[] = {
        {"null text", nullptr, font(kDejaVu, 20)},
        {"size 0", "Hello", font(kDejaVu, 0)},
        {"negative size", "Hello", font(kDejaVu, -3)},
        {"empty text, no box", "", font(kDejaVu, 20)},
        {"no line fits the height", "Hello", font(kDejaVu, 20, 0.0f, 3.0f)},
        {"huge stroke", "Hello", hugeStroke},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bitmap text = render(c.text, c.definition);
        // Each case returns null data and leaves every out value at its sentinel.
        EXPECT_TRUE(text.empty);
        EXPECT_EQ(text.width, -7);
        EXPECT_EQ(text.height, -7);
        EXPECT_FALSE(text.premultiplied);
    }
}

TEST_F(TextBitmapTest, SideBeyondTheLargestTextureGivesAnEmptyResultAndALogLine)
{
    {
        e2d_test::LogLines log;
        // Each side may be at most 16384. Going over logs exactly one line, which names the
        // requested size, and returns an empty result; exactly 16384 is accepted.
        const Bitmap wide = render("Hello", font(kDejaVu, 20, 16385.0f, 0.0f));
        EXPECT_TRUE(wide.empty);
        EXPECT_EQ(wide.width, -7);
        EXPECT_EQ(log.countContaining("16385"), 1) << log.joined();
    }
    {
        e2d_test::LogLines log;
        const Bitmap tall = render("Hello", font(kDejaVu, 20, 0.0f, 20000.0f));
        EXPECT_TRUE(tall.empty);
        EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    }
    const Bitmap largest = render("Hello", font(kDejaVu, 20, 16384.0f, 0.0f));
    ASSERT_FALSE(largest.empty);
    EXPECT_EQ(largest.width, 16384);
}

TEST_F(TextBitmapTest, UnusableBoxSidesCountAsUnbounded)
{
    const Bitmap alone = render("Hello", font(kDejaVu, 20));
    // Negative, NaN and sub-pixel box sides count as unbounded, so the result matches the unboxed
    // text.
    for (float side : {-5.0f, std::nanf(""), 0.5f})
    {
        SCOPED_TRACE(side);
        EXPECT_TRUE(samePixels(render("Hello", font(kDejaVu, 20, side, side)), alone));
    }
}

TEST_F(TextBitmapTest, EmptyTextInABoxIsABlankBox)
{
    // Empty text still fills a usable box with blank pixels, while empty text with no box gives an
    // empty result.
    const Bitmap blank = render("", font(kDejaVu, 20, 50.0f, 30.0f));
    EXPECT_TRUE(samePixels(blank, canvas(50, 30)));
}

} // namespace
