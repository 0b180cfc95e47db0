// The label's letter layout, read from its records and its page atlases' quads, with a bitmap
// font of exact metrics (LabelTestSupport's layoutFont) at content scale 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "core/base/AutoreleasePool.h"
#include "core/base/StringUtils.h"
#include "core/frame/Director.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "support/LogLines.h"
#include "support/TestFonts.h"
#include "text/FontAtlas.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::TextHAlignment;
using e2d::TextVAlignment;
using e2d_test::utf8Of;

class LabelLayoutTest : public e2d_test::LabelFixture
{
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        // A fatal failure in the base setup leaves nothing to build the font on, so the font is
        // neither made nor written.
        if (HasFatalFailure())
            return;
        font = e2d_test::layoutFont();
        fontPath = writeBMFont(font, "layout");
    }

    /** A label of the layout font, laid out. */
    Label* label(const std::u32string& text, int maxLineWidth = 0,
                 TextHAlignment alignment = TextHAlignment::LEFT)
    {
        // A maxLineWidth of 0 is how the tests ask for unwrapped text. getContentSize is called so
        // the records and quads exist before a test reads them.
        Label* made = Label::createWithBMFont(fontPath, utf8Of(text), alignment, maxLineWidth);
        EXPECT_NE(made, nullptr);
        if (made != nullptr)
            made->getContentSize();
        return made;
    }

    static std::string description(const std::u32string& text)
    {
        // Mirrors getDescription's format for an untagged label (tag −1). A test can then check
        // the whole laid-out text in one comparison, wrap line feeds included.
        return "<Label | Tag = -1, Label = '" + utf8Of(text) + "'>";
    }

    const Label::LetterInfo& letter(Label* made, int index)
    {
        // at() throws on an index past the records, so asking for a letter the layout never made
        // fails instead of reading past the vector.
        return made->getLettersInfo().at(static_cast<size_t>(index));
    }

    /** The glyph whose page rectangle a quad shows, by its texture coordinates. */
    char32_t glyphOfQuad(const e2d::V3F_C4B_T2F_Quad& quad)
    {
        // Texture coordinates are the glyph's page pixels divided by scaleW, and u and v both use
        // it. For example, a glyph at x 32 on a 256-pixel page has u 0.125.
        const float side = static_cast<float>(font.scaleW);
        for (const auto& glyph : font.glyphs)
        {
            // Glyphs without an image, such as a space, have no quad, so they are never a
            // candidate.
            if (glyph.width == 0)
                continue;
            // The top-left u and v place the rectangle, and the bottom-right u also checks its
            // width.
            if (quad.tl.texCoords.u == glyph.x / side && quad.tl.texCoords.v == glyph.y / side
                && quad.br.texCoords.u == (glyph.x + glyph.width) / side)
                return static_cast<char32_t>(glyph.id);
        }
        // 0 marks a quad that shows no glyph of this font, and it differs from every character the
        // tests expect.
        return 0;
    }

    e2d_test::BMFontDescription font;
    std::string fontPath;
};

