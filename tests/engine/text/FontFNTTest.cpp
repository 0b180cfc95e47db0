/*
 * Tests FontFNT, which parses a bitmap font description, in text or binary form, and turns it and
 * its page image into an atlas. Before each test the fixture writes digitsFont as fonts/digits.fnt
 * and fonts/digits.png. After each test it purges FontFNT's configuration cache, because a parsed
 * file stays cached by path across creates until a purge or a director shutdown. The tests cover
 * letter rectangles, page lookup beside the font, content scaling, where kerning lands, the
 * cache's lifetime, and failures that must release a made atlas or keep the cached configuration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TextTestSupport.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "renderer/TextureCache.h"
#include "support/BMFontWriter.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"
#include "support/TestFonts.h"
#include "text/BMFontConfiguration.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"

namespace {

using e2d::FontAtlas;
using e2d::FontFNT;
using e2d::FontLetterDefinition;
using e2d_test::BMFontDescription;

// Copies the writer's bytes into a string for writeFile.
std::string text(const e2d_test::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Three glyphs, A, V and 0, on one page with line height 20, plus one kerning pair A→V of −2. The
// atlas checks on A show the glyph fields run: code, x, y, width, height, x offset, y offset, x
// advance.
BMFontDescription digitsFont()
{
    BMFontDescription font;
    font.lineHeight = 20;
    font.pages = {"digits.png"};
    font.glyphs = {{65, 10, 20, 8, 12, -1, 3, 9}, {86, 20, 20, 9, 12, 0, 3, 10},
                   {48, 0, 0, 6, 10, 1, 2, 7}};
    font.kernings = {{65, 86, -2}};
    return font;
}

class FontFNTTest : public e2d_test::GLFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, and fontPath is an absolute path inside dir.
        GLFixture::SetUp();
        fontPath = dir.file("fonts/digits.fnt");
        writeFont(digitsFont());
    }
    void TearDown() override
    {
        // Purging before the base teardown stops one test's parsed configuration from answering
        // the next test's rewritten file.
        FontFNT::purgeCachedData();
        GLFixture::TearDown();
    }

    void writeFont(const BMFontDescription& font, bool binary = false)
    {
        // Rewrites both the .fnt, in text or binary encoding of the same description, and its page
        // image. A configuration already cached for fontPath still wins until it is purged.
        e2d_test::writeFile(fontPath, binary ? text(e2d_test::writeBinaryFnt(font))
                                             : e2d_test::writeTextFnt(font));
        e2d_test::writeFile(dir.file("fonts/digits.png"), text(e2d_test::writeFntPagePng(font)));
    }

    /** A font's atlas, owned here. */
    FontAtlas* atlasOf(const std::string& path, const e2d::Vec2& offset = e2d::Vec2::ZERO)
    {
        FontFNT* font = FontFNT::create(path, offset);
        // A null from create passes straight through as a null atlas.
        return font != nullptr ? font->createFontAtlas() : nullptr;
    }

    e2d_test::TempDir dir;
    std::string fontPath;
};

TEST_F(FontFNTTest, AtlasHasTheImageAsPageAndEveryCharacterAsALetter)
{
    // Both encodings must give the same atlas. The purge between them makes the binary pass parse
    // its own file instead of reusing the text parse.
    for (bool binary : {false, true})
    {
        writeFont(digitsFont(), binary);
        FontFNT::purgeCachedData();
        FontAtlas* atlas = atlasOf(fontPath);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getCommonLineHeight(), 20.0f);
        // The page is looked up by the image's full path, so the page name must be resolved
        // relative to the .fnt's folder.
        e2d::Texture2D* image =
            director()->getTextureCache()->getTextureForKey(dir.file("fonts/digits.png"));
        ASSERT_NE(image, nullptr) << "the image beside the .fnt";
        EXPECT_EQ(atlas->getTexture(0), image);
        EXPECT_EQ(atlas->getLetterDefinitions().size(), 3u);
        FontLetterDefinition a;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
        EXPECT_EQ(a.U, 10.0f);
        EXPECT_EQ(a.V, 20.0f);
        EXPECT_EQ(a.width, 8.0f);
        EXPECT_EQ(a.height, 12.0f);
        EXPECT_EQ(a.offsetX, -1.0f);
        EXPECT_EQ(a.offsetY, 3.0f);
        EXPECT_EQ(a.xAdvance, 9);
        EXPECT_TRUE(a.validDefinition);
        // Every letter of a one-page font is on texture 0.
        EXPECT_EQ(a.textureID, 0);
        EXPECT_EQ(a.clipBottom, 0);
        atlas->release();
    }
}

TEST_F(FontFNTTest, ImageIsFoundBesideAFontFoundThroughTheSearchPaths)
{
    // With the temporary directory as the only search path, the relative font path must still find
    // digits.png beside the resolved .fnt.
    e2d::FileUtils::getInstance()->setSearchPaths({dir.path()});
    FontAtlas* atlas = atlasOf("fonts/digits.fnt");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 64);
    atlas->release();
}

TEST_F(FontFNTTest, ContentScaleDividesRectanglesAndTheImageOffsetOnly)
{
    // Scale 2 halves A's rectangle (10, 20, 8, 12 becomes 5, 10, 4, 6) and the offset (4, 6
    // becomes 2, 3), and the scaled offset is added to U and V. The letter offsets and the advance
    // stay in file units.
    director()->setContentScaleFactor(2.0f);
    FontAtlas* atlas = atlasOf(fontPath, e2d::Vec2(4, 6));
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.U, 5.0f + 2.0f);
    EXPECT_EQ(a.V, 10.0f + 3.0f);
    EXPECT_EQ(a.width, 4.0f);
    EXPECT_EQ(a.height, 6.0f);
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.offsetY, 3.0f);
    EXPECT_EQ(a.xAdvance, 9);
    atlas->release();
}

