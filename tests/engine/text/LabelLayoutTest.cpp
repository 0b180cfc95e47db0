// The label's letter layout, read from its records and its page atlases' quads, with a bitmap
// font of exact metrics (LabelTestSupport's layoutFont) at content scale 2.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "director/Director.h"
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
        if (HasFatalFailure())
            return;
        font = e2d_test::layoutFont();
        fontPath = writeBMFont(font, "layout");
    }

    /** A label of the layout font, laid out. */
    Label* label(const std::u32string& text, int maxLineWidth = 0,
                 TextHAlignment alignment = TextHAlignment::LEFT)
    {
        Label* made = Label::createWithBMFont(fontPath, utf8Of(text), alignment, maxLineWidth);
        EXPECT_NE(made, nullptr);
        if (made != nullptr)
            made->getContentSize();
        return made;
    }

    static std::string description(const std::u32string& text)
    {
        return "<Label | Tag = -1, Label = '" + utf8Of(text) + "'>";
    }

    const Label::LetterInfo& letter(Label* made, int index)
    {
        return made->getLettersInfo().at(static_cast<size_t>(index));
    }

    /** The glyph whose page rectangle a quad shows, by its texture coordinates. */
    char32_t glyphOfQuad(const e2d::V3F_C4B_T2F_Quad& quad)
    {
        const float side = static_cast<float>(font.scaleW);
        for (const auto& glyph : font.glyphs)
        {
            if (glyph.width == 0)
                continue;
            if (quad.tl.texCoords.u == glyph.x / side && quad.tl.texCoords.v == glyph.y / side
                && quad.br.texCoords.u == (glyph.x + glyph.width) / side)
                return static_cast<char32_t>(glyph.id);
        }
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
    EXPECT_EQ(letter(made, 0).position, e2d::Vec2(0, 38));
    EXPECT_EQ(letter(made, 1).position, e2d::Vec2(8, 38));
    EXPECT_FALSE(letter(made, 2).def.validDefinition) << "a line feed holds a place";
    EXPECT_EQ(letter(made, 3).position, e2d::Vec2(0, 18));
    EXPECT_TRUE(letter(made, 3).contentSize.equals(e2d::Size(12, 16)));
    // Width: the longest line (32 px), but 'W' ends 8 px past its advance; height two lines.
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(20, 40)));

    // One quad per letter, at its record's place, anchored top left.
    const auto quads = e2d_test::pageQuads(made);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].tl.vertices.x, 0.0f);
    EXPECT_EQ(quads[2].tl.vertices.y, 18.0f);
    EXPECT_EQ(quads[2].br.vertices.x, 12.0f);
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
    EXPECT_EQ(made->getContentSize().width, 16.0f);
}

TEST_F(LabelLayoutTest, WrappingTable)
{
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
    e2d_test::LogLines log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Label* made = label(c.text, c.width);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDescription(), description(c.laidOut));
        EXPECT_EQ(made->getStringNumLines(), c.lines);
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
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 8u);
}

TEST_F(LabelLayoutTest, MovedWordStartsTheNextLine)
{
    Label* made = label(U"ab cd", 36);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(letter(made, 0).position, e2d::Vec2(0, 38));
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
    EXPECT_EQ(letter(made, 3).position.x, 16.0f);
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 4u);
}

TEST_F(LabelLayoutTest, TypingAMissingCharacterLogsItOnceInUtf8)
{
    e2d_test::LogLines log;
    Label* made = label(U"");
    ASSERT_NE(made, nullptr);
    const std::u32string text = U"a#b#c丁d";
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
    made->setDimensions(0, 40);
    made->getContentSize();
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
    made->setDimensions(36, 100);
    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    made->getContentSize();
    EXPECT_EQ(made->getStringNumLines(), 2);
    EXPECT_EQ(letter(made, 0).position.y, 68.0f);
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(36, 100)));

    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::BOTTOM);
    made->getContentSize();
    EXPECT_EQ(letter(made, 0).position.y, 38.0f);
    made->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    made->getContentSize();
    EXPECT_EQ(letter(made, 0).position.y, 98.0f);
}

TEST_F(LabelLayoutTest, CenterMovesALineEndingAt60In100By20)
{
    // Seven letters of 8 points and a 4-point '!' end at 60.
    Label* made = label(U"abcdefg!\nab", 0, TextHAlignment::CENTER);
    ASSERT_NE(made, nullptr);
    made->setDimensions(100, 0);
    made->getContentSize();
    EXPECT_EQ(letter(made, 0).position.x, 20.0f);
    EXPECT_EQ(letter(made, 7).position.x, 76.0f);
    EXPECT_EQ(letter(made, 9).position.x, 42.0f) << "the second line ends at 16";
    EXPECT_EQ(made->getContentSize().width, 100.0f);

    made->setAlignment(TextHAlignment::RIGHT);
    made->getContentSize();
    EXPECT_EQ(letter(made, 0).position.x, 40.0f);
    EXPECT_EQ(letter(made, 9).position.x, 84.0f);
}

