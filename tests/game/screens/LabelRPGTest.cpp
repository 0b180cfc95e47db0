// The typing label: one UTF-8 character a tick, finished one tick after the last, a cut tail
// never passed, pause and resume, restarts, other label kinds and missing fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/time/Scheduler.h"
#include "story/LabelRPG.h"
#include "support/BMFontWriter.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;

// Tests LabelRPG's typing, where setStringWithRunText reveals text one UTF-8 character per timer
// tick and reports finished one tick after the whole text is shown. The run index is a byte count
// into the text, and the shown string is always the text up to that index. The timer is the one
// scheduled under kTimerKey for the label, and timerRunning checks it on the scheduler. Tests
// cover pause and resume, restarting, finishRunText, the forced alignment, a bitmap font that
// ignores typing, and font files that give null.
class LabelRPGTest : public StoryScreenFixture
{
protected:
    // Asks for centre and bottom alignment, which the label replaces with left and top; returns
    // null if the font cannot be loaded.
    LabelRPG* makeLabel(const std::string& text = "")
    {
        LabelRPG* label = LabelRPG::createWithTTF(text, ConversationLayer::kFontFile, 16.0f,
                                                  e2d::Size(200.0f, 0.0f),
                                                  e2d::TextHAlignment::CENTER,
                                                  e2d::TextVAlignment::BOTTOM);
        EXPECT_NE(label, nullptr);
        if (label)
            scene->addChild(label);
        return label;
    }

    bool timerRunning(LabelRPG* label) const
    {
        return director()->getScheduler()->isScheduled(LabelRPG::kTimerKey, label);
    }
};

/** (run index, finished) after a tick. */
using TypeState = std::pair<int, bool>;

struct TypingCase
{
    const char* name;
    std::string text;
    // The expected run index and finished flag after each tick.
    std::vector<TypeState> ticks;
};

TEST_F(LabelRPGTest, EachTickShowsOneCharacterAndTheEndComesOneTickLater)
{
    // The index moves by whole characters in bytes. "a中b文" goes 1, 4, 5, 8, then finishes at 8,
    // since each Chinese character takes three bytes. A four-byte sequence goes straight to 4. A
    // cut tail of two bytes is reached as one step, 2 to 4, never past the text's size. Empty text
    // finishes on the first tick.
    const std::vector<TypingCase> cases = {
        {"ascii", "abc", {{1, false}, {2, false}, {3, false}, {3, true}}},
        {"mixed", "a中b文", {{1, false}, {4, false}, {5, false}, {8, false}, {8, true}}},
        {"four-byte", "\xF0\x9F\x98\x80x", {{4, false}, {5, false}, {5, true}}},
        {"cut tail", "ab\xE4\xB8", {{1, false}, {2, false}, {4, false}, {4, true}}},
        {"lone lead byte", "\xF0", {{1, false}, {1, true}}},
        {"empty", "", {{0, true}}},
    };
    for (const TypingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LabelRPG* label = makeLabel();
        ASSERT_NE(label, nullptr);
        // An interval below a frame: every frame after the timer's first is one tick.
        label->setStringWithRunText(c.text, 0.001f);
        EXPECT_FALSE(label->isFinished());
        EXPECT_EQ(label->getString(), "") << "nothing is shown before the first tick";
        step(); // the timer's first frame only starts its clock

        std::vector<TypeState> seen;
        for (size_t i = 0; i < c.ticks.size(); ++i)
        {
            step();
            seen.emplace_back(label->getRunIndex(), label->isFinished());
            EXPECT_LE(label->getRunIndex(), static_cast<int>(c.text.size()));
            EXPECT_EQ(label->getString(), c.text.substr(0, label->getRunIndex()));
        }
        EXPECT_EQ(seen, c.ticks);
        // After the end, the timer is gone and more frames leave the index at the text's size.
        EXPECT_FALSE(timerRunning(label)) << "the end tick stops the timer";
        step(3);
        EXPECT_EQ(label->getRunIndex(), static_cast<int>(c.text.size()));
        label->removeFromParent();
    }
}