TEST_F(LabelLayoutTest, LettersSitOnLinesOfTheLineHeightFromTheTop)
{
    Label* made = label(U"ab\nW");
    ASSERT_NE(made, nullptr);
    // Two lines of 40 px: the pen starts at 80, letters hang 4 px below it.
    EXPECT_EQ(made->getStringNumLines(), 2);
    EXPECT_EQ(made->getShownLetterCount(), 4);
    // In points at content scale 2, 'a' advances 16 px, which is 8 points, so 'b' starts at 8.
    // Letter tops sit at 40 − 2 = 38 on the first line and 20 points lower on the second.
    EXPECT_EQ(letter(made, 0).position, e2d::Vec2(0, 38));
    EXPECT_EQ(letter(made, 1).position, e2d::Vec2(8, 38));
    EXPECT_FALSE(letter(made, 2).def.validDefinition) << "a line feed holds a place";
    EXPECT_EQ(letter(made, 3).position, e2d::Vec2(0, 18));
    EXPECT_TRUE(letter(made, 3).contentSize.equals(e2d::Size(12, 16)));
    // Width: the longest line (32 px), but 'W' ends 8 px past its advance; height two lines.
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(20, 40)));

    // One quad per letter, at its record's place, anchored top left.
    const auto quads = e2d_test::pageQuads(made);
    // There are three quads for four records because the line feed has none, so 'W' is quad 2.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].tl.vertices.x, 0.0f);
    EXPECT_EQ(quads[2].tl.vertices.y, 18.0f);
    EXPECT_EQ(quads[2].br.vertices.x, 12.0f);
    // Here y grows upward, so the 16-point-tall 'W' has its top at 18 and its bottom at 2.
    EXPECT_EQ(quads[2].br.vertices.y, 2.0f);
    EXPECT_EQ(glyphOfQuad(quads[0]), U'a');
    EXPECT_EQ(glyphOfQuad(quads[2]), U'W');
    for (int i : {0, 1, 3})
        EXPECT_EQ(letter(made, i).atlasIndex, i == 3 ? 2 : i) << "the count of quads before it";
}

TEST_F(LabelLayoutTest, TheWidthGrowsWhenTheLastImagePassesItsAdvance)
{
    Label* made = label(U"aW");
    ASSERT_NE(made, nullptr);
    // Pen 32 px; 'W' advances 16 but is 24 wide: 32 − 16 + 24 = 40 px.
    EXPECT_EQ(made->getContentSize().width, 20.0f);
    made->setString("Wa");
    // The last letter is now 'a', whose image ends at its advance, so the width is the pen alone:
    // 32 px, or 16 points.
    EXPECT_EQ(made->getContentSize().width, 16.0f);
}

TEST_F(LabelLayoutTest, WrappingTable)
{
    // Each case gives the source text and the wrap width in points; the layout font's Latin
    // letters used here advance 8 points and its Chinese characters 16. It also gives the expected
    // laid-out text with wrap line feeds in place, and the line count.
    const struct
    {
        const char* name;
        std::u32string text;
        int width;
        std::u32string laidOut;
        int lines;
    } cases[] = {
        {"Chinese breaks before the first character past the width", U"中文你好世界字测", 100,
         U"中文你好世界\n字测", 2},
        {"a Latin word moves down whole and the space goes", U"ab cd", 36, U"ab\ncd", 2},
        {"an over-long word stays", U"abcdefgh", 30, U"abcdefgh", 1},
        {"an over-long word goes to a line of its own", U"x abcdefgh", 30, U"x\nabcdefgh", 2},
        {"Latin after Chinese is a word of its own", U"中文ab", 40, U"中文\nab", 2},
        {"Chinese after Latin breaks before itself", U"ab中文", 30, U"ab\n中\n文", 3},
        {"a missing letter is dropped", U"ab#cd ef", 30, U"abcd\nef", 2},
        {"a character wider than the line stays alone on it", U"中文你", 10, U"中\n文\n你", 3},
        {"blank lines before an over-long word stay", U"ab\n\nabcdefgh", 30, U"ab\n\nabcdefgh", 3},
        {"spaces before a line feed stay", U"ab  \nabcdefgh", 30, U"ab  \nabcdefgh", 2},
        {"text within the width is not wrapped", U"ab\ncd", 100, U"ab\ncd", 2},
    };
    // Collects the log for the table's whole run, since the missing-letter case writes a warning.
    e2d_test::LogLines log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Label* made = label(c.text, c.width);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDescription(), description(c.laidOut));
        EXPECT_EQ(made->getStringNumLines(), c.lines);
        // The shown letter count must equal the laid-out text's length. A wrap line feed,
        // including one that replaces a space, counts as a letter; a dropped missing letter does
        // not.
        EXPECT_EQ(made->getShownLetterCount(), static_cast<int>(c.laidOut.size()));
    }
}

