/*
 * Tests parsing of BMFont descriptions in text and binary form through
 * BMFontConfiguration::parseConfigData. Fonts are written from one BMFontDescription by the test
 * writers, so the text and binary files of the same table can be compared. Parsed feeds the bytes
 * from a heap copy of exactly their size, so the parser gets no slack past the end. The cases
 * cover field values, range limits, locale independence, kerning keys, ids above U+FFFF, truncated
 * files and broken binary blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "support/BMFontWriter.h"
#include "support/ContainerWriters.h"
#include "support/GLFixture.h"
#include "support/LocaleGuard.h"
#include "text/BMFontConfiguration.h"

namespace {

using e2d::BMFontCharDef;
using e2d::BMFontConfiguration;
using e2d_test::BMFontDescription;
using e2d_test::Bytes;

/** A configuration parsed from bytes held in an allocation of exactly their size. */
struct Parsed
{
    // Created here and released in the destructor; copying is deleted so two Parsed objects never
    // release the same configuration.
    BMFontConfiguration* config = new BMFontConfiguration();
    // Null when parseConfigData gives no configuration, as for empty text; otherwise the ids of
    // the stored characters.
    std::set<unsigned int>* set = nullptr;
    ~Parsed() { config->release(); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    explicit Parsed(const Bytes& bytes, const std::string& file = "/fonts/test.fnt")
    {
        // The copy is freed when the constructor returns, right after the parse.
        e2d_test::HeapCopy copy(bytes);
        set = config->parseConfigData(copy.data(), bytes.size(), file);
    }
    // Text form: the string's bytes, with no terminating NUL.
    explicit Parsed(const std::string& text, const std::string& file = "/fonts/test.fnt")
        : Parsed(Bytes(text.begin(), text.end()), file)
    {
    }
};

// The fields of each glyph follow the char line's order: id, x, y, width, height, xoffset,
// yoffset, xadvance. 0x4E2D lies beyond ASCII but within U+FFFF, and kerning is given in both
// directions of one pair.
BMFontDescription sampleFont()
{
    BMFontDescription font;
    font.lineHeight = 20;
    // Read back as top 1, right 2, bottom 3, left 4.
    font.padding = {{1, 2, 3, 4}};
    font.pages = {"sample.png"};
    font.glyphs = {{65, 10, 20, 8, 12, -1, 3, 9},
                   {86, 20, 20, 9, 12, 0, 3, 10},
                   {0x4E2D, 0, 40, 16, 16, 1, 2, 17}};
    font.kernings = {{65, 86, -2}, {86, 65, -1}};
    return font;
}

::testing::AssertionResult sameDefinitions(const BMFontConfiguration& a,
                                           const BMFontConfiguration& b)
{
    const auto& left = a.getCharacterDefinitions();
    const auto& right = b.getCharacterDefinitions();
    if (left.size() != right.size())
        return ::testing::AssertionFailure() << left.size() << " vs " << right.size() << " chars";
    for (size_t i = 0; i < left.size(); ++i)
    {
        const BMFontCharDef& x = left[i];
        const BMFontCharDef& y = right[i];
        if (x.charID != y.charID || !x.rect.equals(y.rect) || x.xOffset != y.xOffset
            || x.yOffset != y.yOffset || x.xAdvance != y.xAdvance)
            return ::testing::AssertionFailure() << "character " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(BMFontConfigurationTest, CharLineReadsEveryFieldAndTheCountLineIsNoCharacter)
{
    // The chars count line must add no character, so the returned set holds only 65.
    Parsed parsed("chars count=95\n"
                  "char id=65 x=10 y=20 width=8 height=12 xoffset=-1 yoffset=3 xadvance=9 "
                  "page=0 chnl=15\n");
    ASSERT_NE(parsed.set, nullptr);
    EXPECT_EQ(*parsed.set, (std::set<unsigned int>{65}));
    const BMFontCharDef* a = parsed.config->getCharacterDefinition(65);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->rect.equals(e2d::Rect(10, 20, 8, 12)));
    EXPECT_EQ(a->xOffset, -1);
    EXPECT_EQ(a->yOffset, 3);
    EXPECT_EQ(a->xAdvance, 9);
}

TEST(BMFontConfigurationTest, TextFormReadsPaddingLineHeightPageAndKerning)
{
    // Every mix of LF or CRLF endings, with or without a final newline, must parse the same; the
    // check at (86, 65) covers a last line with no newline after it.
    for (auto ending : {e2d_test::LineEnding::LF, e2d_test::LineEnding::CRLF})
    {
        for (bool finalFeed : {true, false})
        {
            Parsed parsed(e2d_test::writeTextFnt(sampleFont(), ending, finalFeed));
            ASSERT_NE(parsed.set, nullptr);
            EXPECT_EQ(parsed.set->size(), 3u);
            EXPECT_EQ(parsed.config->getCommonHeight(), 20);
            const e2d::BMFontPadding& padding = parsed.config->getPadding();
            EXPECT_EQ(padding.top, 1);
            EXPECT_EQ(padding.right, 2);
            EXPECT_EQ(padding.bottom, 3);
            EXPECT_EQ(padding.left, 4);
            // The page name is resolved against the .fnt file's directory: /fonts/test.fnt with
            // sample.png gives /fonts/sample.png.
            EXPECT_EQ(parsed.config->getAtlasName(), "/fonts/sample.png");
            EXPECT_EQ(parsed.config->getKerningAmount(65, 86), -2);
            EXPECT_EQ(parsed.config->getKerningAmount(86, 65), -1) << "the last line counts too";
            // A pair without a kerning line reads as 0.
            EXPECT_EQ(parsed.config->getKerningAmount(65, 65), 0);
        }
    }
}

TEST(BMFontConfigurationTest, TextAndBinaryFromOneTableAreEqual)
{
    const BMFontDescription font = sampleFont();
    Parsed text(e2d_test::writeTextFnt(font));
    Parsed binary(e2d_test::writeBinaryFnt(font));
    ASSERT_NE(text.set, nullptr);
    ASSERT_NE(binary.set, nullptr);
    EXPECT_EQ(*text.set, *binary.set);
    EXPECT_TRUE(sameDefinitions(*text.config, *binary.config));
    EXPECT_EQ(text.config->getCommonHeight(), binary.config->getCommonHeight());
    EXPECT_EQ(text.config->getAtlasName(), binary.config->getAtlasName());
    EXPECT_EQ(text.config->getKerningCount(), binary.config->getKerningCount());
    EXPECT_EQ(binary.config->getKerningAmount(65, 86), -2);
    EXPECT_EQ(text.config->getPadding().left, binary.config->getPadding().left);
    EXPECT_EQ(text.config->getPadding().top, binary.config->getPadding().top);
}

TEST(BMFontConfigurationTest, PageNamesLastLineWinsAndFewerThanTwoQuotesSetNone)
{
    // In text, a later page line replaces the atlas name, while a file value missing its closing
    // quote sets nothing and keeps the earlier name.
    Parsed two("page id=0 file=\"first.png\"\npage id=1 file=\"second.png\"\n", "fonts/a.fnt");
    EXPECT_EQ(two.config->getAtlasName(), "fonts/second.png");
    Parsed open("page id=0 file=\"first.png\"\npage id=1 file=\"unclosed.png\n", "fonts/a.fnt");
    EXPECT_EQ(open.config->getAtlasName(), "fonts/first.png");

    BMFontDescription font = sampleFont();
    font.pages = {"one.png", "two.png"};
    // The binary form differs: the first name in the pages block is the one used.
    Parsed binary(e2d_test::writeBinaryFnt(font), "fonts/a.fnt");
    EXPECT_EQ(binary.config->getAtlasName(), "fonts/one.png") << "the first of the block";
}

TEST(BMFontConfigurationTest, ValuesThatDoNotFitDropTheirLine)
{
    struct Case
    {
        const char* line;
        bool kept;
    };
    // Per these cases, ids must fit 32 unsigned bits, offsets and advance the signed 16-bit range,
    // and sizes must be finite and not negative; a non-number such as abc does not drop the line.
    const Case cases[] = {
        {"char id=4294967295 x=1", true},
        {"char id=4294967296 x=1", false},
        {"char id=-1 x=1", false},
        {"char id=70 xoffset=32767", true},
        {"char id=71 xoffset=70000", false},
        {"char id=72 yoffset=-32769", false},
        {"char id=73 xadvance=99999999999999999999", false},
        {"char id=74 width=-3", false},
        {"char id=75 height=inf", false},
        {"char id=76 x=nan", false},
        {"char id=77 x=abc", true},
    };
    for (const Case& c : cases)
    {
        e2d_test::LogLines log;
        Parsed parsed(std::string(c.line) + "\n");
        ASSERT_NE(parsed.set, nullptr) << c.line;
        // Ids above U+FFFF are skipped even when they fit.
        const bool stored = !parsed.config->getCharacterDefinitions().empty();
        // 4294967295 fits, so its line is kept with no range message, yet being above U+FFFF it
        // stores no definition.
        const bool bmp = std::string(c.line).find("4294967295") == std::string::npos;
        EXPECT_EQ(stored, c.kept && bmp) << c.line;
        // A dropped line must log an "out of range" message, and a kept one must log none.
        EXPECT_EQ(log.countContaining("out of range") > 0, !c.kept) << c.line;
    }

    // The same rule holds for other kinds of line: the out-of-range value leaves height 0, no
    // kerning and padding as it was.
    Parsed height("common lineHeight=99999999999 base=1\n");
    EXPECT_EQ(height.config->getCommonHeight(), 0);
    Parsed kerning("kerning first=65 second=66 amount=3000000000\n");
    EXPECT_FALSE(kerning.config->hasKerning());
    Parsed padding("info face=\"x\" padding=1,2,99999999999,4\n");
    EXPECT_EQ(padding.config->getPadding().top, 0) << "the whole line is dropped";
}

TEST(BMFontConfigurationTest, NumbersReadTheSameUnderACommaLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(guard);
    // Under a locale that uses a comma as the decimal separator, 10.5 must still read as ten and a
    // half.
    Parsed parsed("char id=65 x=10.5 y=2.25 width=3 height=4\n");
    const BMFontCharDef* a = parsed.config->getCharacterDefinition(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect.origin.x, 10.5f);
    EXPECT_EQ(a->rect.origin.y, 2.25f);
}

TEST(BMFontConfigurationTest, KerningKeyIsUnsigned)
{
    // The first id goes in the high 16 bits, ORed with the second: (0xFFFF, 0x1FFFF) gives
    // 0xFFFF0000 | 0x1FFFF = 0xFFFFFFFF, which needs an unsigned result.
    EXPECT_EQ(BMFontConfiguration::kerningKey(0xFFFF, 0x1FFFF), 0xFFFFFFFFu);
    EXPECT_EQ(BMFontConfiguration::kerningKey(65, 86), (65u << 16) | 86u);
    // first=-1 in text is stored as 0xFFFFFFFF.
    Parsed parsed("kerning first=-1 second=66 amount=5\n");
    EXPECT_EQ(parsed.config->getKerningAmount(0xFFFFFFFFu, 66), 5);
}

TEST(BMFontConfigurationTest, AstralIdsDoNotReplaceTheirLow16Bits)
{
    BMFontDescription font;
    // 65601 is 0x10041, whose low 16 bits are 65; it must be skipped with one log line instead of
    // replacing the definition of 65.
    font.glyphs = {{65, 1, 2, 3, 4, 0, 0, 5}, {65601, 9, 9, 9, 9, 0, 0, 9}};
    for (const Bytes& file : {Bytes(e2d_test::writeBinaryFnt(font)),
                              [&] {
                                  const std::string text = e2d_test::writeTextFnt(font);
                                  return Bytes(text.begin(), text.end());
                              }()})
    {
        e2d_test::LogLines log;
        Parsed parsed(file);
        EXPECT_EQ(*parsed.set, (std::set<unsigned int>{65}));
        ASSERT_EQ(parsed.config->getCharacterDefinitions().size(), 1u);
        EXPECT_TRUE(parsed.config->getCharacterDefinition(65)->rect.equals(e2d::Rect(1, 2, 3, 4)));
        EXPECT_EQ(log.countContaining("above U+FFFF"), 1);
    }
}

TEST(BMFontConfigurationTest, BinaryKerningBlockOfThirtyBytesHasThreePairs)
{
    BMFontDescription font = sampleFont();
    // Three pairs make the 30-byte block the test name refers to, 10 bytes each.
    font.kernings = {{65, 86, -2}, {86, 65, -1}, {65, 65, 4}};
    const Bytes file = e2d_test::writeBinaryFnt(font);
    Parsed parsed(file);
    EXPECT_EQ(parsed.config->getKerningCount(), 3u);
    EXPECT_EQ(parsed.config->getKerningAmount(65, 65), 4);
}

TEST(BMFontConfigurationTest, EveryPrefixOfABinaryFileKeepsWhatFits)
{
    // Every truncation from 0 bytes up to the full file must parse, and the returned set must
    // agree with the stored definitions.
    const Bytes file = e2d_test::writeBinaryFnt(sampleFont());
    for (size_t length = 0; length <= file.size(); ++length)
    {
        const Bytes prefix(file.begin(), file.begin() + length);
        Parsed parsed(prefix);
        if (length < 3)
            continue;  // text: empty or "B", "BM"
        ASSERT_NE(parsed.set, nullptr) << length;
        EXPECT_LE(parsed.set->size(), 3u);
        EXPECT_EQ(parsed.set->size(), parsed.config->getCharacterDefinitions().size());
    }
}

TEST(BMFontConfigurationTest, BrokenBinaryBlocksAreSkipped)
{
    const BMFontDescription font = sampleFont();
    {
        // A size field past the end: the block and all after it are left.
        e2d_test::BinaryFntLayout layout;
        // Block 4's size field points far past the end of the file.
        layout.sizeField[4] = 0xFFFFFFFFu;
        Parsed parsed(e2d_test::writeBinaryFnt(font, layout));
        EXPECT_TRUE(parsed.set->empty());
        EXPECT_EQ(parsed.config->getCommonHeight(), 20) << "blocks before it are kept";
    }
    {
        // An info block too short for the padding bytes.
        e2d_test::BinaryFntLayout layout;
        layout.cutBlock[1] = 8;
        Parsed parsed(e2d_test::writeBinaryFnt(font, layout));
        EXPECT_EQ(parsed.config->getPadding().top, 0);
        EXPECT_EQ(parsed.set->size(), 3u);
    }
    {
        // A common block too short for the line height; a chars block cut inside a record.
        e2d_test::BinaryFntLayout layout;
        layout.cutBlock[2] = 1;
        // Cutting the chars block at 45 bytes leaves the third record incomplete, so only two
        // characters are kept.
        layout.cutBlock[4] = 45;
        Parsed parsed(e2d_test::writeBinaryFnt(font, layout));
        EXPECT_EQ(parsed.config->getCommonHeight(), 0);
        EXPECT_EQ(parsed.set->size(), 2u);
    }
    {
        // A page name without its NUL stops at the block's end.
        e2d_test::BinaryFntLayout layout;
        layout.pageNameNul = false;
        Parsed parsed(e2d_test::writeBinaryFnt(font, layout), "f/x.fnt");
        EXPECT_EQ(parsed.config->getAtlasName(), "f/sample.png");
    }
    {
        // "BMF" alone: no version byte, no blocks.
        Parsed parsed(Bytes{'B', 'M', 'F'});
        ASSERT_NE(parsed.set, nullptr);
        EXPECT_TRUE(parsed.set->empty());
    }
}

TEST(BMFontConfigurationTest, EmptyTextIsNoConfiguration)
{
    // Braces keep this from parsing as a function declaration; empty text must give a null set,
    // not an empty configuration.
    Parsed parsed{std::string()};
    EXPECT_EQ(parsed.set, nullptr);
}

} // namespace
