/*
 * Checks how FontAtlas packs TrueType glyph images into 512 by 512 pages, with each atlas made
 * directly from a FontFreeType rather than through the cache. The fixture's page store keeps every
 * texture's contents and upload list, so tests can compare stored pages with the atlas's CPU
 * buffer and see each upload. Glyph images fetched from the font with glyphOf are the reference
 * each letter's placement and bytes are checked against. The cases cover order and spacing, row
 * wrap, empty and missing letters, content scale, outline, distance field, page overflow and
 * oversized glyphs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "foundation/math/Rect.h"
#include "support/GLFixture.h"
#include "support/TestFonts.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

namespace {

using e2d::FontAtlas;
using e2d::FontFreeType;
using e2d::FontLetterDefinition;
using e2d::GlyphCollection;
using e2d_test::TestFont;

/** An atlas of a DYNAMIC TrueType font, made and owned as the cache would. */
FontAtlas* makeAtlas(const std::string& path, int size, bool distanceField = false,
                     int outline = 0)
{
    // Returns nullptr when the font cannot be made, so callers assert on the atlas before using
    // it.
    FontFreeType* font = FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr,
                                              distanceField, outline);
    return font != nullptr ? font->createFontAtlas() : nullptr;
}

using AtlasRef = e2d_test::Held<FontAtlas>;

/** The TrueType font behind an atlas. */
FontFreeType* fontOf(const AtlasRef& atlas)
{
    // The atlas only gives out a const Font; the cast lets tests call getGlyphBitmap on it.
    return const_cast<FontFreeType*>(static_cast<const FontFreeType*>(atlas->getFont()));
}

FontLetterDefinition letter(const AtlasRef& atlas, char16_t code)
{
    FontLetterDefinition def;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(code, def)) << "U+" << std::hex << int(code);
    return def;
}

/** `count` distinct code units the font lacks: each moves the origin one pixel. */
std::u16string missing(int count)
{
    // U+4E00 upward is used because DejaVu Sans lacks these code units. With count 40, the next
    // stored letter starts at U 40 in pixels.
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<char16_t>(0x4E00 + i));
    return text;
}

/** The glyph rectangle and sizes as the font gives them. */
struct Glyph
{
    // width and height are the bitmap's size in pixels; rect and advance are the font's placement
    // metrics.
    long width = 0;
    long height = 0;
    e2d::Rect rect;
    int advance = 0;
    std::vector<unsigned char> image;
};

// bytesPerPixel is 2 for an outline font, whose bitmap holds two bytes per pixel.
Glyph glyphOf(const AtlasRef& atlas, char16_t code, int bytesPerPixel = 1)
{
    Glyph glyph;
    const unsigned char* bitmap =
        fontOf(atlas)->getGlyphBitmap(code, glyph.width, glyph.height, glyph.rect, glyph.advance);
    // The image is copied at once, so later calls to the font cannot change it.
    if (bitmap != nullptr)
        glyph.image.assign(bitmap, bitmap + glyph.width * glyph.height * bytesPerPixel);
    return glyph;
}

