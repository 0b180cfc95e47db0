/*
 * Tests how FontAtlasCache keys, shares, counts and frees font atlases for TrueType, bitmap-font
 * and character-map sources. Each atlas a test gets comes from the cache and goes back through
 * releaseFontAtlas or a CachedAtlas holder, and TearDown then requires the cache to be empty.
 * Lookups by a hand-built key with findFontAtlas show which request settings become part of the
 * key. The last test runs the director's end and one main-loop pass to show that bitmap-font
 * configurations are purged and FreeType stops.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"
#include "director/Director.h"
#include "renderer/TextureCache.h"
#include "support/BMFontWriter.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "support/TestFonts.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"

namespace {

using e2d::FontAtlas;
using e2d::FontAtlasCache;
using e2d::GlyphCollection;
using e2d::TTFConfig;
using e2d_test::TestFont;

class FontAtlasCacheTest : public e2d_test::GLFixture
{
protected:
    void TearDown() override
    {
        // Runs before the GL fixture's own teardown, so any test that keeps an atlas fails here
        // while the GL context still exists.
        EXPECT_EQ(FontAtlasCache::getFontAtlasCount(), 0u) << "an atlas was not given back";
        GLFixture::TearDown();
    }

    /** "font.fnt" with one letter, and its "page.png". */
    static void writeOneLetterFont(const e2d_test::TempDir& dir)
    {
        // Writes a bitmap font with a single 8 by 8 glyph entry, plus the page image that
        // writeFntPagePng renders for the same description, so the .fnt file and its page agree.
        e2d_test::BMFontDescription description;
        description.glyphs = {{65, 0, 0, 8, 8, 0, 0, 8}};
        e2d_test::writeFile(dir.file("font.fnt"), e2d_test::writeTextFnt(description));
        const e2d_test::Bytes png = e2d_test::writeFntPagePng(description);
        e2d_test::writeFile(dir.file("page.png"), std::string(png.begin(), png.end()));
    }
};

// Keys are built as file, then "_" and the collection name, then "_", then "df" when distanceField
// is set, then the size. For example "a.ttf", ASCII, field, 12 gives "a.ttf_ASCII_df12". An
// unnamed collection value such as 7 drops the collection part, so "a.ttf" and 5 give "a.ttf5".
TEST(FontAtlasCacheKeyTest, KeysNameFileCollectionFieldAndSize)
{
    struct Case
    {
        std::string file;
        int size;
        GlyphCollection glyphs;
        bool distanceField;
        const char* key;
    };
    const Case cases[] = {
        {"Velmor_Basic.ttf", 24, GlyphCollection::DYNAMIC, false, "Velmor_Basic.ttf_DYNAMIC_24"},
        {"a.ttf", 12, GlyphCollection::NEHE, false, "a.ttf_NEHE_12"},
        {"a.ttf", 12, GlyphCollection::ASCII, true, "a.ttf_ASCII_df12"},
        {"font.fnt", 0, GlyphCollection::CUSTOM, false, "font.fnt_CUSTOM_0"},
        {"name:7_16_24_48", 0, GlyphCollection::CUSTOM, false, "name:7_16_24_48_CUSTOM_0"},
        {"a.ttf", 5, static_cast<GlyphCollection>(7), false, "a.ttf5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontAtlasCache::generateFontName(c.file, c.size, c.glyphs, c.distanceField), c.key);
}

TEST_F(FontAtlasCacheTest, UsersShareOneAtlasAndTheLastReleaseDestroysIt)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // Both requests have the same file and size, and the second differs only in collection, so the
    // cache returns one atlas whose reference count is raised to 2.
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(TTFConfig(path.c_str(), 24));
    // The request's collection is not part of the key.
    FontAtlas* second =
        FontAtlasCache::getFontAtlasTTF(TTFConfig(path.c_str(), 24, GlyphCollection::NEHE));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // TTF atlases are found under the generated name plus "_outline_" and the outline size, here
    // 0.
    EXPECT_EQ(FontAtlasCache::findFontAtlas(path + "_DYNAMIC_24_outline_0"), first);
    // The shared atlas holds a single font, so the font file has one user although it was
    // requested twice.
    EXPECT_EQ(e2d::FontFreeType::getFontFileUsers(path), 1u);

    // A cached atlas is released by lowering its count, and it stays in the cache while any user
    // remains.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCount(), 1u);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCount(), 0u);
    EXPECT_EQ(e2d::FontFreeType::getFontFileUsers(path), 0u) << "atlas and font are gone";
}

TEST_F(FontAtlasCacheTest, SizeOutlineAndDistanceFieldMakeTheirOwnAtlases)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // At a content scale of 2, the 25-point distance-field font below is expected to render at 50
    // pixels per em.
    director()->setContentScaleFactor(2.0f);
    e2d_test::CachedAtlas a24(FontAtlasCache::getFontAtlasTTF(TTFConfig(path.c_str(), 24)));
    e2d_test::CachedAtlas a25(FontAtlasCache::getFontAtlasTTF(TTFConfig(path.c_str(), 25)));
    e2d_test::CachedAtlas outlined(FontAtlasCache::getFontAtlasTTF(
        TTFConfig(path.c_str(), 24, GlyphCollection::DYNAMIC, nullptr, false, 2)));
    // A distance-field request at size 70 is stored under "df25", so the field font is made at 25
    // points whatever size was asked for.
    e2d_test::CachedAtlas field(FontAtlasCache::getFontAtlasTTF(
        TTFConfig(path.c_str(), 70, GlyphCollection::DYNAMIC, nullptr, true, 0)));
    e2d_test::CachedAtlas fieldWithOutline(FontAtlasCache::getFontAtlasTTF(
        TTFConfig(path.c_str(), 24, GlyphCollection::DYNAMIC, nullptr, true, 1)));
    ASSERT_NE(a24.atlas, nullptr);
    EXPECT_NE(a24.atlas, a25.atlas);
    EXPECT_NE(a24.atlas, outlined.atlas);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(path + "_DYNAMIC_24_outline_2"), outlined.atlas);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(path + "_DYNAMIC_df25_outline_0"), field.atlas);
    // Asking for a distance field together with outline 1 gives a key without "df", and the font
    // below reports no distance field: the outline takes precedence.
    EXPECT_EQ(FontAtlasCache::findFontAtlas(path + "_DYNAMIC_24_outline_1"), fieldWithOutline.atlas);
    // Rendered at 25 points: 50 pixels.
    const auto* font = static_cast<const e2d::FontFreeType*>(field->getFont());
    EXPECT_TRUE(font->isDistanceFieldEnabled());
    EXPECT_EQ(font->getFace()->size->metrics.x_ppem, 50);
    EXPECT_FALSE(static_cast<const e2d::FontFreeType*>(fieldWithOutline->getFont())
                     ->isDistanceFieldEnabled());
    // The five requests differ in size, outline or distance field, so the cache holds five
    // separate atlases.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCount(), 5u);
}