TEST_F(LabelRPGTest, PauseHoldsThePrefixAndResumeGoesOnFromIt)
{
    LabelRPG* label = makeLabel();
    // Each of these characters takes three bytes, with a 0.1 second interval.
    label->setStringWithRunText("一二三四五六七八九十", 0.1f);
    stepSeconds(0.35f);
    const std::string held = label->getString();
    ASSERT_FALSE(held.empty());
    ASSERT_FALSE(label->isFinished());

    label->pause();
    stepSeconds(2.0f);
    EXPECT_EQ(label->getString(), held);

    label->resume();
    const int frames = stepUntil([&] { return label->getString() != held; });
    EXPECT_GE(frames, 1);
    // Resuming continues the interrupted interval, so the next character comes within 7 frames
    // instead of after a full new interval.
    EXPECT_LE(frames, 7) << "the rest of the interval, not a new wait";
    EXPECT_EQ(label->getRunIndex(), static_cast<int>(held.size()) + 3)
        << "one more character, not a jump";
}

TEST_F(LabelRPGTest, ASecondStartRestartsUnderTheOneTimer)
{
    LabelRPG* label = makeLabel();
    label->setStringWithRunText("abcdef", 0.1f);
    stepSeconds(0.25f);
    ASSERT_GT(label->getRunIndex(), 0);

    label->setStringWithRunText("xyz", 0.1f);
    // A new start resets the index to 0 and keeps a single timer.
    EXPECT_EQ(label->getRunIndex(), 0);
    EXPECT_TRUE(timerRunning(label));
    stepSeconds(0.18f);
    // After 0.18 seconds at one character per 0.1 seconds only "x" shows; two timers would have
    // typed more.
    EXPECT_EQ(label->getString(), "x") << "one timer types: one character an interval";
    // Shows the whole text at once and stops the timer, so later frames change nothing.
    label->finishRunText();
    EXPECT_EQ(label->getString(), "xyz");
    EXPECT_FALSE(timerRunning(label));
    step(12);
    EXPECT_EQ(label->getString(), "xyz");
}

TEST_F(LabelRPGTest, FinishingAnIdleLabelChangesNothing)
{
    // A label made with text is finished from the start.
    LabelRPG* label = makeLabel("before");
    ASSERT_TRUE(label->isFinished());
    label->finishRunText();
    EXPECT_EQ(label->getString(), "before");
    EXPECT_TRUE(label->isFinished());
    EXPECT_FALSE(timerRunning(label));
}

TEST_F(LabelRPGTest, TheLabelIsAlwaysLeftAndTopAligned)
{
    LabelRPG* label = makeLabel();
    EXPECT_EQ(label->getHorizontalAlignment(), e2d::TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), e2d::TextVAlignment::TOP);
    // The requested width of 200 is kept.
    EXPECT_EQ(label->getDimensions().width, 200.0f);
    EXPECT_EQ(label->getLabelType(), e2d::Label::LabelType::TTF);
}

TEST_F(LabelRPGTest, ABitmapFontLabelIgnoresTyping)
{
    BMFontDescription font;
    font.pages = {"typing_page.png"};
    font.glyphs = {{'a', 0, 0, 8, 8, 0, 0, 8}};
    pack.writeFile("typing.fnt", writeTextFnt(font));
    pack.writePicture("typing_page.png", {"typing_page.png", 64, 64, e2d::Color4B::WHITE});
    // Switches the label to a bitmap font whose only glyph is 'a'.
    LabelRPG* label = makeLabel("a");
    ASSERT_TRUE(label->setBMFontFilePath("typing.fnt"));
    ASSERT_EQ(label->getLabelType(), e2d::Label::LabelType::BMFONT);

    // Under a bitmap font typing does nothing: the string stays "a", the index stays 0, and no
    // timer is scheduled.
    label->setStringWithRunText("aaa", 0.001f);
    EXPECT_TRUE(label->isFinished());
    EXPECT_FALSE(timerRunning(label));
    step(5);
    EXPECT_EQ(label->getString(), "a");
    EXPECT_EQ(label->getRunIndex(), 0);
}

TEST_F(LabelRPGTest, AMissingOrUnusableFontGivesNull)
{
    EXPECT_EQ(LabelRPG::createWithTTF("x", "no_such_font.ttf", 16.0f, e2d::Size::ZERO,
                                      e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP),
              nullptr);
    // A file in the fonts folder whose bytes are not a font gives null, like a missing file.
    pack.writeFile("fonts/broken.ttf", "this is not a font");
    EXPECT_EQ(LabelRPG::createWithTTF("x", "broken.ttf", 16.0f, e2d::Size::ZERO,
                                      e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP),
              nullptr);
}

} // namespace