class FontAtlasPackingTest : public e2d_test::TextFixture
{
protected:
    /** The current page as the store holds it equals the buffer that mirrors it. */
    ::testing::AssertionResult pageMatchesBuffer(const FontAtlas& atlas)
    {
        // A page is 512 rows, so one row is the size over 512: 512 bytes for A8 and 1024 for AI88,
        // which the failure message uses to name the row.
        const std::vector<unsigned char>& held =
            pages().contents(atlas.getTexture(atlas.getCurrentPage()));
        const unsigned char* buffer = atlas.getCurrentPageData();
        if (held.size() != static_cast<size_t>(atlas.getCurrentPageDataSize()))
            return ::testing::AssertionFailure() << "page of " << held.size() << " bytes";
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i] != buffer[i])
                return ::testing::AssertionFailure()
                       << "byte " << i << " (row " << i / (held.size() / 512) << ") differs";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FontAtlasPackingTest, LettersGoLeftToRightWithOneEmptyColumnBetween)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    AtlasRef atlas(makeAtlas(path, 64));
    ASSERT_NE(atlas.get(), nullptr);
    EXPECT_EQ(atlas->getPixelFormat(), e2d::Texture2D::PixelFormat::A8);
    // 0x40000 bytes is a 512 by 512 page at one byte per pixel.
    EXPECT_EQ(atlas->getCurrentPageDataSize(), 0x40000);
    EXPECT_EQ(atlas->getPageCount(), 1);
    EXPECT_EQ(atlas->getCommonLineHeight(), static_cast<float>(fontOf(atlas)->getFontMaxHeight()));

    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"HIH"));
    const FontLetterDefinition h = letter(atlas, u'H');
    const FontLetterDefinition i = letter(atlas, u'I');
    EXPECT_EQ(h.U, 0.0f);
    EXPECT_EQ(h.V, 0.0f);
    EXPECT_EQ(i.U, h.width + 1) << "one empty column, and the repeated H rendered once";
    EXPECT_EQ(i.V, 0.0f);
    const Glyph glyph = glyphOf(atlas, u'H');
    EXPECT_EQ(h.width, glyph.rect.size.width);
    EXPECT_EQ(h.offsetX, glyph.rect.origin.x);
    // offsetY moves the font's y origin down by the ascender into line space.
    EXPECT_EQ(h.offsetY, atlas->getFontAscender() + glyph.rect.origin.y);
    EXPECT_EQ(h.xAdvance, glyph.advance);
    // For example, a line height of 75, ascender 59, height 47 and rect origin y of −47 give (75 −
    // 59) − (47 − 47) = 16.
    EXPECT_EQ(h.clipBottom,
              static_cast<int>(static_cast<int>(atlas->getCommonLineHeight() - atlas->getFontAscender())
                               - (h.height + glyph.rect.origin.y)));

    // The image is in the buffer where the letter says, and the column after it is empty.
    const unsigned char* page = atlas->getCurrentPageData();
    // Rows on the page are 512 bytes apart, while the glyph image's rows are width bytes apart.
    for (long y = 0; y < glyph.height; ++y)
    {
        for (long x = 0; x < glyph.width; ++x)
            ASSERT_EQ(page[y * 512 + x], glyph.image[y * glyph.width + x]);
        EXPECT_EQ(page[y * 512 + glyph.width], 0);
    }
    EXPECT_TRUE(pageMatchesBuffer(*atlas.get()));
}

TEST_F(FontAtlasPackingTest, AGlyphEndingAtTheEdgeFitsAndOnePixelMoreStartsTheNextRow)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    for (int extra : {0, 1})
    {
        AtlasRef atlas(makeAtlas(path, 64));
        ASSERT_NE(atlas.get(), nullptr);
        const long width = glyphOf(atlas, u'M').width;
        // For example, with M 50 pixels wide, 462 missing letters move the origin to 462, so M
        // spans 462 to 512 exactly; with one more the origin is 463 and M would end at 513.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(missing(512 - static_cast<int>(width) + extra)));
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"M"));
        const FontLetterDefinition m = letter(atlas, u'M');
        if (extra == 0)
        {
            EXPECT_EQ(m.U + m.width, 512.0f);
            EXPECT_EQ(m.V, 0.0f);
        }
        else
        {
            // A wrapped letter starts the next row at U 0, one common line height lower.
            EXPECT_EQ(m.U, 0.0f);
            EXPECT_EQ(m.V, atlas->getCommonLineHeight()) << "one line height lower";
        }
    }
}

