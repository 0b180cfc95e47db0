// The label's creation, configuration and lazy content update.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "LabelTestSupport.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/LogLines.h"
#include "support/TestFonts.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::Size;
using e2d::TextHAlignment;
using e2d::TextVAlignment;
using e2d_test::TestFont;

class LabelTest : public e2d_test::LabelFixture
{
};

// Records the cache's atlas count first, so the checks after each failed creation show that a
// missing TrueType or bitmap font file added no atlas. The log object collects the lines the
// failing loads write.
TEST_F(LabelTest, MissingFontGivesNullAndAsksTheCacheNothing)
{
    const size_t atlases = e2d::FontAtlasCache::getFontAtlasCount();
    e2d_test::LogLines log;
    EXPECT_EQ(Label::createWithTTF("text", dir.file("missing.ttf"), 16), nullptr);
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), atlases);
    EXPECT_EQ(Label::createWithBMFont(dir.file("missing.fnt"), "text"), nullptr);
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), atlases);
}

TEST_F(LabelTest, ANewLabelIsASystemFontLabelCentredOnItsPosition)
{
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getAnchorPoint(), e2d::Vec2(0.5f, 0.5f));
    // -1 means no layout has run yet; an empty string that has been laid out counts 0 lines
    // instead, as the line-count cases show.
    EXPECT_EQ(label->getStringNumLines(), -1);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getTextColor(), e2d::Color4B::WHITE);
    EXPECT_EQ(label->getLabelEffectType(), e2d::LabelEffect::NORMAL);
    // The description quotes the laid-out text, which is empty until a layout runs.
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = ''>");
}

TEST_F(LabelTest, TrueTypeLabelTakesItsAtlasFromTheCacheAndBatchesPageZeroItself)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // A width of 100 with height 0 sets the width and also the maximum line width, as the next
    // checks expect.
    Label* label = Label::createWithTTF("Hello", path, 16, Size(100, 0), TextHAlignment::CENTER,
                                        TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    // With one label of this font, the test expects a single reference on the atlas; the atlas
    // count check at teardown then shows that it was given back.
    EXPECT_EQ(label->getFontAtlas()->getReferenceCount(), 1u);
    EXPECT_EQ(label->getTTFConfig().fontSize, 16);
    EXPECT_EQ(label->getTTFConfig().glyphs, e2d::GlyphCollection::DYNAMIC);
    EXPECT_EQ(label->getWidth(), 100u);
    EXPECT_EQ(label->getMaxLineWidth(), 100u);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    // Page zero is drawn by the label itself as its own batch node, so the list holds the label
    // and its texture is the atlas's page-0 texture.
    ASSERT_EQ(label->getBatchNodes().size(), 1u);
    EXPECT_EQ(label->getBatchNodes()[0], label);
    ASSERT_NE(label->getTextureAtlas(), nullptr);
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 30);
    EXPECT_EQ(label->getTexture(), label->getFontAtlas()->getTexture(0));
    // Creation only records the text; the layout is lazy, so the description still quotes nothing.
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = ''>") << "not laid out yet";
    // Asking for the content size runs the pending layout, after which the description quotes the
    // text.
    label->getContentSize();
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = 'Hello'>");

    // A second label of the font shares the atlas; both give it back.
    Label* twin = Label::createWithTTF("World", path, 16);
    ASSERT_NE(twin, nullptr);
    // The same font file and size give the same cached atlas, so the second label adds a
    // reference: 1 becomes 2.
    EXPECT_EQ(twin->getFontAtlas(), label->getFontAtlas());
    EXPECT_EQ(label->getFontAtlas()->getReferenceCount(), 2u);
}

TEST_F(LabelTest, SameAtlasAgainGivesTheExtraUseBack)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("a", path, 16);
    ASSERT_NE(label, nullptr);
    e2d::FontAtlas* atlas = label->getFontAtlas();
    // Setting the current configuration again looks the atlas up again and gets the same one. The
    // extra reference from that lookup is dropped, so the count stays at 1 rather than 2.
    ASSERT_TRUE(label->setTTFConfig(label->getTTFConfig()));
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
}

