/*
 * Tests FontFreeType through its file sharing, sizing, glyph bitmaps, kerning, outlines and
 * library lifetime. One file buffer is shared per path and counted by users, and a size is pixels
 * times the content scale. Fonts are made through makeFont with a dynamic glyph collection, and
 * most are held by FontRef, which releases the single reference at scope end. Some tests build a
 * damaged or hand-written font file in a temporary directory; the others skip unless an installed
 * test font is found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "director/Director.h"
#include "foundation/math/Rect.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"
#include "support/TestFonts.h"
#include "support/TrueTypeWriter.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

namespace {

using e2d::FontFreeType;
using e2d::GlyphCollection;
using e2d_test::TestFont;

/** Holds the one reference `create` hands out. */
using FontRef = e2d_test::Held<FontFreeType>;

FontFreeType* makeFont(const std::string& path, int size, bool distanceField = false,
                       int outline = 0)
{
    // Uses a dynamic collection with no custom glyphs. outline is in pixels before content
    // scaling, and the tests below show distanceField is dropped when outline is set.
    return FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, distanceField,
                                outline);
}

struct Glyph
{
    // Fields start at sentinel values (null, −1) so a test can tell whether the call wrote each
    // one.
    const unsigned char* bitmap = nullptr;
    long width = -1;
    long height = -1;
    e2d::Rect rect;
    int advance = -1;
};

Glyph glyphOf(FontFreeType* font, char16_t code)
{
    Glyph glyph;
    // getGlyphBitmap returns the bitmap and fills width, height, rect and advance through its
    // reference arguments.
    glyph.bitmap = font->getGlyphBitmap(code, glyph.width, glyph.height, glyph.rect, glyph.advance);
    return glyph;
}

class FontFreeTypeTest : public e2d_test::TextFixture
{
};

TEST_F(FontFreeTypeTest, FileIsReadOnceForEverySizeAndFreedWithTheLastFace)
{
    E2D_REQUIRE_TEST_FONT(installed, TestFont::DejaVuSans);
    e2d_test::TempDir dir;
    const std::string path = dir.file("Copy.ttf");
    std::filesystem::copy_file(installed, path);

    // The first face for a path reads the file and sets the user count to 1.
    auto* small = makeFont(path, 20);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(FontFreeType::getFontFileUsers(path), 1u);
    // Gone from disk: the second size can only come from the bytes already read.
    std::filesystem::remove(path);
    auto* large = makeFont(path, 30);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(FontFreeType::getFontFileUsers(path), 2u);
    // A taller max height at 30 than at 20 shows the second face really uses its own size.
    EXPECT_GT(large->getFontMaxHeight(), small->getFontMaxHeight());

    // Releasing one face lowers the count but keeps the bytes the other face still reads.
    small->release();
    EXPECT_EQ(FontFreeType::getFontFileUsers(path), 1u);
    Glyph a = glyphOf(large, u'A');
    EXPECT_NE(a.bitmap, nullptr) << "the second face still reads the shared bytes";
    large->release();
    EXPECT_EQ(FontFreeType::getFontFileUsers(path), 0u) << "the bytes go with the last face";
}