TEST_F(FontAtlasPackingTest, MissingLettersAndSpacesMoveTheOriginOnePixel)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    AtlasRef atlas(makeAtlas(path, 32));
    // The space and the missing U+4E2D each move the origin one pixel, so A starts at U 2.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u" \u4E2DA"));
    const FontLetterDefinition space = letter(atlas, u' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_EQ(space.height, 0.0f);
    EXPECT_EQ(space.U, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
    const FontLetterDefinition lacked = letter(atlas, u'\u4E2D');
    // The missing letter keeps a definition marked invalid with zero advance.
    EXPECT_FALSE(lacked.validDefinition) << "stored, so it is not looked up again";
    EXPECT_EQ(lacked.xAdvance, 0);
    EXPECT_EQ(letter(atlas, u'A').U, 2.0f);
}

TEST_F(FontAtlasPackingTest, LoneSurrogatesAndAstralUnitsAreInvalidLetters)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::WenQuanYiMicroHei);
    AtlasRef atlas(makeAtlas(path, 16));
    ASSERT_NE(atlas.get(), nullptr);
    // A surrogate pair followed by a lone low surrogate: letters are taken one code unit at a
    // time, so each of the three units is an invalid letter.
    const std::u16string text = {0xD83D, 0xDE00, 0xDC00, u'A'};
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    for (char16_t unit : {char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDC00)})
        EXPECT_FALSE(letter(atlas, unit).validDefinition);
    EXPECT_TRUE(letter(atlas, u'A').validDefinition);
}

TEST_F(FontAtlasPackingTest, KnownTextsUploadNothingAndNewOnesOneStrip)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    AtlasRef atlas(makeAtlas(path, 32));
    // Upload records from building the atlas are cleared so that only this test's calls are
    // counted.
    pages().clearUploads();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u""));
    EXPECT_TRUE(pages().uploads().empty()) << "an empty text";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"hello"));
    ASSERT_EQ(pages().uploads().size(), 1u);
    EXPECT_EQ(pages().uploads()[0].y, 0);
    EXPECT_TRUE(pageMatchesBuffer(*atlas.get()));
    // "hole" uses only letters from "hello", so the single upload from before must remain the only
    // one.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"hole"));
    EXPECT_EQ(pages().uploads().size(), 1u) << "every letter known: no upload";
    EXPECT_EQ(pages().badUploads(), 0);
}

TEST_F(FontAtlasPackingTest, AFullPageIsUploadedAndTheNextStartsAtItsCorner)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // At 100 points the 52 ASCII letters overflow the first 512 by 512 page.
    AtlasRef atlas(makeAtlas(path, 100));
    std::u16string text;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        text.push_back(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        text.push_back(c);
    pages().clearUploads();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getPageCount(), 2);

    // textureID is the page index, so the first letter found with ID 1 is the first one placed on
    // the second page.
    char16_t firstOnPage1 = 0;
    for (char16_t c : text)
        if (firstOnPage1 == 0 && letter(atlas, c).textureID == 1)
            firstOnPage1 = c;
    ASSERT_NE(firstOnPage1, 0);
    const FontLetterDefinition first = letter(atlas, firstOnPage1);
    EXPECT_EQ(first.U, 0.0f);
    EXPECT_EQ(first.V, 0.0f);
    // Pages added later are expected to have antialiasing on.
    EXPECT_TRUE(atlas->getTexture(1)->isAntiAliasEnabled());

    // Page 0 got the rest of its rows when it was left; page 1 its strip at the end.
    const auto& uploads = pages().uploads();
    ASSERT_GE(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].page, atlas->getTexture(0));
    // When page 0 was left, the upload covering its remaining rows reached its bottom row, 512.
    EXPECT_EQ(uploads[0].y + uploads[0].height, 512);
    EXPECT_EQ(uploads.back().page, atlas->getTexture(atlas->getCurrentPage()));
    EXPECT_EQ(pages().badUploads(), 0);
    EXPECT_TRUE(pageMatchesBuffer(*atlas.get()));
    EXPECT_TRUE(e2d_test::lettersInsidePagesAndApart(*atlas.get(), 1.0f));
}