TEST_F(LabelLayoutTest, ChineseWrapsRightAfterThePreviousCharacter)
{
    Label* made = label(U"中文你好世界字测", 100);
    ASSERT_NE(made, nullptr);
    // Six characters of 16 pt end at 96; the seventh would end at 112.
    EXPECT_EQ(letter(made, 5).position, e2d::Vec2(80, 38));
    EXPECT_FALSE(letter(made, 6).def.validDefinition);
    EXPECT_EQ(letter(made, 7).position, e2d::Vec2(0, 18));
    EXPECT_EQ(letter(made, 8).position, e2d::Vec2(16, 18));
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(96, 40)));
    // There are eight quads, one for each character and none for the inserted line feed.
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 8u);
}

TEST_F(LabelLayoutTest, MovedWordStartsTheNextLine)
{
    Label* made = label(U"ab cd", 36);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(letter(made, 0).position, e2d::Vec2(0, 38));
    // The space at index 2 became the line feed, so 'c' at index 3 starts line two at x 0.
    EXPECT_EQ(letter(made, 3).position, e2d::Vec2(0, 18));
    EXPECT_EQ(letter(made, 4).position, e2d::Vec2(8, 18));
}

TEST_F(LabelLayoutTest, AMissingLetterIsLoggedAndTakesNoRoom)
{
    e2d_test::LogLines log;
    Label* made = label(U"ab#cd");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(log.countContaining("WARNING: can't find letter definition in font file for letter: #"),
              1)
        << log.joined();
    EXPECT_FALSE(letter(made, 2).def.validDefinition);
    // 'c' follows 'b' at 8 + 8 = 16: the '#' record is kept but adds no advance, and the four
    // quads are a, b, c and d.
    EXPECT_EQ(letter(made, 3).position.x, 16.0f);
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 4u);
}

TEST_F(LabelLayoutTest, TypingAMissingCharacterLogsItOnceInUtf8)
{
    e2d_test::LogLines log;
    Label* made = label(U"");
    ASSERT_NE(made, nullptr);
    const std::u32string text = U"a#b#c丁d";
    // Every prefix of the seven characters is laid out in turn, as typing would. '#' is in six of
    // these layouts, twice in most, and '丁' in two, yet each may be logged only once.
    for (size_t i = 1; i <= text.size(); ++i)
    {
        made->setString(utf8Of(text.substr(0, i)));
        made->getContentSize();
    }
    EXPECT_EQ(log.countContaining("for letter: #"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("for letter: 丁"), 1) << log.joined();
}

TEST_F(LabelLayoutTest, ThreeLinesInATwoLineBoxShowTwo)
{
    Label* made = label(U"ab\ncd\nef");
    ASSERT_NE(made, nullptr);
    // A height of 40 points holds two 20-point lines, and a width of 0 leaves the lines unwrapped.
    made->setDimensions(0, 40);
    made->getContentSize();
    // The records are a, b, the line feed, c, d and the second line feed; nothing comes from "ef",
    // and the line feeds take no quads.
    EXPECT_EQ(made->getShownLetterCount(), 6) << "the third line gets no record";
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 4u);
    EXPECT_EQ(made->getContentSize().height, 40.0f);
    EXPECT_EQ(letter(made, 0).position.y, 38.0f);
    EXPECT_EQ(letter(made, 3).position.y, 18.0f);
}

TEST_F(LabelLayoutTest, VerticalAlignmentUsesTheWrappedLineCount)
{
    // A 100-point box holding two wrapped lines (80 px) centred: the pen starts at
    // (200 + 80) / 2 = 140 px, one unwrapped line would have started it at 120.
    Label* made = label(U"ab cd");
    ASSERT_NE(made, nullptr);
    // The height of 100 points is 200 px at content scale 2. A width of 36 wraps "ab cd" into two
    // lines, as in MovedWordStartsTheNextLine.
    made->setDimensions(36, 100);
    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    made->getContentSize();
    EXPECT_EQ(made->getStringNumLines(), 2);
    // The pen sits at 140 px, which is 70 points, and the letter tops hang 2 points below it.
    EXPECT_EQ(letter(made, 0).position.y, 68.0f);
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(36, 100)));

    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::BOTTOM);
    made->getContentSize();
    // With bottom alignment the pen starts two lines (80 px, or 40 points) above the box's bottom,
    // which puts the letter top at 38.
    EXPECT_EQ(letter(made, 0).position.y, 38.0f);
    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    made->getContentSize();
    // With top alignment the pen starts at the box's top of 100 points, which puts the letter top
    // at 98.
    EXPECT_EQ(letter(made, 0).position.y, 98.0f);
}