TEST_F(FontFreeTypeTest, BadFilesGiveNoFontAndLeaveNothingCached)
{
    E2D_REQUIRE_TEST_FONT(dejaVu, TestFont::DejaVuSans);
    e2d_test::TempDir dir;
    const std::string empty = dir.file("empty.ttf");
    const std::string text = dir.file("text.ttf");
    e2d_test::writeFile(empty, "");
    e2d_test::writeFile(text, "this is no font");
    // A face whose character maps were moved to an unknown platform (9), and whose glyph names
    // are gone (post table version 3), so that FreeType cannot make up a Unicode map from them.
    std::string bytes = e2d_test::readFile(dejaVu);
    const std::string noUnicode = dir.file("nounicode.ttf");
    {
        // Big-endian readers for the sfnt header. The table count is at offset 4, and each 16-byte
        // table record from offset 12 holds a tag, checksum, offset and length, so the table's
        // offset sits at record + 8.
        auto be16 = [&](size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 8)
                   | static_cast<unsigned char>(bytes[at + 1]);
        };
        auto be32 = [&](size_t at) { return (static_cast<size_t>(be16(at)) << 16) | be16(at + 2); };
        const int tables = be16(4);
        for (int t = 0; t < tables; ++t)
        {
            const size_t record = 12 + 16 * static_cast<size_t>(t);
            const size_t table = be32(record + 8);
            if (bytes.compare(record, 4, "post") == 0)
                bytes.replace(table, 4, std::string("\0\3\0\0", 4));
            if (bytes.compare(record, 4, "cmap") != 0)
                continue;
            // cmap begins with a version and a subtable count. Each 8-byte encoding record from
            // offset 4 starts with a 16-bit platform ID, whose two bytes are overwritten here.
            const int subtables = be16(table + 2);
            for (int s = 0; s < subtables; ++s)
            {
                bytes[table + 4 + 8 * s] = 0;
                bytes[table + 4 + 8 * s + 1] = 9;
            }
        }
        e2d_test::writeFile(noUnicode, bytes);
    }

    // Missing, empty, non-font and Unicode-less files must each fail with one FontFreeType log
    // line. Each must also leave no user count for the path, so no buffer is kept for a failed
    // face.
    for (const std::string& path : {dir.file("missing.ttf"), empty, text, noUnicode})
    {
        e2d_test::LogLines log;
        EXPECT_EQ(makeFont(path, 20), nullptr) << path;
        EXPECT_EQ(log.countContaining("FontFreeType"), 1) << path << "\n" << log.joined();
        EXPECT_EQ(FontFreeType::getFontFileUsers(path), 0u) << path;
    }
}

TEST_F(FontFreeTypeTest, SizeIsPixelsTimesTheContentScale)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // Font one is made before scale 2 is set, which shows the scale is read when a font is
    // created.
    FontRef one(makeFont(path, 24));
    setContentScale(2.0f);
    FontRef two(makeFont(path, 24));
    ASSERT_NE(one.get(), nullptr);
    ASSERT_NE(two.get(), nullptr);
    // 24 px at scale 2 gives 48 pixels per em.
    EXPECT_EQ(two->getFace()->size->metrics.x_ppem, 48);
    EXPECT_EQ(one->getFace()->size->metrics.x_ppem, 24);
    // FreeType metrics are 26.6 fixed point, so shifting right by 6 drops the fraction and leaves
    // whole pixels.
    EXPECT_EQ(two->getFontMaxHeight(), static_cast<int>(two->getFace()->size->metrics.height >> 6));
    EXPECT_EQ(two->getFontAscender(), static_cast<int>(two->getFace()->size->metrics.ascender >> 6));
}

TEST_F(FontFreeTypeTest, SpaceHasNoBitmapButItsAdvance)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    FontRef font(makeFont(path, 32));
    ASSERT_NE(font.get(), nullptr);
    // A space has no bitmap and an empty rect, but it still moves the pen forward.
    const Glyph space = glyphOf(font.get(), u' ');
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    EXPECT_EQ(space.rect.size.width, 0.0f);
    EXPECT_EQ(space.rect.size.height, 0.0f);
    EXPECT_GT(space.advance, 0);

    // The test expects this font to lack U+4E2D, which gives a null bitmap and a zero advance.
    const Glyph missing = glyphOf(font.get(), u'\u4E2D');
    EXPECT_EQ(missing.bitmap, nullptr);
    EXPECT_EQ(missing.advance, 0);

    const Glyph a = glyphOf(font.get(), u'A');
    ASSERT_NE(a.bitmap, nullptr);
    EXPECT_EQ(a.width, static_cast<long>(a.rect.size.width));
    EXPECT_LT(a.rect.origin.y, 0.0f) << "y is minus the top bearing";
}