TEST_F(FontAtlasCacheTest, FailuresStoreNothingAndUnknownAtlasesAreRefused)
{
    // Each failing load returns nullptr, including a null texture-file name, and the count taken
    // before them shows that none stored a partial entry.
    const size_t before = FontAtlasCache::getFontAtlasCount();
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("/no/such/font.ttf", 20)), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("/no/such/font.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("/no/such/map.plist"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("/no/such/map.png", 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(nullptr, 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCount(), before);

    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    e2d::FontFreeType* font =
        e2d::FontFreeType::create(path, 12, GlyphCollection::DYNAMIC, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    // This atlas comes straight from the font and never passed through the cache, so the cache
    // must refuse to release it.
    FontAtlas* stranger = font->createFontAtlas();
    // The refusal must leave the count at 1, or the release that follows would free an atlas twice
    // or free it too early.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stranger));
    EXPECT_EQ(stranger->getReferenceCount(), 1u) << "no count changed";
    stranger->release();
}

TEST_F(FontAtlasCacheTest, BitmapAndCharacterMapAtlasesAreKeyedByFileOrTexture)
{
    e2d_test::TempDir dir;
    writeOneLetterFont(dir);

    // The Vec2 passed here is an image offset; the request below omits it and still gets the same
    // atlas.
    e2d_test::CachedAtlas fnt(FontAtlasCache::getFontAtlasFNT(dir.file("font.fnt"), e2d::Vec2(2, 2)));
    ASSERT_NE(fnt.atlas, nullptr);
    e2d_test::CachedAtlas again(FontAtlasCache::getFontAtlasFNT(dir.file("font.fnt")));
    EXPECT_EQ(again.atlas, fnt.atlas) << "the image offset is not part of the key";
    EXPECT_EQ(FontAtlasCache::findFontAtlas(dir.file("font.fnt") + "_CUSTOM_0"), fnt.atlas);

    e2d::Texture2D* texture = director()->getTextureCache()->addImage(dir.file("page.png"));
    ASSERT_NE(texture, nullptr);
    // A character map built from a texture is keyed by "name:" plus the GL texture name, then item
    // width, item height and start character, and ends with "_CUSTOM_0".
    e2d_test::CachedAtlas grid(FontAtlasCache::getFontAtlasCharMap(texture, 16, 24, 48));
    ASSERT_NE(grid.atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas("name:" + std::to_string(texture->getName())
                                            + "_16_24_48_CUSTOM_0"),
              grid.atlas);
    // A character map loaded from an image file is keyed by the file path alone plus "_CUSTOM_0".
    e2d_test::CachedAtlas file(FontAtlasCache::getFontAtlasCharMap(dir.file("page.png"), 8, 8, 32));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(dir.file("page.png") + "_CUSTOM_0"), file.atlas);
}

TEST_F(FontAtlasCacheTest, DirectorPurgeEmptiesTheBitmapFontCache)
{
    e2d_test::TempDir dir;
    writeOneLetterFont(dir);
    {
        // The block ends this holder's lifetime before the purge, while the count below shows the
        // parsed configuration outliving the atlas.
        e2d_test::CachedAtlas fnt(FontAtlasCache::getFontAtlasFNT(dir.file("font.fnt")));
        ASSERT_NE(fnt.atlas, nullptr);
    }
    EXPECT_EQ(e2d::FontFNT::getCachedConfigurationCount(), 1u);
    // end() followed by one mainLoop pass empties the bitmap-font configuration cache and stops
    // FreeType, so the check after it sees zero entries.
    director()->end();
    director()->mainLoop();
    EXPECT_EQ(e2d::FontFNT::getCachedConfigurationCount(), 0u);
    EXPECT_FALSE(e2d::FontFreeType::isFreeTypeRunning());
    // After end() the test attaches a view again.
    attachView();
}

} // namespace