TEST_F(LabelLayoutTest, CenterMovesALineEndingAt60In100By20)
{
    // Seven letters of 8 points and a 4-point '!' end at 60.
    Label* made = label(U"abcdefg!\nab", 0, TextHAlignment::CENTER);
    ASSERT_NE(made, nullptr);
    made->setDimensions(100, 0);
    made->getContentSize();
    // The first line ends at 60 in a 100-point box, so centring moves it by (100 − 60) / 2 = 20.
    EXPECT_EQ(letter(made, 0).position.x, 20.0f);
    // Index 7 is '!', which sits at 56 + 20.
    EXPECT_EQ(letter(made, 7).position.x, 76.0f);
    EXPECT_EQ(letter(made, 9).position.x, 42.0f) << "the second line ends at 16";
    EXPECT_EQ(made->getContentSize().width, 100.0f);

    made->setAlignment(TextHAlignment::RIGHT);
    made->getContentSize();
    // Right alignment moves each line by its whole free room: 100 − 60 = 40 for line one, and 100
    // − 16 = 84 for the 'a' that starts line two.
    EXPECT_EQ(letter(made, 0).position.x, 40.0f);
    EXPECT_EQ(letter(made, 9).position.x, 84.0f);
}

TEST_F(LabelLayoutTest, EachLineAlignsByItsLastValidLetter)
{
    e2d_test::LogLines log;
    // '#' is missing from the font, so line one ends at 'b', 16 points in. The indices are 2 for
    // '#', 3 for the line feed, and 4 and 5 for 'c' and 'd'.
    Label* made = label(U"ab#\ncd", 0, TextHAlignment::CENTER);
    ASSERT_NE(made, nullptr);
    made->setDimensions(100, 0);
    made->getContentSize();
    // Both lines end at 16 points: each moves by 50 − 8.
    EXPECT_EQ(letter(made, 0).position.x, 42.0f);
    EXPECT_EQ(letter(made, 1).position.x, 50.0f);
    EXPECT_EQ(letter(made, 4).position.x, 42.0f);
    EXPECT_EQ(letter(made, 5).position.x, 50.0f);
}

TEST_F(LabelLayoutTest, BitmapKerningMovesThePairsFirstLetterAndThePen)
{
    e2d_test::BMFontDescription kerned = font;
    // A kerning of −4 px between 'A' and 'V', which is −2 points at content scale 2.
    kerned.kernings = {{U'A', U'V', -4}};
    const std::string path = writeBMFont(kerned, "kerned");
    Label* made = Label::createWithBMFont(path, "AVA");
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    // The first 'A' moves from 0 to −2. The pen moves by −2 as well, so 'V' sits at 8 − 2 and the
    // last 'A' at 16 − 2.
    EXPECT_EQ(made->getLettersInfo()[0].position.x, -2.0f);
    EXPECT_EQ(made->getLettersInfo()[1].position.x, 6.0f);
    EXPECT_EQ(made->getLettersInfo()[2].position.x, 14.0f);
    // Kernings are listed at the pair's first letter, in the font's pixels: only the 'A' before
    // 'V' has one.
    EXPECT_EQ(made->getHorizontalKernings(), (std::vector<int>{-4, 0, 0}));
}