TEST_F(FontFreeTypeTest, KerningSitsOneEntryLater)
{
    E2D_REQUIRE_TEST_FONT(dejaVu, TestFont::DejaVuSans);
    E2D_REQUIRE_TEST_FONT(droid, TestFont::DroidSansFallback);
    FontRef latin(makeFont(dejaVu, 32));
    FontRef cjk(makeFont(droid, 32));
    ASSERT_NE(latin.get(), nullptr);
    ASSERT_NE(cjk.get(), nullptr);

    int count = -1;
    // A single character gives one entry, 0, since no character comes before it.
    std::unique_ptr<int[]> one(latin->getHorizontalKerningForTextUTF16(u"A", count));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], 0);

    // Unlike FontFNT, the pair's kerning is stored at the second character's index: for AV, entry
    // 1 holds −2.
    std::unique_ptr<int[]> av(latin->getHorizontalKerningForTextUTF16(u"AV", count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(av[0], 0);
    EXPECT_EQ(av[1], -2);

    // This font has no kerning for these pairs, so every unit gets 0.
    std::unique_ptr<int[]> none(cjk->getHorizontalKerningForTextUTF16(u"AV\u4E2D\u6587", count));
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(none[i], 0);

    EXPECT_EQ(latin->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontFreeTypeTest, OutlineGrowsTheStrokerAdvanceAndImage)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    setContentScale(2.0f);
    FontRef plain(makeFont(path, 16));
    FontRef outlined(makeFont(path, 16, false, 2));
    ASSERT_NE(plain.get(), nullptr);
    ASSERT_NE(outlined.get(), nullptr);
    // Outline 2 at scale 2 is 4 pixels. The stroker radius is in 26.6 fixed point, 4 × 64 = 256,
    // and a font without an outline has radius 0.
    EXPECT_EQ(outlined->getOutlineSize(), 4.0f);
    EXPECT_EQ(outlined->getStrokerRadius(), 256);
    EXPECT_EQ(plain->getStrokerRadius(), 0);

    const Glyph plainO = glyphOf(plain.get(), u'O');
    // The plain fill is copied into a vector so it can be compared with the outlined glyph's bytes
    // later.
    const std::vector<unsigned char> fill(plainO.bitmap, plainO.bitmap + plainO.width * plainO.height);
    const Glyph o = glyphOf(outlined.get(), u'O');
    ASSERT_NE(o.bitmap, nullptr);
    // The ring adds 4 pixels on both sides, so the advance grows by 2 × 4 = 8.
    EXPECT_EQ(o.advance, plainO.advance + 8);
    // The ring reaches 4 pixels past the fill on each side (give or take the grid).
    EXPECT_NEAR(o.width, plainO.width + 8, 1);
    EXPECT_NEAR(o.height, plainO.height + 8, 1);
    EXPECT_EQ(o.rect.size.width, static_cast<float>(o.width));

    // Byte 1 is the fill, centred; byte 0 the ring, which covers where the fill's edge is.
    const long dx = (o.width - plainO.width) / 2;
    const long dy = (o.height - plainO.height) / 2;
    for (long y = 0; y < plainO.height; ++y)
        for (long x = 0; x < plainO.width; ++x)
            ASSERT_EQ(o.bitmap[2 * ((y + dy) * o.width + x + dx) + 1], fill[y * plainO.width + x])
                << "(" << x << ", " << y << ")";
    // In the middle row, the fill byte (offset +1) at column 0 is 0, while the ring byte (offset
    // 0) at column 2 is strong.
    EXPECT_EQ(o.bitmap[2 * ((o.height / 2) * o.width) + 1], 0) << "no fill at the left edge";
    EXPECT_GT(o.bitmap[2 * ((o.height / 2) * o.width + 2)], 200) << "ring at the left edge";

    const Glyph space = glyphOf(outlined.get(), u' ');
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.advance, glyphOf(plain.get(), u' ').advance + 8)
        << "an empty outline keeps the grown advance";
}