TEST_F(FontFNTTest, KerningSitsAtThePairsFirstUnit)
{
    // A pair's kerning is stored at the index of the pair's first character: for AV, entry 0 is −2
    // and the last entry is 0. VA has no pair, and empty text sets count to 0.
    FontFNT* font = FontFNT::create(fontPath);
    ASSERT_NE(font, nullptr);
    int count = -1;
    std::unique_ptr<int[]> av(font->getHorizontalKerningForTextUTF16(u"AV", count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(av[0], -2);
    EXPECT_EQ(av[1], 0);
    std::unique_ptr<int[]> va(font->getHorizontalKerningForTextUTF16(u"VA0", count));
    EXPECT_EQ(va[0], 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontFNTTest, FileIsParsedOnceUntilThePurge)
{
    // The first create parses the file and caches it by path. Deleting the file afterwards proves
    // that the second create uses only the cache.
    ASSERT_NE(FontFNT::create(fontPath), nullptr);
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 1u);
    std::filesystem::remove(fontPath);
    EXPECT_NE(FontFNT::create(fontPath), nullptr) << "the second font does not read the file";
    FontFNT::purgeCachedData();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);
    // After the purge the file is gone, so a fresh parse fails.
    EXPECT_EQ(FontFNT::create(fontPath), nullptr) << "after the purge it reads it again";
}

TEST_F(FontFNTTest, DirectorPurgeEmptiesTheConfigurationCache)
{
    ASSERT_NE(FontFNT::create(fontPath), nullptr);
    ASSERT_EQ(FontFNT::getCachedConfigurationCount(), 1u);
    // The test expects that ending the director and running one more main loop empties the
    // configuration cache.
    director()->end();
    director()->mainLoop();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);
    attachView();
}

TEST_F(FontFNTTest, FailedAtlasesAreReleased)
{
    // No characters: the atlas made first is given back (the font's count tells).
    BMFontDescription empty = digitsFont();
    // A font with no glyphs can be created, but createFontAtlas must return null. It must also
    // release the atlas it made, so the font's reference count is back to its earlier value.
    empty.glyphs.clear();
    writeFont(empty);
    FontFNT* font = FontFNT::create(fontPath);
    ASSERT_NE(font, nullptr);
    // The extra retain pins the font so its count can be compared across the call.
    font->retain();
    const unsigned int before = font->getReferenceCount();
    EXPECT_EQ(font->createFontAtlas(), nullptr);
    EXPECT_EQ(font->getReferenceCount(), before);

    // The image goes missing between the font and its atlas.
    FontFNT::purgeCachedData();
    writeFont(digitsFont());
    FontFNT* other = FontFNT::create(fontPath);
    ASSERT_NE(other, nullptr);
    other->retain();
    // Dropping the texture from the cache and the file from disk leaves the cached configuration
    // naming an image that can no longer be loaded.
    director()->getTextureCache()->removeTextureForKey(dir.file("fonts/digits.png"));
    std::filesystem::remove(dir.file("fonts/digits.png"));
    EXPECT_EQ(other->createFontAtlas(), nullptr);
    // before came from the first font; the second font must be at the same count after its single
    // retain.
    EXPECT_EQ(other->getReferenceCount(), before);
    font->release();
    other->release();
}

TEST_F(FontFNTTest, NoLineHeightOrNoImageGivesNothingAndKeepsTheConfiguration)
{
    BMFontDescription flat = digitsFont();
    // A line height of zero makes atlas creation fail.
    flat.lineHeight = 0;
    writeFont(flat);
    EXPECT_EQ(atlasOf(fontPath), nullptr);

    FontFNT::purgeCachedData();
    writeFont(digitsFont());
    director()->getTextureCache()->removeTextureForKey(dir.file("fonts/digits.png"));
    std::filesystem::remove(dir.file("fonts/digits.png"));
    e2d_test::LogLines log;
    // Here create itself fails and logs "cannot be loaded" once, yet the parsed configuration
    // stays in the cache.
    EXPECT_EQ(FontFNT::create(fontPath), nullptr);
    EXPECT_EQ(log.countContaining("cannot be loaded"), 1) << log.joined();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 1u) << "the configuration stays cached";
}

TEST_F(FontFNTTest, BitmapFontMadeFromTrueTypeGlyphsLoads)
{
    // Skips unless the test font is installed. The bitmap font is built from the TrueType glyphs
    // at 32 px, on a page the atlas check expects to be 128 pixels wide.
    E2D_REQUIRE_TEST_FONT(dejaVu, e2d_test::TestFont::DejaVuSans);
    BMFontDescription font;
    e2d_test::Bytes page;
    ASSERT_TRUE(e2d_test::bmFontFromTrueType(dejaVu, 32, U"AV0", 128, font, page));
    ASSERT_EQ(font.glyphs.size(), 3u);
    // Names the page digits.png so it matches the file written beside fontPath.
    font.pages = {"digits.png"};
    e2d_test::writeFile(fontPath, e2d_test::writeTextFnt(font));
    e2d_test::writeFile(dir.file("fonts/digits.png"), text(page));

    FontFNT* made = FontFNT::create(fontPath);
    ASSERT_NE(made, nullptr);
    int count = 0;
    std::unique_ptr<int[]> av(made->getHorizontalKerningForTextUTF16(u"AV", count));
    EXPECT_EQ(av[0], -2) << "FreeType's kerning at 32 px";
    FontAtlas* atlas = made->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 128);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.width, static_cast<float>(font.glyphs[0].width));
    EXPECT_GT(a.xAdvance, 0);
    atlas->release();
}

} // namespace
