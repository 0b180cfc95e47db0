// Text typed one character at a time: after every step the label equals a fresh label given
// that prefix, whether the step was laid out from the last line or from scratch.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "core/base/AutoreleasePool.h"
#include "core/frame/Director.h"
#include "renderer/TextureAtlas.h"
#include "support/LogLines.h"
#include "support/TestFonts.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::TextHAlignment;
using e2d::TextVAlignment;
using e2d_test::utf8Of;

/** 400 characters of mixed Chinese and Latin with punctuation, spaces and line feeds. */
std::u32string mixedText(const std::u32string& pieces)
{
    // Repeats the pieces and cuts the result to exactly 400 code points, so the last piece may be
    // cut in the middle.
    std::u32string text;
    while (text.size() < 400)
        text += pieces;
    text.resize(400);
    return text;
}

// Chinese and Latin mixed together, long words that must break, kerning pairs such as AV and To,
// and single and double line feeds.
const std::u32string kTrueTypePieces =
    U"你好，世界！Hello world 这是一段很长的测试文字，用来看换行。The quick brown fox jumps "
    U"over the lazy dog, again and again.\n第二段：混合 English 与中文 words 一起 typed "
    U"one character at a time. Supercalifragilisticexpialidocious 长词 AVAV To Ta.\n\n";

// Every unit of the layout font, and '#', which it lacks.
const std::u32string kBitmapPieces =
    U"中文你好世界 abc ab ba ox xo. Wave 一二三四五六七八九十 toolongwordforthisline! "
    U"天地人，字测试 AV a#b\nnext line 中ab文 ";

// One label setup. bitmap picks the kerned bitmap font over the 16 px TrueType one, width and
// height go to setDimensions, and the alignments go to setAlignment.
struct TypingCase
{
    const char* name;
    bool bitmap;
    unsigned int width;
    unsigned int height;
    TextHAlignment hAlignment;
    TextVAlignment vAlignment;
    /** Most steps must take the quick path. */
    bool mostlyAppended;
};