TEST_F(FontFreeTypeTest, DistanceFieldIsLeftOffWithAnOutline)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // With both set, the outline wins and the distance field is turned off.
    FontRef both(makeFont(path, 16, true, 1));
    FontRef field(makeFont(path, 16, true, 0));
    ASSERT_NE(both.get(), nullptr);
    EXPECT_FALSE(both->isDistanceFieldEnabled());
    EXPECT_TRUE(field->isDistanceFieldEnabled());
}

TEST_F(FontFreeTypeTest, ShutdownWaitsForTheLastFontAndALaterFontStartsAgain)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    FontFreeType* held = makeFont(path, 20, false, 1);
    ASSERT_NE(held, nullptr);
    {
        e2d_test::LogLines log;
        // Shutting down while a font is alive logs "still in use" once and leaves FreeType
        // running.
        FontFreeType::shutdownFreeType();
        EXPECT_EQ(log.countContaining("still in use"), 1) << log.joined();
    }
    EXPECT_TRUE(FontFreeType::isFreeTypeRunning());
    // The face and stroker still work: the sanitizer would see them freed otherwise.
    Glyph a = glyphOf(held, u'A');
    EXPECT_NE(a.bitmap, nullptr);
    // Releasing the last font completes the shutdown that was put off.
    held->release();
    EXPECT_FALSE(FontFreeType::isFreeTypeRunning()) << "the last font took the library down";

    // A new font made after that starts the library again.
    FontRef later(makeFont(path, 20));
    ASSERT_NE(later.get(), nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeRunning());
    EXPECT_NE(glyphOf(later.get(), u'B').bitmap, nullptr);
}

TEST_F(FontFreeTypeTest, AtlasHeldAcrossTheDirectorPurgeStaysUsable)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    FontFreeType* font = makeFont(path, 20);
    ASSERT_NE(font, nullptr);
    e2d::FontAtlas* atlas = font->createFontAtlas();
    // After createFontAtlas the atlas holds the font's only reference, so the font, and FreeType
    // with it, must outlive the director shutdown below.
    ASSERT_EQ(font->getReferenceCount(), 1u) << "the atlas holds the only reference";
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"abc"));

    e2d::Director* director = e2d::Director::getInstance();
    director->end();
    director->mainLoop();
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeRunning());

    // getInstance makes a new director, and the atlas must still rasterise new letters with the
    // old font.
    e2d::Director::getInstance();
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"xyz"));
    e2d::FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'y', def));
    EXPECT_TRUE(def.validDefinition);
    atlas->release();
    // Releasing the atlas releases the last font, and FreeType stops.
    EXPECT_FALSE(FontFreeType::isFreeTypeRunning());
}

TEST_F(FontFreeTypeTest, WrittenTrueTypeFontHasItsShapesAndKerning)
{
    e2d_test::TempDir dir;
    // The file is built in memory; the checks below show it has A, U+4E2D and an A/V kerning pair,
    // but no B.
    const e2d_test::Bytes bytes = e2d_test::writeTrueType(e2d_test::sampleTrueType());
    const std::string path = dir.file("sample.ttf");
    e2d_test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    FontRef font(makeFont(path, 32));
    ASSERT_NE(font.get(), nullptr);
    const Glyph a = glyphOf(font.get(), u'A');
    ASSERT_NE(a.bitmap, nullptr);
    // 700 units of a 1000-unit em at 32 px is 22.4 px, so about 22.
    EXPECT_NEAR(a.width, 22, 1) << "700 units of 1000 at 32 px";
    EXPECT_EQ(a.advance, 22);
    EXPECT_NE(glyphOf(font.get(), u'\u4E2D').bitmap, nullptr);
    EXPECT_EQ(glyphOf(font.get(), u'B').bitmap, nullptr) << "not in the font";
    // -100 units at 32 px is -3.2 px; FreeType rounds default kerning to whole pixels.
    EXPECT_EQ(font->getHorizontalKerningForChars(u'A', u'V'), -3);
}

} // namespace