TEST_F(LabelLayoutTest, KerningsAreTheFontsOwn)
{
    E2D_REQUIRE_TEST_FONT(path, e2d_test::TestFont::DejaVuSans);
    Label* made = Label::createWithTTF("AVAV To.", path, 16);
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    int count = 0;
    // These are the font's own kernings for the same text. count receives their number, and the
    // caller frees the array with delete[] below.
    int* expected = made->getFontAtlas()->getFont()->getHorizontalKerningForTextUTF16(
        u"AVAV To.", count);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(made->getHorizontalKernings(), std::vector<int>(expected, expected + count));
    EXPECT_LT(made->getHorizontalKernings()[1], 0) << "A and V kern";
    delete[] expected;
}

TEST_F(LabelLayoutTest, AnEmptyTextKeepsTheLastSize)
{
    Label* made = label(U"abc");
    ASSERT_NE(made, nullptr);
    const e2d::Size size = made->getContentSize();
    made->setString("");
    EXPECT_TRUE(made->getContentSize().equals(size));
    EXPECT_EQ(made->getStringNumLines(), 0);
}

TEST_F(LabelLayoutTest, LetterSpritesOfVanishedLettersGoWithoutALogLine)
{
    Label* made = label(U"abcde");
    ASSERT_NE(made, nullptr);
    // Showing the label and drawing a frame lets getLetter hand out a sprite child, which is
    // tagged with the letter's index.
    show(made);
    frame();
    e2d::Sprite* fifth = made->getLetter(4);
    ASSERT_NE(fifth, nullptr);
    e2d_test::LogLines log;
    // The text shrinks below the fifth letter, so its sprite must go without any log line and its
    // quad must be dropped.
    made->setString("ab");
    frame();
    EXPECT_TRUE(log.lines().empty()) << log.joined();
    EXPECT_EQ(made->getChildByTag(4), nullptr);
    EXPECT_EQ(made->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, ALetterSpriteTakesItsLettersNewSlot)
{
    Label* made = label(U"ab\ncd");
    ASSERT_NE(made, nullptr);
    show(made);
    frame();
    e2d::Sprite* c = made->getLetter(3);
    ASSERT_NE(c, nullptr);
    // 'c' is still at index 3, but 'x' now has a quad where the line feed had none. The slot of
    // 'c' therefore moves from 2 to 3.
    made->setString("abxcd");
    frame();
    EXPECT_EQ(made->getLetter(3), c) << "the sprite stays";
    EXPECT_EQ(c->getAtlasIndex(), 3);
    std::u32string shown;
    for (const auto& quad : e2d_test::pageQuads(made))
        shown += glyphOfQuad(quad);
    // The sprite draws from the letter's own slot, so the page shows each letter of "abxcd"
    // exactly once.
    EXPECT_EQ(utf8Of(shown), "abxcd") << "each letter once";
}

TEST_F(LabelLayoutTest, ALetterSpriteTakesThePageOfTheLabelsNewFont)
{
    E2D_REQUIRE_TEST_FONT(trueType, e2d_test::TestFont::WenQuanYiMicroHei);
    struct Change
    {
        const char* name;
        bool startsBitmap;
    };
    for (const Change& change : {Change{"bitmap font to TrueType", true},
                                 Change{"TrueType to bitmap font", false}})
    {
        SCOPED_TRACE(change.name);
        Label* made = change.startsBitmap ? label(U"中文ab")
                                          : Label::createWithTTF("中文ab", trueType, 16);
        ASSERT_NE(made, nullptr);
        show(made);
        frame();
        // Letter 1 is '文', and the test expects it on page 0 under both fonts.
        e2d::Sprite* sprite = made->getLetter(1);
        ASSERT_NE(sprite, nullptr);
        e2d::Texture2D* before = sprite->getTexture();
        ASSERT_EQ(before, made->getFontAtlas()->getTexture(0));

        if (change.startsBitmap)
            ASSERT_TRUE(made->setTTFConfig(e2d::TTFConfig(trueType.c_str(), 24)));
        else
            ASSERT_TRUE(made->setBMFontFilePath(fontPath));
        frame();
        ASSERT_EQ(made->getLetter(1), sprite) << "the sprite stays";
        const Label::LetterInfo& info = letter(made, 1);
        ASSERT_EQ(info.def.textureID, 0);
        EXPECT_NE(sprite->getTexture(), before);
        EXPECT_EQ(sprite->getTexture(), made->getFontAtlas()->getTexture(0));
        // After the change the sprite follows the letter's record: its slot, its page and its
        // rectangle on that page.
        EXPECT_EQ(sprite->getAtlasIndex(), info.atlasIndex);
        EXPECT_TRUE(sprite->getTextureRect().equals(
            e2d::Rect(info.def.U, info.def.V, info.def.width, info.def.height)));
        // Takes this round's label off the scene before the next one is shown.
        made->removeFromParent();
    }
}

TEST_F(LabelLayoutTest, ALetterSpriteWhoseLetterLostItsImageGoes)
{
    Label* made = label(U"abc");
    ASSERT_NE(made, nullptr);
    show(made);
    frame();
    ASSERT_NE(made->getLetter(1), nullptr);
    made->setString("a c");
    frame();
    // A space has a record, so its sprite with tag 1 stays.
    EXPECT_NE(made->getChildByTag(1), nullptr) << "a space is still a letter";
    made->setString("a\nc");
    frame();
    // A line feed has no image, so the sprite at index 1 is removed and only 'a' and 'c' keep
    // quads.
    EXPECT_EQ(made->getChildByTag(1), nullptr);
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 2u);
}