class LabelAppendTest : public e2d_test::LabelFixture
{
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        // If the base fixture failed fatally, stop before looking for fonts. An empty trueTypePath
        // means the font wasn't found, and each test asserts on that.
        if (HasFatalFailure())
            return;
        trueTypePath = e2d_test::testFontPath(e2d_test::TestFont::WenQuanYiMicroHei);
        e2d_test::BMFontDescription font = e2d_test::layoutFont();
        // Kerning pairs are added to the layout font so the bitmap case kerns across appended
        // characters, including one Chinese pair.
        font.kernings = {{U'a', U'b', -2}, {U'o', U'x', -3}, {U'中', U'文', -4}, {U'A', U'V', -5}};
        bitmapPath = writeBMFont(font, "kerned");
    }

    Label* make(const TypingCase& c, const std::string& text)
    {
        // The typed and the fresh label get the same dimensions and alignment after creation, so
        // they differ only in how their text arrived.
        Label* label = c.bitmap ? Label::createWithBMFont(bitmapPath, text)
                                : Label::createWithTTF(text, trueTypePath, 16);
        if (label == nullptr)
            return nullptr;
        label->setDimensions(c.width, c.height);
        label->setAlignment(c.hAlignment, c.vAlignment);
        return label;
    }

    static ::testing::AssertionResult near(float a, float b)
    {
        // Positions and sizes come out of different layout paths, so floats match within 1e-4
        // rather than exactly.
        if (std::fabs(a - b) <= 1e-4f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a << " and " << b << " differ";
    }

    /** Everything a layout leaves: letter records, lines, size, quads in order. */
    ::testing::AssertionResult same(Label* typed, Label* fresh)
    {
        // Goes from coarse to fine and returns at the first difference, so the message names
        // exactly what diverged.
        if (typed->getDescription() != fresh->getDescription())
            return ::testing::AssertionFailure()
                   << "laid-out texts differ:\n" << typed->getDescription() << "\n"
                   << fresh->getDescription();
        if (typed->getStringNumLines() != fresh->getStringNumLines())
            return ::testing::AssertionFailure() << "line counts " << typed->getStringNumLines()
                                                 << " and " << fresh->getStringNumLines();
        if (!near(typed->getContentSize().width, fresh->getContentSize().width)
            || !near(typed->getContentSize().height, fresh->getContentSize().height))
            return ::testing::AssertionFailure()
                   << "content sizes " << typed->getContentSize().width << "x"
                   << typed->getContentSize().height << " and " << fresh->getContentSize().width
                   << "x" << fresh->getContentSize().height;
        if (typed->getShownLetterCount() != fresh->getShownLetterCount())
            return ::testing::AssertionFailure() << "shown letters differ";
        const std::u16string laidOut = e2d_test::laidOutText(typed);
        for (int i = 0; i < typed->getShownLetterCount(); ++i)
        {
            const auto& a = typed->getLettersInfo()[static_cast<size_t>(i)];
            const auto& b = fresh->getLettersInfo()[static_cast<size_t>(i)];
            if (a.def.validDefinition != b.def.validDefinition)
                return ::testing::AssertionFailure() << "letter " << i << " validity";
            // A line feed's record holds only its place.
            if (static_cast<size_t>(i) < laidOut.size() && laidOut[static_cast<size_t>(i)] == u'\n')
                continue;
            if (a.def.letterCharUTF16 != b.def.letterCharUTF16 || a.def.U != b.def.U
                || a.def.V != b.def.V || a.def.width != b.def.width
                || a.def.height != b.def.height || a.def.textureID != b.def.textureID
                || a.def.xAdvance != b.def.xAdvance || !a.contentSize.equals(b.contentSize))
                return ::testing::AssertionFailure() << "letter " << i << " definition";
            if (!near(a.position.x, b.position.x) || !near(a.position.y, b.position.y))
                return ::testing::AssertionFailure()
                       << "letter " << i << " at (" << a.position.x << ", " << a.position.y
                       << ") instead of (" << b.position.x << ", " << b.position.y << ")";
            // Atlas indices are compared only for letters with a valid definition.
            if (a.def.validDefinition && a.atlasIndex != b.atlasIndex)
                return ::testing::AssertionFailure() << "letter " << i << " atlas index "
                                                     << a.atlasIndex << " and " << b.atlasIndex;
        }
        if (typed->getBatchNodes().size() != fresh->getBatchNodes().size())
            return ::testing::AssertionFailure() << "page batches differ";
        for (size_t page = 0; page < typed->getBatchNodes().size(); ++page)
        {
            const auto qa = e2d_test::pageQuads(typed, page);
            const auto qb = e2d_test::pageQuads(fresh, page);
            if (qa.size() != qb.size())
                return ::testing::AssertionFailure() << "page " << page << " holds " << qa.size()
                                                     << " quads instead of " << qb.size();
            for (size_t q = 0; q < qa.size(); ++q)
            {
                // Both quads list their corners in the same order. Texture coordinates and colours
                // must match exactly; vertex positions only need to be near.
                const e2d::V3F_C4B_T2F* ca[] = {&qa[q].bl, &qa[q].br, &qa[q].tl, &qa[q].tr};
                const e2d::V3F_C4B_T2F* cb[] = {&qb[q].bl, &qb[q].br, &qb[q].tl, &qb[q].tr};
                for (int k = 0; k < 4; ++k)
                {
                    if (!near(ca[k]->vertices.x, cb[k]->vertices.x)
                        || !near(ca[k]->vertices.y, cb[k]->vertices.y)
                        || ca[k]->texCoords.u != cb[k]->texCoords.u
                        || ca[k]->texCoords.v != cb[k]->texCoords.v
                        || !(ca[k]->colors == cb[k]->colors))
                        return ::testing::AssertionFailure()
                               << "page " << page << " quad " << q << " corner " << k;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    void typeAndCompare(const TypingCase& c, const std::u32string& text)
    {
        Label* typed = make(c, "");
        ASSERT_NE(typed, nullptr);
        // Retained so that clearing the autorelease pool after each step keeps the typed label
        // while each fresh label goes.
        typed->retain();
        typed->reserveText(text.size());
        for (size_t k = 1; k <= text.size(); ++k)
        {
            // The prefix of k code points in UTF-8, so each step sets the previous text plus one
            // character.
            const std::string prefix = utf8Of(text.substr(0, k));
            const unsigned int before = typed->getAppendLayoutCount();
            typed->setString(prefix);
            // Reading the content size makes the label lay out before the append counter is
            // compared.
            typed->getContentSize();
            const bool wasAppended = typed->getAppendLayoutCount() != before;
            Label* fresh = make(c, prefix);
            ASSERT_NE(fresh, nullptr);
            fresh->getContentSize();
            const auto result = same(typed, fresh);
            if (!result)
            {
                ADD_FAILURE() << result.message() << "\nafter " << k << " characters ("
                              << typed->getAppendLayoutCount() << " appended, this one "
                              << wasAppended << "): " << typed->getDescription();
                // Stops at the first difference, since later steps would start from a label that
                // already differs.
                typed->release();
                return;
            }
            // Clearing the pool each step frees the fresh labels, so hundreds of them don't pile
            // up.
            e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        const unsigned int appended = typed->getAppendLayoutCount();
        // Mostly-appended cases need over three quarters of the steps on the append path, for
        // example over 300 of 400; the others need at least one.
        if (c.mostlyAppended)
            EXPECT_GT(appended, text.size() * 3 / 4)
                << appended << " appended, " << typed->getFullLayoutCount() << " full";
        else
            EXPECT_GT(appended, 0u);
        typed->release();
    }

    std::string trueTypePath;
    std::string bitmapPath;
};

TEST_F(LabelAppendTest, TypingEqualsLayingOutAfresh)
{
    ASSERT_FALSE(trueTypePath.empty()) << "WenQuanYi Micro Hei (fonts-wqy-microhei) is needed";
    // The bitmap and no-width cases only need some append steps, not three quarters.
    const TypingCase cases[] = {
        {"message window", false, 280, 0, TextHAlignment::LEFT, TextVAlignment::TOP, true},
        {"centred", false, 280, 0, TextHAlignment::CENTER, TextVAlignment::TOP, true},
        {"vertically centred box", false, 280, 700, TextHAlignment::RIGHT,
         TextVAlignment::CENTER, true},
        {"bitmap font with kerning pairs", true, 200, 0, TextHAlignment::LEFT,
         TextVAlignment::TOP, false},
        {"no width", false, 0, 0, TextHAlignment::LEFT, TextVAlignment::TOP, false},
    };
    e2d_test::LogLines log;
    for (const TypingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        typeAndCompare(c, mixedText(c.bitmap ? kBitmapPieces : kTrueTypePieces));
    }
}

TEST_F(LabelAppendTest, TypingCharactersTheFontLacksEqualsLayingOutAfresh)
{
    ASSERT_FALSE(trueTypePath.empty());
    // U+0378, U+0379 and U+FFF0 are unassigned: no font has them. They take no room, and a
    // wrapped text drops them (the texts below are wider than the label, so they are wrapped).
    std::vector<std::u32string> texts = {
        U"中文中文中文中文中文中文\n\u0378",
        U"中文中文中文中文中文中文\n\u0378\u0379\n\uFFF0x",
        U"中文中文中文中文中文中文\n\n\u0378",
        U"（中）中文中文中文中文中文\n\n\uFFF0 \u0378",
    };
    const std::u32string alphabet = U"中文字测试（）「」。、 abcAV\n\n\u0378\u0379\uFFF0";
    // A fixed seed makes the 16 random texts the same on every run.
    std::mt19937 random(28061);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(10, 90);
    for (int round = 0; round < 16; ++round)
    {
        std::u32string text;
        // Each random text has 10 to 90 characters drawn from alphabet, which includes the
        // unassigned characters and line feeds.
        for (int n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        texts.push_back(text);
    }
    // At width 120 the Chinese runs wrap, so the characters the font lacks fall into wrapped
    // texts. None of these cases is held to the mostly-appended rule.
    const TypingCase cases[] = {
        {"message window", false, 120, 0, TextHAlignment::LEFT, TextVAlignment::TOP, false},
        {"centred", false, 120, 0, TextHAlignment::CENTER, TextVAlignment::TOP, false},
        {"vertically centred box", false, 120, 700, TextHAlignment::RIGHT,
         TextVAlignment::CENTER, false},
    };
    e2d_test::LogLines log;
    for (const TypingCase& c : cases)
    {
        for (const std::u32string& text : texts)
        {
            SCOPED_TRACE(std::string(c.name) + ": " + utf8Of(text));
            typeAndCompare(c, text);
        }
    }
}

TEST_F(LabelAppendTest, AHeightCutAndOtherChangesTakeTheFullPath)
{
    ASSERT_FALSE(trueTypePath.empty());
    const TypingCase box{"short box", false, 100, 60, TextHAlignment::LEFT, TextVAlignment::TOP,
                         false};
    // The box holds about three lines: once the text passes them, every step is laid out whole,
    // and still equals a fresh label.
    typeAndCompare(box, mixedText(kTrueTypePieces).substr(0, 120));

    Label* label = make(box, "abc");
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    // Extending abc to abcd must not add a full layout.
    const unsigned int full = label->getFullLayoutCount();
    label->setString("abcd");
    label->getContentSize();
    EXPECT_EQ(label->getFullLayoutCount(), full);
    // Changing the dimensions between two strings forces one full layout, even though the new text
    // extends the old.
    label->setDimensions(90, 60);
    label->setString("abcde");
    label->getContentSize();
    EXPECT_EQ(label->getFullLayoutCount(), full + 1) << "a box change";
    // abXde does not begin with abcde, so it is laid out from scratch.
    label->setString("abXde");
    label->getContentSize();
    EXPECT_EQ(label->getFullLayoutCount(), full + 2) << "not an extension";
}

} // namespace