TEST_F(FontAtlasPackingTest, ContentScaleDividesThePlaceButNotTheOffsets)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    setContentScale(2.0f);
    // A size whose H is 20 pixels wide.
    for (int size = 6; size < 40; ++size)
    {
        // Each size makes a new atlas. Only sizes whose H is 20 pixels wide go on; the test
        // returns after the first one.
        AtlasRef atlas(makeAtlas(path, size));
        const Glyph h = glyphOf(atlas, u'H');
        if (h.width != 20)
            continue;
        // 40 missing letters move the origin to 40 pixels, and H is placed there.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(missing(40) + u"H"));
        const FontLetterDefinition def = letter(atlas, u'H');
        // The page position and letter size are divided by the scale: 40 / 2 = 20 and 20 / 2 = 10.
        // offsetX and xAdvance stay in pixels.
        EXPECT_EQ(def.U, 20.0f);
        EXPECT_EQ(def.width, 10.0f);
        EXPECT_EQ(def.height, h.rect.size.height / 2);
        EXPECT_EQ(def.offsetX, h.rect.origin.x) << "offsets stay pixels";
        EXPECT_EQ(def.xAdvance, h.advance);
        return;
    }
    FAIL() << "no size draws a 20-pixel H";
}

TEST_F(FontAtlasPackingTest, OutlineAtlasHoldsRingAndFillInTwoBytes)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    AtlasRef atlas(makeAtlas(path, 32, false, 2));
    EXPECT_EQ(atlas->getPixelFormat(), e2d::Texture2D::PixelFormat::AI88);
    // AI88 doubles the page to 0x80000 bytes: 512 rows of 1024.
    EXPECT_EQ(atlas->getCurrentPageDataSize(), 0x80000);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"xO"));
    const Glyph o = glyphOf(atlas, u'O', 2);
    const FontLetterDefinition def = letter(atlas, u'O');
    EXPECT_EQ(def.width, static_cast<float>(o.width));
    const unsigned char* page = atlas->getCurrentPageData();
    // def.U is in pixels here, since the content scale is 1, and each pixel takes two bytes on the
    // page.
    const long left = static_cast<long>(def.U);
    for (long y = 0; y < o.height; ++y)
        for (long x = 0; x < o.width * 2; ++x)
            ASSERT_EQ(page[y * 1024 + left * 2 + x], o.image[y * o.width * 2 + x]);
    EXPECT_TRUE(pageMatchesBuffer(*atlas.get()));
}

TEST_F(FontAtlasPackingTest, DistanceFieldLettersAreSixPixelsLargerAndShiftedByThree)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    AtlasRef atlas(makeAtlas(path, 24, true));
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"gA"));
    const Glyph g = glyphOf(atlas, u'g');
    const FontLetterDefinition def = letter(atlas, u'g');
    // The field adds 3 pixels on every side, so the image is 6 larger and its offsets move 3 left
    // and 3 up.
    EXPECT_EQ(def.width, g.rect.size.width + 6);
    EXPECT_EQ(def.height, g.rect.size.height + 6);
    EXPECT_EQ(def.offsetX, g.rect.origin.x + 3);
    EXPECT_EQ(def.offsetY, atlas->getFontAscender() + g.rect.origin.y - 3);
    // A tall image's last rows were uploaded with it.
    EXPECT_TRUE(pageMatchesBuffer(*atlas.get()));
}