TEST_F(LabelLayoutTest, APageStopsAtTheAtlasLimitWithOneLogLinePerLayout)
{
    Label* made = label(U"");
    ASSERT_NE(made, nullptr);
    const size_t limit = static_cast<size_t>(e2d::TextureAtlas::MAX_CAPACITY);
    e2d_test::LogLines log;
    // The text is five letters past what one page's atlas can hold.
    made->setString(std::string(limit + 5, 'a'));
    made->getContentSize();
    EXPECT_EQ(made->getTextureAtlas()->getTotalQuads(), e2d::TextureAtlas::MAX_CAPACITY);
    // The first letter past the limit gets no slot, shown by an atlasIndex of −1.
    EXPECT_EQ(made->getLettersInfo()[limit].atlasIndex, -1);
    // One log line covers the whole layout, not one per undrawn letter.
    EXPECT_EQ(log.countContaining("is not drawn"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("cannot grow"), 0) << log.joined();
    made->setString(std::string(limit + 6, 'a'));
    made->getContentSize();
    // A new layout logs again, which brings the count to 2.
    EXPECT_EQ(log.countContaining("is not drawn"), 2);
    // An undrawn letter has no sprite to hand out.
    EXPECT_EQ(made->getLetter(static_cast<int>(limit) + 1), nullptr);
}

TEST_F(LabelLayoutTest, NewAtlasPagesGetBatchesOfTheirOwn)
{
    E2D_REQUIRE_TEST_FONT(path, e2d_test::TestFont::WenQuanYiMicroHei);
    // 32-pixel CJK glyphs: a 512-pixel page holds fewer than 200.
    std::u32string text;
    // 260 consecutive code points from U+4E00, each a different character.
    for (char32_t c = 0x4E00; c < 0x4E00 + 260; ++c)
        text += c;
    Label* made = Label::createWithTTF(utf8Of(text), path, 16);
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    ASSERT_GE(made->getFontAtlas()->getPageCount(), 2);
    // There is one batch node per atlas page.
    ASSERT_EQ(made->getBatchNodes().size(),
              static_cast<size_t>(made->getFontAtlas()->getPageCount()));
    e2d::SpriteBatchNode* second = made->getBatchNodes()[1];
    EXPECT_EQ(second->getParent(), made);
    EXPECT_EQ(second->getTag(), -1);
    // The new page's batch sits at the label's origin, anchored top left.
    EXPECT_EQ(second->getAnchorPoint(), e2d::Vec2(0, 1));
    EXPECT_EQ(second->getPosition(), e2d::Vec2::ZERO);
    EXPECT_EQ(second->getTexture(), made->getFontAtlas()->getTexture(1));
    int onPage[2] = {0, 0};
    for (int i = 0; i < made->getShownLetterCount(); ++i)
    {
        const auto& info = made->getLettersInfo()[static_cast<size_t>(i)];
        ASSERT_LT(info.def.textureID, 2);
        // Each page numbers its slots from 0 in letter order, so a letter's atlasIndex is the
        // count of earlier letters on the same page.
        EXPECT_EQ(info.atlasIndex, onPage[info.def.textureID]++);
    }
    // The second batch's atlas holds exactly the letters on page 1.
    EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), onPage[1]);
    EXPECT_GT(onPage[1], 0);
}