TEST_F(LabelTest, AFailedConfigurationResetsTheLabelToTheSystemFont)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("kept", path, 16);
    ASSERT_NE(label, nullptr);
    label->enableShadow();
    e2d_test::LogLines log;
    // A missing font file makes the setter return false and undo the whole TrueType state. The
    // type goes back to the system font, the atlas is given back, the stored path is emptied and
    // the shadow effect is cleared. Only the string survives.
    EXPECT_FALSE(label->setTTFConfig(e2d::TTFConfig(dir.file("none.ttf").c_str(), 20)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "");
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getString(), "kept");
    // The bitmap font and char map setters fail the same way for missing files.
    EXPECT_FALSE(label->setBMFontFilePath(dir.file("none.fnt")));
    EXPECT_FALSE(label->setCharMap(dir.file("none.png"), 8, 8, '0'));
    // No atlas is left in the cache, so the old TrueType atlas was released on failure.
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), 0u);

    // It still shows its text, with the system font.
    show(label);
    // Drawing one frame builds the system-font text sprite, which gives the label a non-zero size.
    frame();
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_GT(label->getContentSize().width, 0.0f);
}

TEST_F(LabelTest, TheSameTextTwiceLaysOutOnce)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("one", path, 16);
    ASSERT_NE(label, nullptr);
    show(label);
    frame();
    // Full and append layouts are counted together, because either one means the text was laid
    // out. The first frame lays out exactly once.
    const unsigned int layouts = label->getFullLayoutCount() + label->getAppendLayoutCount();
    EXPECT_EQ(layouts, 1u);
    // Each value here equals the current one: the same string, zero dimensions and left/top
    // alignment. Only the colour changes, and the test expects that none of these calls marks the
    // layout dirty.
    label->setString("one");
    label->setDimensions(0, 0);
    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    label->setTextColor(e2d::Color4B::RED);
    frame(2);
    EXPECT_EQ(label->getFullLayoutCount() + label->getAppendLayoutCount(), layouts)
        << "equal values and the text colour lay nothing out";

    // Several setters in a row: one layout.
    label->setString("two");
    label->setDimensions(200, 0);
    label->setAlignment(TextHAlignment::RIGHT);
    frame();
    EXPECT_EQ(label->getFullLayoutCount() + label->getAppendLayoutCount(), layouts + 1);
}

TEST_F(LabelTest, LineCountsFollowTheLineFeedsBeforeTheLastUnit)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    const struct
    {
        const char* text;
        int lines;
    } cases[] = {{"a\nb\n", 2}, {"a\n\nb", 3}, {"\n", 1}, {"", 0}, {"a", 1}, {"ab", 1}};
    for (const auto& c : cases)
    {
        // Prints the case's text with any failure, since the loop body is the same for every case.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        Label* label = Label::createWithTTF(c.text, path, 16);
        ASSERT_NE(label, nullptr);
        // Forces the lazy layout so that the line count is current.
        label->getContentSize();
        EXPECT_EQ(label->getStringNumLines(), c.lines);
    }
}

TEST_F(LabelTest, SystemFontNameOnATrueTypeLabelShowsTheTextThroughASprite)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("system", path, 16);
    ASSERT_NE(label, nullptr);
    show(label);
    frame();
    ASSERT_NE(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getTextSprite(), nullptr);

    // The switch to a system font is deferred. The atlas survives until the next visit, and that
    // frame then releases it and changes the label type.
    label->setSystemFontName("Arial");
    EXPECT_NE(label->getFontAtlas(), nullptr) << "nothing happens before the next visit";
    frame();
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), 0u) << "the atlas was given back";
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getTextSprite()->getParent(), label);
    // For a system-font label the content size is the text sprite's size. The sprite is a child of
    // the label, and atlas letters no longer exist.
    EXPECT_TRUE(label->getContentSize().equals(label->getTextSprite()->getContentSize()));
    EXPECT_EQ(label->getLetter(0), nullptr);
}

TEST_F(LabelTest, LettersAreSpritesOnlyOnAtlasLabels)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* system = Label::createWithSystemFont("abc", "Helvetica", 12);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getLetter(0), nullptr);

    Label* label = Label::createWithTTF("a c", path, 16);
    ASSERT_NE(label, nullptr);
    // On an atlas label the first request creates the letter's sprite and keeps it. It is tagged
    // with the letter index, batched by the label and placed at the atlas index recorded for that
    // letter.
    e2d::Sprite* letter = label->getLetter(2);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(label->getLetter(2), letter) << "the same sprite when asked twice";
    EXPECT_EQ(letter->getParent(), label);
    EXPECT_EQ(letter->getTag(), 2);
    EXPECT_EQ(letter->getBatchNode(), label);
    EXPECT_EQ(letter->getAtlasIndex(), label->getLettersInfo()[2].atlasIndex);
    // "a c" has indices 0 to 2, so -1, 3 and 100 all give null.
    for (int index : {-1, 3, 100})
        EXPECT_EQ(label->getLetter(index), nullptr) << index;
    EXPECT_NE(label->getLetter(1), nullptr) << "a space is a valid letter, of no size";
}

