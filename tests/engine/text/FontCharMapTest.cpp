/*
 * Tests FontCharMap, which cuts one image into equal cells holding consecutive character codes,
 * and the atlas it builds. Each test writes a gradient PNG into the fixture's temporary directory,
 * and for some tests also a property list naming that image and the cell size. It then creates the
 * font from a path, a texture or a list. The checks cover letter rectangles, line height, page
 * texture and kerning, that bad cell sizes give null with one log line, and who holds the texture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TextTestSupport.h"
#include "director/Director.h"
#include "renderer/TextureCache.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "text/FontAtlas.h"
#include "text/FontCharMap.h"

namespace {

using e2d::FontAtlas;
using e2d::FontCharMap;
using e2d::FontLetterDefinition;

class FontCharMapTest : public e2d_test::GLFixture
{
protected:
    // Writes a width × height gradient PNG with 4 channels under dir and returns its full path, so
    // a test can pass it to create or to the texture cache.
    std::string writeImage(const std::string& name, int width, int height)
    {
        const e2d_test::Bytes png =
            e2d_test::writePng(width, height, 4, e2d_test::gradientPixels(width, height, 4));
        const std::string path = dir.file(name);
        e2d_test::writeFile(path, std::string(png.begin(), png.end()));
        return path;
    }

    // Wraps the given key/value XML in a plist dict and writes it under dir. The entries are
    // inserted as they are, so they must already be well-formed plist fragments.
    void writeList(const std::string& name, const std::string& entries)
    {
        e2d_test::writeFile(dir.file(name),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n");
    }

    // Holds every file a test writes, for as long as the fixture lives.
    e2d_test::TempDir dir;
};

TEST_F(FontCharMapTest, GridCellsHoldConsecutiveCodesRowByRow)
{
    // 160×48 pixels with 16×16 cells gives 10 columns and 3 rows. That makes 30 cells, starting at
    // code 48, which cover codes 48 to 77.
    const std::string image = writeImage("digits.png", 160, 48);
    FontCharMap* font = FontCharMap::create(image, 16, 16, 48);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 30u);
    EXPECT_EQ(atlas->getCommonLineHeight(), 16.0f);
    EXPECT_EQ(atlas->getTexture(0), font->getTexture());
    // Cell index i = code − 48 sits at column i % 10 and row i / 10. For example, code 61 is index
    // 13, so U = 16 × 3 = 48 and V = 16 × 1 = 16.
    for (char16_t code = 48; code < 78; ++code)
    {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(code, def)) << int(code);
        const int index = code - 48;
        EXPECT_EQ(def.U, 16.0f * (index % 10));
        EXPECT_EQ(def.V, 16.0f * (index / 10));
        EXPECT_EQ(def.width, 16.0f);
        EXPECT_EQ(def.xAdvance, 16);
        EXPECT_TRUE(def.validDefinition);
    }
    // Code 58 is index 10, the first cell of the second row, so U wraps back to 0 and V moves down
    // to 16.
    FontLetterDefinition colon;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(58, colon));
    EXPECT_EQ(colon.U, 0.0f);
    EXPECT_EQ(colon.V, 16.0f);
    FontLetterDefinition none;
    // Code 78 would be index 30, one past the last cell.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(78, none));

    int count = 0;
    // A char map has no kerning: it returns one zero per UTF-16 unit, and the caller owns the
    // returned array, held here by unique_ptr<int[]>.
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF16(u"0123", count));
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(kernings[i], 0);
    // Empty text gives null rather than an empty array.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    atlas->release();
}

TEST_F(FontCharMapTest, PropertyListSizesArePixelsAndAdvancesStayPixels)
{
    // With content scale 2, the list's 32-pixel item size becomes 16. getItemWidth and the
    // letter's U and width are divided by the scale, while xAdvance stays at 32 pixels.
    director()->setContentScaleFactor(2.0f);
    writeImage("map.png", 64, 32);
    writeList("map.plist",
              "<key>textureFilename</key><string>map.png</string>"
              "<key>itemWidth</key><integer>32</integer>"
              "<key>itemHeight</key><integer>32</integer>"
              "<key>firstChar</key><integer>65</integer>");
    FontCharMap* font = FontCharMap::create(dir.file("map.plist"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getItemWidth(), 16);
    FontAtlas* atlas = font->createFontAtlas();
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    // B is one code after firstChar 65, so its cell starts at pixel 32, which is 16 after scaling.
    EXPECT_EQ(b.U, 16.0f);
    EXPECT_EQ(b.width, 16.0f);
    EXPECT_EQ(b.xAdvance, 32);
    // A 64×32 image with 32×32 cells holds 2 × 1 = 2 cells, so only codes A and B.
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 2u);
    atlas->release();
}

TEST_F(FontCharMapTest, ImageSmallerThanACellGivesNoLetters)
{
    // An 8×8 image fits no 16×16 cell. Creation still succeeds, but the atlas has no letters.
    FontCharMap* font = FontCharMap::create(writeImage("small.png", 8, 8), 16, 16, 48);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->getLetterDefinitions().empty());
    atlas->release();
}

TEST_F(FontCharMapTest, CellsWithoutAreaGiveNoFont)
{
    writeImage("map.png", 64, 32);
    writeList("nowidth.plist", "<key>textureFilename</key><string>map.png</string>"
                               "<key>itemHeight</key><integer>16</integer>");
    const std::string image = dir.file("map.png");
    e2d::Texture2D* texture = director()->getTextureCache()->addImage(image);
    ASSERT_NE(texture, nullptr);
    // Each case must return null and log exactly one line that mentions FontCharMap. A new
    // LogLines is made for each case, so each count covers only that case.
    struct Case
    {
        const char* name;
        std::function<FontCharMap*()> make;
    };
    const Case cases[] = {
        {"list without itemWidth", [&] { return FontCharMap::create(dir.file("nowidth.plist")); }},
        {"zero width", [&] { return FontCharMap::create(image, 0, 16, 48); }},
        {"negative height", [&] { return FontCharMap::create(texture, 16, -1, 48); }},
    };
    for (const Case& c : cases)
    {
        e2d_test::LogLines log;
        EXPECT_EQ(c.make(), nullptr) << c.name;
        EXPECT_EQ(log.countContaining("FontCharMap"), 1) << c.name;
    }
    // A missing image also gives null; its log lines are not counted.
    EXPECT_EQ(FontCharMap::create(dir.file("missing.png"), 16, 16, 48), nullptr);
}

TEST_F(FontCharMapTest, FontDoesNotRetainItsTexture)
{
    e2d::Texture2D* texture = director()->getTextureCache()->addImage(writeImage("m.png", 32, 32));
    ASSERT_NE(texture, nullptr);
    // Counts are compared with the value taken after addImage, so references held elsewhere don't
    // affect the checks.
    const unsigned int before = texture->getReferenceCount();
    FontCharMap* font = FontCharMap::create(texture, 16, 16, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), before);
    FontAtlas* atlas = font->createFontAtlas();
    // Making the atlas adds one reference to the texture, and releasing the atlas takes it back.
    EXPECT_EQ(texture->getReferenceCount(), before + 1) << "the atlas holds its page";
    atlas->release();
    EXPECT_EQ(texture->getReferenceCount(), before);
}

} // namespace