TEST_F(LabelLayoutTest, EachLineAlignsByItsLastValidLetter)
{
    e2d_test::LogLines log;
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
    kerned.kernings = {{U'A', U'V', -4}};
    const std::string path = writeBMFont(kerned, "kerned");
    Label* made = Label::createWithBMFont(path, "AVA");
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    EXPECT_EQ(made->getLettersInfo()[0].position.x, -2.0f);
    EXPECT_EQ(made->getLettersInfo()[1].position.x, 6.0f);
    EXPECT_EQ(made->getLettersInfo()[2].position.x, 14.0f);
    EXPECT_EQ(made->getHorizontalKernings(), (std::vector<int>{-4, 0, 0}));
}

TEST_F(LabelLayoutTest, KerningsAreTheFontsOwn)
{
    E2D_REQUIRE_TEST_FONT(path, e2d_test::TestFont::DejaVuSans);
    Label* made = Label::createWithTTF("AVAV To.", path, 16);
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    int count = 0;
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
    show(made);
    frame();
    e2d::Sprite* fifth = made->getLetter(4);
    ASSERT_NE(fifth, nullptr);
    e2d_test::LogLines log;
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
    made->setString("abxcd");
    frame();
    EXPECT_EQ(made->getLetter(3), c) << "the sprite stays";
    EXPECT_EQ(c->getAtlasIndex(), 3);
    std::u32string shown;
    for (const auto& quad : e2d_test::pageQuads(made))
        shown += glyphOfQuad(quad);
    EXPECT_EQ(utf8Of(shown), "abxcd") << "each letter once";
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
    EXPECT_NE(made->getChildByTag(1), nullptr) << "a space is still a letter";
    made->setString("a\nc");
    frame();
    EXPECT_EQ(made->getChildByTag(1), nullptr);
    EXPECT_EQ(e2d_test::pageQuads(made).size(), 2u);
}

TEST_F(LabelLayoutTest, APageStopsAtTheAtlasLimitWithOneLogLinePerLayout)
{
    Label* made = label(U"");
    ASSERT_NE(made, nullptr);
    const size_t limit = static_cast<size_t>(e2d::TextureAtlas::MAX_CAPACITY);
    e2d_test::LogLines log;
    made->setString(std::string(limit + 5, 'a'));
    made->getContentSize();
    EXPECT_EQ(made->getTextureAtlas()->getTotalQuads(), e2d::TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(made->getLettersInfo()[limit].atlasIndex, -1);
    EXPECT_EQ(log.countContaining("is not drawn"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("cannot grow"), 0) << log.joined();
    made->setString(std::string(limit + 6, 'a'));
    made->getContentSize();
    EXPECT_EQ(log.countContaining("is not drawn"), 2);
    EXPECT_EQ(made->getLetter(static_cast<int>(limit) + 1), nullptr);
}

TEST_F(LabelLayoutTest, NewAtlasPagesGetBatchesOfTheirOwn)
{
    E2D_REQUIRE_TEST_FONT(path, e2d_test::TestFont::WenQuanYiMicroHei);
    // 32-pixel CJK glyphs: a 512-pixel page holds fewer than 200.
    std::u32string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 260; ++c)
        text += c;
    Label* made = Label::createWithTTF(utf8Of(text), path, 16);
    ASSERT_NE(made, nullptr);
    made->getContentSize();
    ASSERT_GE(made->getFontAtlas()->getPageCount(), 2);
    ASSERT_EQ(made->getBatchNodes().size(),
              static_cast<size_t>(made->getFontAtlas()->getPageCount()));
    e2d::SpriteBatchNode* second = made->getBatchNodes()[1];
    EXPECT_EQ(second->getParent(), made);
    EXPECT_EQ(second->getTag(), -1);
    EXPECT_EQ(second->getAnchorPoint(), e2d::Vec2(0, 1));
    EXPECT_EQ(second->getPosition(), e2d::Vec2::ZERO);
    EXPECT_EQ(second->getTexture(), made->getFontAtlas()->getTexture(1));
    int onPage[2] = {0, 0};
    for (int i = 0; i < made->getShownLetterCount(); ++i)
    {
        const auto& info = made->getLettersInfo()[static_cast<size_t>(i)];
        ASSERT_LT(info.def.textureID, 2);
        EXPECT_EQ(info.atlasIndex, onPage[info.def.textureID]++);
    }
    EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), onPage[1]);
    EXPECT_GT(onPage[1], 0);
}

} // namespace