TEST_F(LabelTest, AddChildWithATagAttachesNothing)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("x", path, 16);
    ASSERT_NE(label, nullptr);
    const auto children = label->getChildrenCount();
    // Any call with a tag is ignored by the label: neither the sprite nor the plain node is
    // attached, and tag 7 cannot be found.
    label->addChild(e2d::Sprite::create(), 1, 7);
    label->addChild(e2d::Node::create(), 0, 8);
    EXPECT_EQ(label->getChildrenCount(), children);
    EXPECT_EQ(label->getChildByTag(7), nullptr);

    // Without a tag the batch's add runs: a sprite joins, any other node is refused.
    e2d_test::LogLines log;
    // With no tag the add goes through the batch node's path. A plain node is refused there, so
    // the child count does not change.
    label->addChild(e2d::Node::create());
    EXPECT_EQ(label->getChildrenCount(), children);
    Label* system = Label::create();
    system->addChild(e2d::Sprite::create());
    EXPECT_EQ(system->getChildrenCount(), 0);
    // Across the two refused adds, the test expects exactly one "takes no children" line.
    EXPECT_EQ(log.countContaining("takes no children"), 1) << log.joined();
}

TEST_F(LabelTest, DistanceFieldScalesThroughTheFontScale)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::create();
    // The final true asks for a distance field. At size 50 the label keeps an internal font scale
    // of 2 on the node, while its own scale getters divide that factor out.
    ASSERT_TRUE(label->setTTFConfig(
        e2d::TTFConfig(path.c_str(), 50, e2d::GlyphCollection::DYNAMIC, nullptr, true)));
    EXPECT_EQ(label->e2d::Node::getScaleX(), 2.0f);
    EXPECT_EQ(label->e2d::Node::getScaleY(), 2.0f);
    EXPECT_EQ(label->getScaleX(), 1.0f);
    EXPECT_EQ(label->getScaleY(), 1.0f);
    // Setting the label's scale multiplies by the font scale: 1.5 × 2 = 3.0 on the node, and 0.5 ×
    // 2 = 1.0 for Y after setScale.
    label->setScaleX(1.5f);
    EXPECT_EQ(label->e2d::Node::getScaleX(), 3.0f);
    EXPECT_EQ(label->getScaleX(), 1.5f);
    label->setScale(0.5f);
    EXPECT_EQ(label->e2d::Node::getScaleY(), 1.0f);
    EXPECT_EQ(label->getScaleY(), 0.5f);

    // Without a distance field the font scale is 1, so the node and the label report the same
    // scale.
    Label* plain = Label::createWithTTF("a", path, 16);
    plain->setScaleX(1.5f);
    EXPECT_EQ(plain->e2d::Node::getScaleX(), 1.5f);
    EXPECT_EQ(plain->getScaleX(), 1.5f);
}

TEST_F(LabelTest, PurgeEventForItsOwnAtlasRebuildsTheLetters)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("abc", path, 16);
    ASSERT_NE(label, nullptr);
    show(label);
    frame();
    ASSERT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);
    e2d::Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    // The letter is retained so that it stays valid after the rebuild detaches it, and its parent
    // can still be checked.
    letter->retain();

    // Another atlas's event: nothing.
    e2d::EventCustom other(e2d::FontAtlas::EVENT_PURGE_TEXTURES);
    int unrelated = 0;
    other.setUserData(&unrelated);
    director()->getEventDispatcher()->dispatchEvent(&other);
    EXPECT_EQ(letter->getParent(), label);
    const unsigned int layouts = label->getFullLayoutCount();

    // Emptying the quads first means that three quads after the event can only come from the
    // rebuild.
    label->getTextureAtlas()->removeAllQuads();
    e2d::EventCustom purge(e2d::FontAtlas::EVENT_PURGE_TEXTURES);
    purge.setUserData(label->getFontAtlas());
    // An event naming the label's own atlas triggers one full layout. That layout refills the
    // quads, drops the letter sprites and keeps a single batch node.
    director()->getEventDispatcher()->dispatchEvent(&purge);
    EXPECT_EQ(label->getFullLayoutCount(), layouts + 1);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_EQ(letter->getParent(), nullptr) << "children go with the rebuild";
    EXPECT_EQ(label->getBatchNodes().size(), 1u);
    letter->release();
}

