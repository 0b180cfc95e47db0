/*
 * Tests the Font base class through PlainFont, the smallest concrete subclass. The checks cover
 * the default ASCII collection, the fixed NEHE and ASCII sets byte for byte, and how
 * setCurrentGlyphCollection picks a fixed set, copies custom or dynamic glyphs, or keeps none.
 * They also cover what a FontAtlas does for a font it cannot rasterise. FontHolder releases the
 * font at scope end, so reference counts are checked against a starting count of 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/Font.h"
#include "text/FontAtlas.h"

namespace {

using e2d::GlyphCollection;

/** The smallest concrete font: the base class's collection handling is what is tested. */
class PlainFont : public e2d::Font
{
public:
    PlainFont() = default;
    // Returns no atlas and no kerning, so only the base class's collection handling runs.
    e2d::FontAtlas* createFontAtlas() override { return nullptr; }
    int* getHorizontalKerningForTextUTF16(const std::u16string&, int& count) const override
    {
        count = 0;
        return nullptr;
    }
};

// Owns the single reference that new gives and drops it on destruction.
struct FontHolder
{
    PlainFont* font = new PlainFont();
    ~FontHolder() { font->release(); }
};

// NEHE is every printable ASCII character from 0x21 to 0x7E, then a space: 94 + 1 = 95.
std::string expectedNehe()
{
    std::string text;
    for (int c = 0x21; c <= 0x7E; ++c)
        text.push_back(static_cast<char>(c));
    return text + " ";
}

// ASCII is '"' and '!', then 0x23 to 0x7E, then 0xA1 to 0xFE as two-byte UTF-8, then a space. The
// lead byte is 0xC0 | c >> 6 and the next is 0x80 | c & 0x3F; for example, 0xA1 becomes C2 A1.
std::string expectedAscii()
{
    std::string text = "\"!";
    for (int c = 0x23; c <= 0x7E; ++c)
        text.push_back(static_cast<char>(c));
    for (int c = 0xA1; c <= 0xFE; ++c)
    {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return text + " ";
}

TEST(FontTest, NewFontsStartWithTheAsciiCollection)
{
    FontHolder holder;
    EXPECT_EQ(holder.font->getGlyphCollection(), GlyphCollection::ASCII);
    EXPECT_STREQ(holder.font->getCurrentGlyphCollection(), expectedAscii().c_str());
    EXPECT_EQ(holder.font->getFontMaxHeight(), 0);
}

TEST(FontTest, FixedSetsAreByteExact)
{
    const std::string nehe = e2d::Font::glyphsNEHE();
    const std::string ascii = e2d::Font::glyphsASCII();
    EXPECT_EQ(nehe, expectedNehe());
    EXPECT_EQ(nehe.size(), 95u);
    EXPECT_EQ(ascii, expectedAscii());
    // 94 one-byte characters, 94 two-byte ones, then the space: 189 characters.
    EXPECT_EQ(ascii.size(), 94u + 94u * 2u + 1u);
    EXPECT_EQ(ascii.substr(0, 3), "\"!#");
    EXPECT_EQ(ascii.find("\xC2\xA0"), std::string::npos) << "U+00A0 is not in the set";
    EXPECT_EQ(ascii.find("\xC3\xBF"), std::string::npos) << "U+00FF is not in the set";
}

TEST(FontTest, CollectionsAnswerTheirSetOrTheCustomGlyphs)
{
    FontHolder holder;
    PlainFont& font = *holder.font;

    // Fixed sets ignore the text passed in.
    font.setCurrentGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_STREQ(font.getCurrentGlyphCollection(), e2d::Font::glyphsNEHE());

    const char* custom = "\xE4\xB8\xAD" "AB";
    font.setCurrentGlyphCollection(GlyphCollection::CUSTOM, custom);
    const char* kept = font.getCurrentGlyphCollection();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, custom) << "the glyphs are copied";
    EXPECT_STREQ(kept, custom);
    const size_t length = std::strlen(custom);
    // The copy ends in two zero bytes (read inside the allocation: the sanitizer would tell).
    EXPECT_EQ(kept[length], '\0');
    EXPECT_EQ(kept[length + 1], '\0');

    // DYNAMIC keeps the text it is given.
    font.setCurrentGlyphCollection(GlyphCollection::DYNAMIC, "xyz");
    EXPECT_STREQ(font.getCurrentGlyphCollection(), "xyz");

    font.setCurrentGlyphCollection(GlyphCollection::DYNAMIC, nullptr);
    EXPECT_EQ(font.getCurrentGlyphCollection(), nullptr) << "DYNAMIC with null keeps none";
    font.setCurrentGlyphCollection(GlyphCollection::CUSTOM, nullptr);
    EXPECT_EQ(font.getCurrentGlyphCollection(), nullptr);
    // An enum value outside the known collections keeps no glyphs.
    font.setCurrentGlyphCollection(static_cast<GlyphCollection>(9), "abc");
    EXPECT_EQ(font.getCurrentGlyphCollection(), nullptr);
}

TEST(FontTest, AtlasOfAnotherFontKindHasNoPageAndPreparesNothing)
{
    FontHolder holder;
    // For this plain font the atlas has no page and a line height of 0, and it cannot prepare
    // letters. It still stores letter definitions added by hand.
    e2d::FontAtlas* atlas = new e2d::FontAtlas(*holder.font);
    EXPECT_EQ(holder.font->getReferenceCount(), 2u) << "the atlas retains its font";
    EXPECT_EQ(atlas->getCommonLineHeight(), 0.0f);
    EXPECT_EQ(atlas->getPageCount(), 0);
    EXPECT_EQ(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getPageCount(), 0) << "asking for a page adds none";
    EXPECT_EQ(atlas->getCurrentPageData(), nullptr);
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"abc"));
    EXPECT_TRUE(atlas->getLetterDefinitions().empty());

    e2d::FontLetterDefinition def;
    def.letterCharUTF16 = 'A';
    def.U = 3;
    def.validDefinition = true;
    // Adding the same character a second time replaces the first definition.
    atlas->addLetterDefinition(def);
    def.U = 7;
    atlas->addLetterDefinition(def);
    e2d::FontLetterDefinition out;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', out));
    EXPECT_EQ(out.U, 7.0f) << "a later definition replaces the earlier one";
    out.validDefinition = true;
    // A failed lookup also clears the out-parameter's validDefinition.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'B', out));
    EXPECT_FALSE(out.validDefinition);

    atlas->release();
    EXPECT_EQ(holder.font->getReferenceCount(), 1u);
}

TEST(FontTest, PurgeEventName)
{
    EXPECT_STREQ(e2d::FontAtlas::EVENT_PURGE_TEXTURES, "__e2d_FontAtlasPurgeTextures");
}

} // namespace