/** The right end (points) of each laid-out line's ink: the furthest right edge of its letters'
 *  images, spaces left out. */
std::vector<float> lineInkEnds(Label* made)
{
    const std::u16string text = e2d_test::laidOutText(made);
    // Starts with one line, and each line feed opens the next, so a line without ink ends at 0.
    std::vector<float> ends(1, 0.0f);
    for (int i = 0; i < made->getShownLetterCount(); ++i)
    {
        const char16_t c = text[static_cast<size_t>(i)];
        if (c == u'\n')
        {
            ends.push_back(0.0f);
            continue;
        }
        const Label::LetterInfo& info = made->getLettersInfo()[static_cast<size_t>(i)];
        // Letters without images and spaces are left out, so trailing spaces never count as
        // passing the width.
        if (info.def.validDefinition && !e2d::StringUtils::isUnicodeSpace(c))
            ends.back() = std::max(ends.back(), info.position.x + info.contentSize.width);
    }
    return ends;
}

/** The laid-out lines of the label. */
std::vector<std::u16string> laidOutLines(Label* made)
{
    // Starts with one empty line. Text without line feeds therefore gives one line, and a trailing
    // line feed gives an empty last line.
    std::vector<std::u16string> lines(1);
    for (char16_t c : e2d_test::laidOutText(made))
    {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

std::string utf8Of16(const std::u16string& text)
{
    std::string out;
    e2d::StringUtils::UTF16ToUTF8(text, out);
    return out;
}

class LabelLineWidthTest : public e2d_test::LabelFixture
{
protected:
    /** A label of the game's text font at the message size, `width` points wide, laid out. */
    Label* wrapped(const std::string& text, unsigned int width)
    {
        // A width of 0 leaves the text unwrapped, which the fullness check below uses to measure a
        // line with no limit.
        Label* made = Label::createWithTTF(text, fontPath, 16,
                                           e2d::Size(static_cast<float>(width), 0.0f));
        EXPECT_NE(made, nullptr);
        if (made != nullptr)
            made->getContentSize();
        return made;
    }

    /** Fails for each line whose ink ends past the label's width. */
    void expectWithinWidth(Label* made, unsigned int width)
    {
        const std::vector<float> ends = lineInkEnds(made);
        const std::vector<std::u16string> lines = laidOutLines(made);
        for (size_t i = 0; i < ends.size(); ++i)
            EXPECT_LE(ends[i], static_cast<float>(width) + 1e-3f)
                << "line " << i << " \"" << utf8Of16(i < lines.size() ? lines[i] : u"")
                << "\" of a label " << width << " wide";
    }

    void SetUp() override
    {
        LabelFixture::SetUp();
        if (HasFatalFailure())
            return;
        fontPath = e2d_test::testFontPath(e2d_test::TestFont::WenQuanYiMicroHei);
        // Fatal when the font file is not found, since every test of this fixture lays text out in
        // it.
        ASSERT_FALSE(fontPath.empty()) << "WenQuanYi Micro Hei (fonts-wqy-microhei) is needed";
    }

    std::string fontPath;
};

TEST_F(LabelLineWidthTest, ALineStartingWithABracketEndsWithinTheWidthAndIsFull)
{
    const char* const texts[] = {
        "（这是一段心里话，说给自己听的，没有人会知道。）",
        "「你好，今天天气真好啊，我们一起去散步吧。」",
        "『那是很久很久以前的事情了，我已经记不清了。』",
        "【提示】这里有一段很长的说明文字需要换行显示出来。",
        "《古老的书》里面写着一个很长很长的故事名字。",
        "“引号开头的一句话也是很长的一句话吧。”",
    };
    // The bracket's ink starts far right of its pen: what the lines are measured against.
    Label* probe = wrapped("（", 0);
    ASSERT_NE(probe, nullptr);
    e2d::FontLetterDefinition bracket;
    ASSERT_TRUE(probe->getFontAtlas()->getLetterDefinitionForChar(u'（', bracket));
    // offsetX is the horizontal distance from the pen to the ink, in atlas pixels.
    EXPECT_GE(bracket.offsetX, 8.0f) << "a bearing of a quarter em at least, in pixels";

    for (const char* text : texts)
    {
        // The widths run 60, 73 and so on up to 294, in steps of 13 points, so line ends fall at
        // many different places.
        for (unsigned int width = 60; width <= 300; width += 13)
        {
            SCOPED_TRACE(std::string(text) + " in " + std::to_string(width));
            Label* made = wrapped(text, width);
            ASSERT_NE(made, nullptr);
            expectWithinWidth(made, width);
            // Every line but the last is as full as it may be: its next character would pass
            // the width.
            const std::vector<std::u16string> lines = laidOutLines(made);
            for (size_t i = 0; i + 1 < lines.size(); ++i)
            {
                ASSERT_FALSE(lines[i + 1].empty());
                // This is the line plus the next line's first character, unwrapped. Its ink must
                // pass the width, or the wrap came too early.
                Label* longer = wrapped(utf8Of16(lines[i] + lines[i + 1][0]), 0);
                ASSERT_NE(longer, nullptr);
                EXPECT_GT(lineInkEnds(longer)[0], static_cast<float>(width))
                    << "line " << i << " \"" << utf8Of16(lines[i]) << "\" had room for more";
            }
            // Releases this round's autoreleased labels so the many layouts do not pile up until
            // the test ends.
            e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

TEST_F(LabelLineWidthTest, NoLineOfMixedTextRunsPastTheWidth)
{
    // Chinese with brackets, full-width punctuation and short Latin words before its characters
    // (brackets and full-width punctuation wrap as Latin: each piece is a word of its own, which
    // always fits a line), spaces and line feeds.
    const std::u32string chinese = U"你好世界中文。、「」『』【】《》";
    // The three empty entries make a bare Chinese character the likeliest piece, at 3 in 18.
    const std::vector<std::u32string> before = {
        U"", U"", U"", U"（", U"）", U"“", U"”", U"，", U"！", U"？", U"：", U" ", U"ab", U"To",
        U"Wa", U"\n", U"），", U"！”"};
    // A fixed seed gives the same texts on every run, and SCOPED_TRACE prints each text with its
    // width.
    std::mt19937 random(9);
    std::uniform_int_distribution<size_t> pickChinese(0, chinese.size() - 1);
    std::uniform_int_distribution<size_t> pickBefore(0, before.size() - 1);
    std::uniform_int_distribution<int> length(15, 60);
    std::uniform_int_distribution<unsigned int> widths(60, 300);
    for (int round = 0; round < 80; ++round)
    {
        std::u32string text;
        for (int n = length(random); n > 0; --n)
            text += before[pickBefore(random)] + chinese[pickChinese(random)];
        const unsigned int width = widths(random);
        SCOPED_TRACE(utf8Of(text) + " in " + std::to_string(width));
        Label* made = wrapped(utf8Of(text), width);
        ASSERT_NE(made, nullptr);
        expectWithinWidth(made, width);
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