TEST_F(FontAtlasPackingTest, TallImagesStayInsideTheirPagesAndApart)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::WenQuanYiMicroHei);
    setContentScale(2.0f);
    std::u16string text = e2d_test::utf16(e2d::Font::glyphsASCII());
    for (int i = 0; i < 200; ++i)
        text.push_back(static_cast<char16_t>(0x4E00 + 37 * i));
    // Outline 2 at 24 points first, then a distance field built at 25 points, with the same text
    // fed to both.
    for (int outline : {2, 0})
    {
        // Outline 2, then a distance field (rendered at 25 points, as the cache asks).
        AtlasRef atlas(outline > 0 ? makeAtlas(path, 24, false, outline) : makeAtlas(path, 25, true));
        // Clears upload records from the first run, so badUploads counts only this atlas.
        ASSERT_NE(atlas.get(), nullptr);
        pages().clearUploads();
        // In pieces, as a label's changing text would come.
        for (size_t at = 0; at < text.size(); at += 50)
        {
            // Feeding the text 50 units at a time makes later pieces land on pages already
            // part-filled and uploaded.
            ASSERT_TRUE(atlas->prepareLetterDefinitions(text.substr(at, 50)));
            ASSERT_TRUE(pageMatchesBuffer(*atlas.get())) << "after the text at " << at;
        }
        EXPECT_GE(atlas->getPageCount(), 2);
        EXPECT_EQ(pages().badUploads(), 0);
        EXPECT_TRUE(e2d_test::lettersInsidePagesAndApart(*atlas.get(), 2.0f));
        // Every image is whole where its letter says: no neighbour wrote over any part of it.
        const int bpp = outline > 0 ? 2 : 1;
        // Every stored image is fetched again from the font and compared row by row with the page
        // it was placed on.
        for (char16_t code : text)
        {
            const FontLetterDefinition def = letter(atlas, code);
            // Missing letters and empty images such as spaces have nothing on the page to compare.
            if (!def.validDefinition || def.width == 0.0f)
                continue;
            Glyph glyph = glyphOf(atlas, code, bpp);
            long width = glyph.width;
            long height = glyph.height;
            // The distance-field atlas stores makeDistanceMap's output, which is 6 pixels larger
            // each way than the glyph bitmap, so the reference image is rebuilt the same way.
            if (outline == 0)
            {
                unsigned char* field =
                    FontFreeType::makeDistanceMap(glyph.image.data(), width, height);
                width += 6;
                height += 6;
                glyph.image.assign(field, field + width * height);
                // makeDistanceMap's buffer is freed with std::free.
                std::free(field);
            }
            const auto& page = pages().contents(atlas->getTexture(def.textureID));
            // With a content scale of 2, U and V are half the pixel position, so they are doubled
            // back.
            const long left = static_cast<long>(def.U * 2);
            const long top = static_cast<long>(def.V * 2);
            // A page row is 512 pixels, so each image row starts at ((top + y) × 512 + left) × bpp
            // on the page.
            for (long y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(glyph.image.begin() + y * width * bpp,
                                       glyph.image.begin() + (y + 1) * width * bpp,
                                       page.begin() + ((top + y) * 512 + left) * bpp))
                    << "U+" << std::hex << int(code) << std::dec << " row " << y;
        }
    }
}

TEST_F(FontAtlasPackingTest, GlyphLargerThanAPageIsNotStoredButKeepsItsAdvance)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // A W at 700 points is wider than a 512-pixel page, so it cannot be stored.
    AtlasRef atlas(makeAtlas(path, 700));
    e2d_test::LogLines log;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"W"));
    EXPECT_EQ(log.countContaining("larger than a page"), 1) << log.joined();
    const FontLetterDefinition w = letter(atlas, u'W');
    EXPECT_TRUE(w.validDefinition);
    // The oversized letter keeps its advance but has no image, so it takes up space in text
    // without drawing.
    EXPECT_GT(w.xAdvance, 512);
    EXPECT_EQ(w.width, 0.0f);
    EXPECT_EQ(w.height, 0.0f);
}

TEST_F(FontAtlasPackingTest, CollectionsOtherThanDynamicArePreparedAtOnce)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // A NEHE collection is prepared when the atlas is made, with no prepareLetterDefinitions call,
    // and yields 95 definitions.
    FontFreeType* font = FontFreeType::create(path, 12, GlyphCollection::NEHE, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    AtlasRef atlas(font->createFontAtlas());
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 95u);
    FontFreeType* custom =
        FontFreeType::create(path, 12, GlyphCollection::CUSTOM, "xyz", false, 0);
    AtlasRef customAtlas(custom->createFontAtlas());
    // A CUSTOM collection gets one definition for each character of its list, here "xyz".
    EXPECT_EQ(customAtlas->getLetterDefinitions().size(), 3u);
}

} // namespace