TEST_F(LabelTest, NegativeOrNaNDimensionsCountAsZero)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    // A width of -5 and a height of NaN are both stored as 0, which means no bound and no
    // wrapping.
    Label* label = Label::createWithTTF("one two three four five six seven", path, 16,
                                        Size(-5.0f, std::numeric_limits<float>::quiet_NaN()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getWidth(), 0u);
    EXPECT_EQ(label->getHeight(), 0u);
    EXPECT_EQ(label->getMaxLineWidth(), 0u);
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 1) << "unbounded: no wrapping";
    // The string has 27 letters and 6 spaces; spaces are counted, giving 33.
    EXPECT_EQ(label->getShownLetterCount(), 33);
}

TEST_F(LabelTest, InvalidUtf8KeepsTheShownTextButIsTheString)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("ok", path, 16);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    for (const char* bad : {"ok\xC3", "\xFF\xFE", "ok\xE4\xB8"})
    {
        // Invalid UTF-8 is stored and returned as given. It cannot be converted, though, so the
        // layout keeps the previous text "ok" and its length 2.
        label->setString(bad);
        EXPECT_EQ(label->getString(), bad);
        label->getContentSize();
        EXPECT_EQ(label->getStringLength(), 2);
        EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = 'ok'>");
    }
    // A valid string replaces the kept text again.
    label->setString("ok!");
    label->getContentSize();
    EXPECT_EQ(label->getStringLength(), 3);
}

TEST_F(LabelTest, ColourAndOpacityReachTheQuadsTruncated)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    Label* label = Label::createWithTTF("ab", path, 16);
    ASSERT_NE(label, nullptr);
    // The parent cascades both colour and opacity, so the label's displayed values are its own
    // multiplied by the parent's.
    auto* parent = e2d::Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(label);
    label->setColor(e2d::Color3B(200, 101, 3));
    label->setOpacity(201);
    parent->setColor(e2d::Color3B(128, 255, 100));
    parent->setOpacity(127);
    label->getContentSize();
    // 200 × 128 / 255 = 100.39, 101 × 255 / 255, 3 × 100 / 255 = 1.18; 201 × 127 / 255 = 100.1.
    const e2d::Color4B expected(100, 101, 1, 100);
    for (const auto& quad : e2d_test::pageQuads(label))
    {
        EXPECT_EQ(quad.bl.colors, expected);
        EXPECT_EQ(quad.tr.colors, expected);
    }
    EXPECT_EQ(label->getDisplayedOpacity(), 100);

    // Opacity modifies the colour once asked to: 100 × 100 / 255 = 39.2, 1 × 100 / 255 = 0.39.
    label->setOpacityModifyRGB(true);
    label->setOpacity(201);
    EXPECT_EQ(e2d_test::pageQuads(label)[0].br.colors, e2d::Color4B(39, 39, 0, 100));

    // Other children hear nothing of it.
    auto* child = e2d::Sprite::create();
    // The batch node's own add with a name bypasses the label's add. The child is attached, but
    // colour changes on the label do not reach it.
    label->e2d::SpriteBatchNode::addChild(child, 0, std::string("own"));
    child->setColor(e2d::Color3B(9, 9, 9));
    label->setColor(e2d::Color3B::WHITE);
    EXPECT_EQ(child->getDisplayedColor(), e2d::Color3B(9, 9, 9));
}

TEST_F(LabelTest, BitmapFontLabelUsesTheNodeProgramAndItsMaximumLineWidth)
{
    const std::string font = writeBMFont(e2d_test::layoutFont(), "layout");
    // The width argument of 30 becomes the maximum line width of the bitmap font label.
    Label* label = Label::createWithBMFont(font, "ab cd", TextHAlignment::RIGHT, 30);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(label->getBMFontFilePath(), font);
    EXPECT_EQ(label->getMaxLineWidth(), 30u);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    // Bitmap font labels are expected to use the shared position-texture-colour program, not a
    // program of their own.
    EXPECT_EQ(label->getGLProgram()->getProgram(),
              e2d::GLProgramState::getOrCreateWithGLProgramName(
                  e2d::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)
                  ->getGLProgram()
                  ->getProgram());
    label->getContentSize();
    // The 30 limit breaks "ab cd" at the space, giving two lines.
    EXPECT_EQ(label->getStringNumLines(), 2);
}

} // namespace
