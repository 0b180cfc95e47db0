/*
 * Tests the edit box on a headless desktop view. Most tests build a box with makeBox, then drive
 * it with simulated clicks, typing, pastes and keys. They check the text, the events written into
 * the shared log, or pixels read back after a frame. Three recorders write into that one vector: a
 * box delegate, a keyboard IME delegate and a script engine, so the log shows how box, keyboard
 * and script events interleave. Tests clear the log after their setup clicks, so only the steps
 * under test are compared. The last group draws frames and measures ink inside rectangles of
 * design points.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/ScriptEngineManager.h"
#include "ui/controls/DesktopTextField.h"
#include "ui/controls/DesktopTextFieldOwner.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/EditBoxImplDesktop.h"
#include "ui/controls/Scale9Sprite.h"
#include "platform/IMEDispatcher.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "text/Label.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::Control;
using e2d::extension::DesktopTextField;
using e2d::extension::EditBox;
using e2d::extension::EditBoxDelegate;
using e2d::extension::EditBoxImplDesktop;
using e2d::extension::Scale9Sprite;
using e2d_test::Rgba;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Log = std::vector<std::string>;

/** Writes what an edit box tells it into a log, as "<name>.<event>". */
class BoxListener : public EditBoxDelegate
{
public:
    // Keeps a raw pointer to the log, so the log must outlive the listener, as the fixture's
    // member log does for its own listener.
    BoxListener(std::string name, Log* log) : _name(std::move(name)), _log(log) {}

    void editBoxEditingDidBegin(EditBox*) override { record("began"); }
    void editBoxEditingDidEnd(EditBox*) override { record("ended"); }
    // The whole current text follows a space, so each entry shows the text at that moment, such as
    // "box.changed 郁田".
    void editBoxTextChanged(EditBox*, const std::string& text) override
    {
        record("changed " + text);
    }
    // The return entry is logged before onReturn runs, so anything the hook causes appears after
    // it in the log.
    void editBoxReturn(EditBox* box) override
    {
        record("return");
        if (onReturn)
            onReturn(box);
    }

    // Optional hook for tests that act on Return; while it is empty, only the log entry is made.
    std::function<void(EditBox*)> onReturn;

private:
    // Prefixing the listener's name lets two boxes share one log and still be told apart, as
    // "box." and "other." in the exit test.
    void record(const std::string& what) { _log->push_back(_name + "." + what); }

    std::string _name;
    Log* _log;
};

/** Writes the keyboard's notices into a log. */
class KeyboardListener : public IMEDelegate
{
public:
    explicit KeyboardListener(Log* log) : _log(log) {}
    // Each notice appends a fixed word; the notification info is ignored.
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { _log->push_back("will-show"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { _log->push_back("did-show"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { _log->push_back("will-hide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { _log->push_back("did-hide"); }

private:
    Log* _log;
};

/** A script engine that keeps the edit-box events it is sent. */
class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    explicit RecordingScriptEngine(Log* log) : _log(log) {}
    void removeScriptObjectByObject(Ref*) override {}
    // Only edit-box events are logged, as "script <handler> <event name>"; other events pass
    // unlogged, and 0 is returned in every case.
    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == kEditBoxEvent)
        {
            // The static_cast relies on kEditBoxEvent events carrying EditBoxScriptData.
            const auto* data = static_cast<EditBoxScriptData*>(event->data);
            _log->push_back("script " + std::to_string(data->handler) + " " + data->eventName);
        }
        return 0;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }

private:
    Log* _log;
};

// The box: 135 × 25 points, its lower-left corner at (90, 270).
constexpr float kBoxX = 90;
constexpr float kBoxY = 270;
constexpr float kBoxWidth = 135;
constexpr float kBoxHeight = 25;

// Adds to the scene fixture a white 30 × 30 texture for box frames, one shared log, and a default
// listener named "box" that writes into it.
class EditBoxTest : public e2d_test::ExtensionFixture
{
protected:
    void SetUp() override
    {
        ExtensionFixture::SetUp();
        // Returns early when the base setup failed fatally, so no texture is made without a
        // running scene.
        if (HasFatalFailure())
            return;
        white = rawTexture("edit-white", 30, 30);
    }

    void TearDown() override
    {
        // Removes any engine a test installed before the base tear-down, so a recording engine
        // cannot reach later tests.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ExtensionFixture::TearDown();
    }

    /** A box as the name entry makes them: white frame, black 16-point text, the placeholder
     *  "最多3字", in the scene with its lower-left corner at (x, y). */
    EditBox* makeBox(BoxListener* listener, float x = kBoxX, float y = kBoxY)
    {
        // Each box gets a fresh frame sprite, because create resizes the sprite it is given to the
        // box's size.
        EditBox* box = EditBox::create(Size(kBoxWidth, kBoxHeight), frame());
        // The zero anchor makes (x, y) the lower-left corner, which clickBox's default point and
        // the pixel rectangles rely on.
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(Vec2(x, y));
        box->setFont("", 16);
        box->setFontColor(Color3B::BLACK);
        box->setPlaceHolder("最多3字");
        box->setReturnType(EditBox::KeyboardReturnType::DONE);
        // The delegate is not owned; the script test passes null here.
        box->setDelegate(listener);
        scene->addChild(box);
        return box;
    }

    Scale9Sprite* frame()
    {
        // The whole 30 × 30 texture becomes one sprite frame.
        return Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(white, Rect(0, 0, 30, 30)));
    }

    /** A click on the box at (x, y) of the window. */
    void clickBox(float x = kBoxX + 60, float y = kBoxY + 12) { tap(x, y); }

    static DesktopTextField* fieldOf(EditBox* box)
    {
        // The static_cast assumes the box's implementation is EditBoxImplDesktop.
        auto* impl = static_cast<EditBoxImplDesktop*>(box->getEditBoxImpl());
        return impl->getTextFieldOwner()->getTextField();
    }
    static EditBoxImplDesktop* implOf(EditBox* box)
    {
        return static_cast<EditBoxImplDesktop*>(box->getEditBoxImpl());
    }

    /** The darkest channel value in a rectangle of design points, and how many pixels are
     *  darker than `inkBelow` (the frame is white). */
    struct Ink
    {
        int darkest = 255;
        int pixels = 0;
    };
    // Rows are requested from kHeight - y1, which flips the scene's bottom-up y. Each pixel is
    // four bytes; only the lowest of R, G and B counts, and alpha is ignored. A pixel (180, 180,
    // 180) counts as ink under the default 230 and lowers darkest only to 180.
    Ink inkIn(int x0, int y0, int x1, int y1, int inkBelow = 230) const
    {
        Ink ink;
        const std::vector<std::uint8_t> rows =
            readPixels(x0, kHeight - y1, x1 - x0, y1 - y0);
        // The i + 3 bound keeps all four bytes of the last pixel inside the buffer.
        for (std::size_t i = 0; i + 3 < rows.size(); i += 4)
        {
            const int value = std::min({rows[i], rows[i + 1], rows[i + 2]});
            ink.darkest = std::min(ink.darkest, value);
            if (value < inkBelow)
                ++ink.pixels;
        }
        return ink;
    }

    // Made in SetUp; each frame() call cuts a sprite frame from it.
    Texture2D* white = nullptr;
    Log log;
    // Declared after log, so the pointer it keeps refers to a log that is already constructed.
    BoxListener listener{"box", &log};
};

TEST_F(EditBoxTest, CreateGivesTheNormalBackgroundAndOnlyTheOnesGiven)
{
    Scale9Sprite* normal = frame();
    // Given only a normal sprite, the box uses it for all three states and resizes it to the box's
    // size.
    EditBox* plain = EditBox::create(Size(kBoxWidth, kBoxHeight), normal);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBackgroundSpriteForState(Control::State::NORMAL), normal);
    EXPECT_EQ(plain->getBackgroundSpriteForState(Control::State::HIGH_LIGHTED), normal);
    EXPECT_EQ(plain->getBackgroundSpriteForState(Control::State::DISABLED), normal);
    EXPECT_TRUE(plain->getContentSize().equals(Size(kBoxWidth, kBoxHeight)));
    EXPECT_TRUE(normal->getContentSize().equals(Size(kBoxWidth, kBoxHeight)));
    EXPECT_FALSE(plain->getZoomOnTouchDown());
    EXPECT_EQ(plain->getMaxLength(), 0);
    EXPECT_EQ(plain->getEditBoxImpl()->getMaxLength(), -1); // no limit until one is set
    EXPECT_STREQ(plain->getText(), "");

    Scale9Sprite* pressed = frame();
    Scale9Sprite* disabled = frame();
    EditBox* full = EditBox::create(Size(kBoxWidth, kBoxHeight), frame(), pressed, disabled);
    EXPECT_EQ(full->getBackgroundSpriteForState(Control::State::HIGH_LIGHTED), pressed);
    EXPECT_EQ(full->getBackgroundSpriteForState(Control::State::DISABLED), disabled);
    EXPECT_TRUE(pressed->getContentSize().equals(Size(kBoxWidth, kBoxHeight)));

    // Collects log lines from here on, so the count below covers only the failed create.
    e2d_test::LogLines lines;
    // A null normal sprite yields a null box and exactly one log line.
    EXPECT_EQ(EditBox::create(Size(kBoxWidth, kBoxHeight), nullptr), nullptr);
    EXPECT_EQ(lines.lines().size(), 1u);
}

TEST_F(EditBoxTest, TypedChineseChangesTheTextOnceACharacterAndBackspaceTakesOneBack)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    log.clear();
    // One change event per typed character, each carrying the text so far.
    type("郁田");
    EXPECT_THAT(log, ElementsAre("box.changed 郁", "box.changed 郁田"));
    log.clear();
    key(ViewKey::Backspace);
    EXPECT_THAT(log, ElementsAre("box.changed 郁"));
    EXPECT_STREQ(box->getText(), "郁");
    // This backspace empties the box; the log is cleared after it, so only the third backspace is
    // checked.
    key(ViewKey::Backspace);
    log.clear();
    key(ViewKey::Backspace); // nothing left: nothing changes
    EXPECT_THAT(log, IsEmpty());
    EXPECT_STREQ(box->getText(), "");
}

TEST_F(EditBoxTest, TheLimitCountsCharactersAndRefusesWhatWouldPassIt)
{
    EditBox* box = makeBox(&listener);
    box->setMaxLength(3);
    clickBox();
    // Three characters fill the limit of 3 exactly.
    type("郁田奈");
    EXPECT_STREQ(box->getText(), "郁田奈");
    log.clear();
    // At the limit, both the typed letter and the paste are refused, so neither adds a change
    // entry.
    type("a");
    paste("奈奈");
    EXPECT_THAT(log, IsEmpty());
    key(ViewKey::Backspace);
    paste("奈奈"); // one too many: refused whole
    EXPECT_STREQ(box->getText(), "郁田");
    // One character fits: 2 + 1 = 3.
    paste("奈");
    EXPECT_STREQ(box->getText(), "郁田奈");
}

TEST_F(EditBoxTest, LimitsOfZeroAndBelow)
{
    EditBox* box = makeBox(&listener);
    // A limit of 0 refuses every insertion.
    box->setMaxLength(0);
    clickBox();
    type("a");
    EXPECT_STREQ(box->getText(), "");
    // A negative limit removes the bound, so all 300 bytes are accepted.
    box->setMaxLength(-1);
    paste(std::string(300, 'x'));
    EXPECT_EQ(std::strlen(box->getText()), 300u);
}

TEST_F(EditBoxTest, TheLengthRuleTakesTheSelectionOff)
{
    using e2d::extension::fitsLengthLimit;
    struct Case
    {
        std::size_t current, selected, inserted;
        int limit;
        bool fits;
    };
    // Each case checks current − selected + inserted against the limit. Worked cases: 9 − 2 + 4 =
    // 11 > 10 is refused, 9 − 2 + 3 = 10 fits, and 10 + 1 = 11 is refused. A limit of 0 refuses
    // one character but accepts an empty insertion, and −1 accepts 509.
    const Case cases[] = {
        {9, 2, 4, 10, false}, {9, 2, 3, 10, true}, {9, 0, 1, 10, true}, {10, 0, 1, 10, false},
        {0, 0, 1, 0, false},  {0, 0, 0, 0, true},  {500, 0, 9, -1, true}, {1, 3, 1, 1, true},
    };
    // The failure message prints the sum being checked, so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(fitsLengthLimit(c.current, c.selected, c.inserted, c.limit), c.fits)
            << c.current << " - " << c.selected << " + " << c.inserted << " <= " << c.limit;
}

// Lengths count characters, not UTF-16 units: an emoji is one, as a Chinese character is.
TEST_F(EditBoxTest, ACharacterOutsideTheBasicPlaneCountsOnce)
{
    EditBox* box = makeBox(&listener);
    box->setMaxLength(2);
    clickBox();
    // Each emoji is four UTF-8 bytes, yet each counts as one character, so two fill the limit of 2
    // and the letter is refused.
    type("😀😀");
    EXPECT_STREQ(box->getText(), "😀😀");
    type("a");
    EXPECT_STREQ(box->getText(), "😀😀");
    key(ViewKey::Backspace); // the whole emoji goes, not one of its bytes
    EXPECT_STREQ(box->getText(), "😀");
}

// One line only: control characters typed or pasted never reach the text.
TEST_F(EditBoxTest, ControlCharactersAreDroppedFromTypingAndPaste)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    // Tab and newline are dropped from the paste and both characters are kept.
    paste("奈\t奈\n");
    EXPECT_STREQ(box->getText(), "奈奈");
    log.clear();
    type("\t");
    // A paste made only of control bytes leaves the text unchanged, so no change event is logged.
    paste("\x7F\xC2\x85\x1B");
    EXPECT_THAT(log, IsEmpty());
    paste("a\xC2\xA0"); // U+00A0 is printable
    EXPECT_STREQ(box->getText(), "奈奈a\xC2\xA0");
}

TEST_F(EditBoxTest, TheObjectReplacementCharacterIsNeverPartOfTheText)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    // The literal is split so that "b" is not read as one more hex digit of the preceding escape.
    paste("a\xEF\xBF\xBC" "b\xEF\xBF\xBC");
    EXPECT_STREQ(box->getText(), "ab");
}

// Invalid UTF-8 set by the program loses its bad sequences, with one log line that never
// holds the text itself.
TEST_F(EditBoxTest, SetTextDropsInvalidSequencesAndNoLogLineHoldsTheText)
{
    EditBox* box = makeBox(&listener);
    e2d_test::LogLines lines;
    // The literal is split so that "c" is not swallowed by the hex escape. Bytes forming no valid
    // UTF-8 sequence are removed, leaving the six letters, and exactly one line is logged.
    box->setText("se\xFF" "cret\xE9");
    EXPECT_STREQ(box->getText(), "secret");
    EXPECT_EQ(lines.lines().size(), 1u);
    // Null text and a null placeholder are ignored; the text stays as it was.
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    EXPECT_STREQ(box->getText(), "secret");
    clickBox();
    type("word");
    paste("\xFF");
    key(ViewKey::Enter);
    // Every line logged during the test, including those from typing, the bad paste and Enter,
    // must not contain the text.
    for (const std::string& line : lines.lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(EditBoxTest, AClickTypingAndEnterComeInThePlatformsOrder)
{
    // Only constructing the listener is enough here: its show and hide notices appear in the log
    // below.
    KeyboardListener keyboard(&log);
    EditBox* box = makeBox(&listener);
    EXPECT_FALSE(box->getEditBoxImpl()->isEditing());
    clickBox();
    EXPECT_TRUE(box->getEditBoxImpl()->isEditing());
    EXPECT_TRUE(view()->isTextFieldFirstResponder());
    type("ab");
    key(ViewKey::Enter);
    // "began" precedes the keyboard's show notices. On Enter, the box's "ended" and "return" come
    // before the hide notices.
    EXPECT_THAT(log, ElementsAre("box.began", "will-show", "did-show", "box.changed a",
                                 "box.changed ab", "box.ended", "box.return", "will-hide",
                                 "did-hide"));
    EXPECT_FALSE(box->getEditBoxImpl()->isEditing());
    // After editing, the view's text-field slot is empty, the field is hidden, and the inactive
    // label shows the text.
    EXPECT_EQ(view()->getTextField(), nullptr);
    EXPECT_FALSE(fieldOf(box)->isVisible());
    EXPECT_TRUE(implOf(box)->getTextLabel()->isVisible());
    EXPECT_EQ(implOf(box)->getTextLabel()->getString(), "ab");
}

TEST_F(EditBoxTest, EveryWayOutEndsWithEndedThenReturn)
{
    // A touch recorder behind the boxes (z −1) logs what the game layer receives.
    auto* back = e2d_test::TouchRecorder::create("game", &log);
    back->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    back->setTouchEnabled(true);
    scene->addChild(back, -1);
    EditBox* box = makeBox(&listener);
    BoxListener otherListener("other", &log);
    // The second box sits 100 points lower, so a click at kBoxY − 88 lands 12 points up inside it.
    EditBox* other = makeBox(&otherListener, kBoxX, kBoxY - 100);

    struct Way
    {
        const char* name;
        std::function<void()> leave;
        std::vector<std::string> expected;
    };
    // Each way ends the first box's editing, and its list fixes the order of the events that
    // follow.
    const std::vector<Way> ways = {
        {"escape", [&] { key(ViewKey::Escape); }, {"box.ended", "box.return"}},
        // The field ends before the game hears of the click.
        {"a click elsewhere", [&] { tap(20, 20); },
         {"box.ended", "box.return", "game.began", "game.ended"}},
        {"another box opened", [&] { other->getEditBoxImpl()->openKeyboard(); },
         {"other.began", "box.ended", "box.return"}},
        {"a click on another box", [&] { clickBox(kBoxX + 60, kBoxY - 88); },
         {"box.ended", "box.return", "other.began"}},
        {"leaving the scene", [&] { box->onExit(); box->onEnter(); },
         {"box.ended", "box.return"}},
    };
    for (const Way& way : ways)
    {
        // Every round reopens the first box.
        clickBox();
        ASSERT_TRUE(box->getEditBoxImpl()->isEditing()) << way.name;
        log.clear();
        way.leave();
        EXPECT_EQ(log, way.expected) << way.name;
        EXPECT_FALSE(box->getEditBoxImpl()->isEditing()) << way.name;
        // Closes the second box so the next round starts with only the first box editing.
        other->getEditBoxImpl()->closeKeyboard();
    }
}

TEST_F(EditBoxTest, ClickingTheBoxBeingEditedChangesNothing)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    type("a");
    log.clear();
    // A second click on the box being edited logs nothing and keeps editing, so typing continues
    // to "ab".
    clickBox();
    EXPECT_THAT(log, IsEmpty());
    EXPECT_TRUE(box->getEditBoxImpl()->isEditing());
    type("b");
    EXPECT_STREQ(box->getText(), "ab");
}

TEST_F(EditBoxTest, TheSameTextTwiceLeavesTheFieldAloneButRefreshesTheLabels)
{
    EditBox* box = makeBox(&listener);
    DesktopTextField* field = fieldOf(box);
    box->setText("郁田");
    // The revision is recorded to show that setting the same text again does not touch the field.
    const unsigned revision = field->getTextRevision();
    // Makes the label stale by hand, to prove the repeated call still rewrites it.
    implOf(box)->getTextLabel()->setString("stale");
    box->setText("郁田");
    EXPECT_EQ(field->getTextRevision(), revision);
    EXPECT_EQ(implOf(box)->getTextLabel()->getString(), "郁田");
    EXPECT_TRUE(implOf(box)->getTextLabel()->isVisible());
    EXPECT_FALSE(implOf(box)->getPlaceholderLabel()->isVisible());
    // Empty text hides the text label and shows the placeholder label instead.
    box->setText("");
    EXPECT_FALSE(implOf(box)->getTextLabel()->isVisible());
    EXPECT_TRUE(implOf(box)->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, ATextSetOnReturnIsTheOneShown)
{
    listener.onReturn = [](EditBox* box) {
        // Keeps the first three characters, as the name entry does.
        const std::string text = box->getText();
        std::size_t end = 0;
        // Per kept character, end steps past one lead byte and then past any continuation bytes,
        // whose top two bits are 10. For six 3-byte characters, end stops at 9, keeping three.
        for (int kept = 0; kept < 3 && end < text.size(); ++kept)
            for (++end; end < text.size() && (text[end] & 0xC0) == 0x80; ++end)
            {
            }
        box->setText(text.substr(0, end).c_str());
    };
    EditBox* box = makeBox(&listener);
    // The limit of 10 lets all six characters in before the return hook trims them.
    box->setMaxLength(10);
    clickBox();
    type("郁田奈奈子子");
    key(ViewKey::Enter);
    // The text set inside the return callback wins over the typed text, both in getText and in the
    // label.
    EXPECT_STREQ(box->getText(), "郁田奈");
    EXPECT_EQ(implOf(box)->getTextLabel()->getString(), "郁田奈");
}

TEST_F(EditBoxTest, AKeyboardOverTheBoxMovesTheViewUpAndBack)
{
    // The box's bottom edge is at 100, below the 216-point keyboard used below.
    EditBox* box = makeBox(&listener, kBoxX, 100); // world bottom at 100
    const Rect original = view()->getFrame();
    clickBox(kBoxX + 60, 112);
    ASSERT_TRUE(box->getEditBoxImpl()->isEditing());
    EXPECT_TRUE(view()->getFrame().equals(original)); // the desktop keyboard has no height

    IMEKeyboardNotificationInfo keyboard;
    // A 216-point keyboard rising from below the screen to its bottom edge.
    keyboard.begin = Rect(0, -216, 320, 216);
    keyboard.end = Rect(0, 0, 320, 216);
    keyboard.duration = 0.25f;
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(keyboard);
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 120); // 216 - (100 - 4)
    // The view's frame moves down by exactly the adjust height.
    EXPECT_FLOAT_EQ(view()->getFrame().origin.y, original.origin.y - 120);
    // Will-hide puts the frame back where it was.
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(keyboard);
    EXPECT_TRUE(view()->getFrame().equals(original));
    // Ends this edit before the next box is clicked.
    key(ViewKey::Enter);

    // A box above the keyboard leaves the view where it is.
    EditBox* high = makeBox(&listener, kBoxX, 300);
    // This box's bottom is at 300, above the keyboard's top at 216, so nothing moves and the
    // adjust height stays 0.
    clickBox(kBoxX + 60, 312);
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(keyboard);
    EXPECT_TRUE(view()->getFrame().equals(original));
    EXPECT_EQ(high->getAdjustHeight(), 0);
    key(ViewKey::Enter);
}

TEST_F(EditBoxTest, TheFieldGoesWhereThePlatformsWouldOnATwiceScreen)
{
    // A box whose world top-left corner is at (20, 300), scales 2, a 1136-pixel view.
    const AffineTransform toWorld = AffineTransformMake(1, 0, 0, 1, 20, 300 - kBoxHeight);
    // With the flag true, the expected origin is in points: x stays 20, and y = 1136 / 2 − 300 =
    // 268 measures the box's top down from the view's top.
    const Vec2 origin = e2d::extension::placeTextField(toWorld, Size(kBoxWidth, kBoxHeight), 2,
                                                       2, Vec2::ZERO, 1136, true);
    EXPECT_EQ(origin, Vec2(20, 268));
    // With the flag false, the result is in pixels, with the offset added after scaling by 2: x =
    // 20 × 2 + 10 = 50 and y = 1136 − (300 × 2 − 88) = 624.
    const Vec2 offset = e2d::extension::placeTextField(toWorld, Size(kBoxWidth, kBoxHeight), 2,
                                                       2, Vec2(10, -88), 1136, false);
    EXPECT_EQ(offset, Vec2(50, 1136 - (600 - 88)));
}

TEST_F(EditBoxTest, TheFieldsFrameFollowsTheBoxAndTakesTheTouchesOnIt)
{
    EditBox* box = makeBox(&listener);
    // The frame's y counts down from the window's top, so kHeight − kBoxY − kBoxHeight is the
    // box's top edge.
    const Rect frame = implOf(box)->textFieldFrameInPixels();
    EXPECT_TRUE(frame.equals(Rect(kBoxX, kHeight - kBoxY - kBoxHeight, kBoxWidth, kBoxHeight)));
    auto* owner = implOf(box)->getTextFieldOwner();
    // A point one unit inside the top-left corner hits; one unit to its left misses.
    EXPECT_TRUE(owner->hitTest(kBoxX + 1, kHeight - kBoxY - 1));
    EXPECT_FALSE(owner->hitTest(kBoxX - 1, kHeight - kBoxY - 1));

    box->setPosition(Vec2(10, 10));
    step(7); // re-placed every 0.1 s
    // After the box moves to (10, 10), the field's frame follows it.
    EXPECT_TRUE(owner->getFrame().origin.equals(Vec2(10, kHeight - 10 - kBoxHeight)));
    EXPECT_TRUE(owner->hitTest(11, kHeight - 11));
}

// The inactive label masks per byte, as the platform's label does; the field per character.
TEST_F(EditBoxTest, PasswordEntryCanBeSwitchedOnAndMasksTheText)
{
    EditBox* box = makeBox(&listener);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_EQ(box->getInputFlag(), EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(fieldOf(box)->isSecureTextEntry());
    box->setText("abc");
    // "abc" gives three marks; "郁田" is six UTF-8 bytes and gives six marks.
    EXPECT_EQ(implOf(box)->getTextLabel()->getString(), "●●●");
    box->setText("郁田");
    EXPECT_EQ(implOf(box)->getTextLabel()->getString(), "●●●●●●");
    clickBox();
    // Once editing, the field shows one mark per character, two here, while getText still returns
    // the real text.
    EXPECT_EQ(fieldOf(box)->getTextLabel()->getString(), "●●");
    EXPECT_STREQ(box->getText(), "郁田");

    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    // Changing the input mode afterwards updates the field's keyboard type, and the return type
    // set in makeBox stays.
    EXPECT_EQ(fieldOf(box)->getKeyboardType(), 7);
    EXPECT_EQ(fieldOf(box)->getReturnKeyType(), 9); // done
}

// A box destroyed while it is in the view's slot leaves it silently: its listener may be gone.
TEST_F(EditBoxTest, ABoxDestroyedWhileEditingLeavesTheSlotSilently)
{
    // Not added to the scene, so after retain its only other reference comes from the autorelease
    // pool.
    EditBox* box = EditBox::create(Size(kBoxWidth, kBoxHeight), frame());
    box->retain();
    box->setDelegate(&listener);
    box->getEditBoxImpl()->openKeyboard();
    ASSERT_EQ(view()->getTextField(), implOf(box)->getTextFieldOwner());
    log.clear();
    // Draining the pool leaves only the retain, a count of 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(box->getReferenceCount(), 1u);
    // This release destroys the box. The slot empties and no "ended" or "return" reaches the
    // listener.
    box->release();
    EXPECT_EQ(view()->getTextField(), nullptr);
    EXPECT_THAT(log, IsEmpty());
    // Keys are sent after the slot is empty; the test requires only that they complete.
    type("a");
    key(ViewKey::Enter);
}

TEST_F(EditBoxTest, AnInstalledScriptEngineHearsTheBoxsEvents)
{
    // The installed engine is removed again in TearDown.
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&log));
    // A null delegate, so only the script entries reach the log.
    EditBox* box = makeBox(nullptr);
    box->registerScriptEditBoxHandler(7);
    clickBox();
    type("a");
    key(ViewKey::Enter);
    // The script entry for a change carries only the event name, without the text.
    EXPECT_THAT(log, ElementsAre("script 7 began", "script 7 changed", "script 7 ended",
                                 "script 7 return"));
    log.clear();
    // After unregistering, opening and closing the keyboard sends the engine nothing.
    box->unregisterScriptEditBoxHandler();
    clickBox();
    key(ViewKey::Enter);
    EXPECT_THAT(log, IsEmpty());
}

// Pixels.

TEST_F(EditBoxTest, ThePlaceholderIsGreyAndTypedTextBlack)
{
    EditBox* box = makeBox(&listener);
    // Draws one frame, so the readback sees the box.
    step();
    // The rectangle starts 5 points into the box and stays 2 points off its top and bottom, away
    // from the frame's edges.
    const int x0 = kBoxX + 5, y0 = kBoxY + 2, x1 = kBoxX + 60, y1 = kBoxY + kBoxHeight - 2;
    Ink placeholder = inkIn(x0, y0, x1, y1);
    EXPECT_GT(placeholder.pixels, 20);
    EXPECT_GE(placeholder.darkest, 150); // grey ink, not black

    clickBox();
    step();
    Ink field = inkIn(x0 + 2, y0, x1, y1); // past the caret
    EXPECT_GT(field.pixels, 20);
    EXPECT_GE(field.darkest, 150); // the field shows the placeholder in grey too

    type("A");
    step();
    Ink typed = inkIn(x0, y0, x1, y1);
    EXPECT_GT(typed.pixels, 10);
    // Typed text is black: the darkest channel is 60 or lower.
    EXPECT_LE(typed.darkest, 60);
    EXPECT_TRUE(box->getEditBoxImpl()->isEditing());
}

TEST_F(EditBoxTest, TwoChineseCharactersInkTwoCells)
{
    makeBox(&listener);
    clickBox();
    type("郁田");
    step();
    const int left = kBoxX + 5, y0 = kBoxY + 2, y1 = kBoxY + kBoxHeight - 2;
    // Each 16-point character inks its own 16-point-wide cell, starting 5 points in from the left.
    EXPECT_GT(inkIn(left, y0, left + 16, y1).pixels, 15);
    EXPECT_GT(inkIn(left + 16, y0, left + 32, y1).pixels, 15);
    // Nothing is drawn past 40 points, so only two cells hold ink.
    EXPECT_EQ(inkIn(left + 40, y0, kBoxX + kBoxWidth - 5, y1).pixels, 0);
}

TEST_F(EditBoxTest, APasswordFieldLooksLikeALabelOfMarks)
{
    EditBox* box = makeBox(&listener);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    clickBox();
    type("abc");
    // The same marks in a label of the same font, size and colour, 100 points lower.
    Label* marks = Label::createWithSystemFont("●●●", "", 16);
    marks->setAnchorPoint(Vec2(0.0f, 0.5f));
    marks->setColor(Color3B::BLACK);
    marks->setPosition(Vec2(kBoxX + 5, kBoxY - 100 + kBoxHeight / 2));
    scene->addChild(block(e2d_test::kWhite, kBoxX, kBoxY - 100, kBoxWidth, kBoxHeight));
    scene->addChild(marks);
    step();
    // The reference label's width sets how many columns are compared.
    const int width = static_cast<int>(marks->getContentSize().width);
    ASSERT_GT(width, 10);
    // Reads same-size strips from the field and from the reference label 100 points lower; equal
    // bytes mean the marks are drawn identically.
    const std::vector<std::uint8_t> field =
        readPixels(kBoxX + 5, kHeight - (kBoxY + kBoxHeight), width - 1, kBoxHeight);
    const std::vector<std::uint8_t> label =
        readPixels(kBoxX + 5, kHeight - (kBoxY - 100 + kBoxHeight), width - 1, kBoxHeight);
    EXPECT_EQ(field, label);
    // The field's strip also holds black ink, so the comparison is not between two blank areas.
    EXPECT_LT(inkIn(kBoxX + 5, kBoxY, kBoxX + 5 + width, kBoxY + kBoxHeight).darkest, 60);
}

TEST_F(EditBoxTest, TheCaretBlinksAndShowsAgainAtAKey)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    // A space moves the caret forward while adding no ink, so the probed column shows only the
    // caret.
    type(" ");
    Sprite* caret = fieldOf(box)->getCaret();
    const Vec2 at = caret->convertToWorldSpace(Vec2::ZERO);
    // Rounds the caret's x to the nearest pixel column.
    const int x = static_cast<int>(std::ceil(at.x - 0.5f));
    const int y = kBoxY + kBoxHeight / 2;
    auto caretShows = [&] { return pixel(x, static_cast<int>(y))[0] < 60; };

    step();
    EXPECT_TRUE(caretShows());
    // With the first step, 27 frames make 0.45 s, so each step is 1/60 s. The caret turns off
    // between 27 and 33 frames.
    step(26); // 0.45 s
    EXPECT_TRUE(caretShows());
    step(6); // 0.55 s
    EXPECT_FALSE(caretShows());
    // A key moves the caret right and shows it at once, even during the hidden phase.
    type(" ");
    const Vec2 moved = caret->convertToWorldSpace(Vec2::ZERO);
    step();
    EXPECT_GT(moved.x, at.x);
    EXPECT_TRUE(pixel(static_cast<int>(std::ceil(moved.x - 0.5f)), y)[0] < 60);
}

TEST_F(EditBoxTest, LongTextMovesLeftToKeepTheCaretInsideTheField)
{
    EditBox* box = makeBox(&listener);
    clickBox();
    // Forty W characters are wider than the box, so the text has to scroll.
    type(std::string(40, 'W'));
    step();
    Sprite* caret = fieldOf(box)->getCaret();
    const float caretX = caret->convertToWorldSpace(Vec2::ZERO).x;
    // The caret ends at most 5 points inside the right edge, within a 1e-3 tolerance, and within
    // its last 10 points.
    EXPECT_LE(caretX + 1, kBoxX + kBoxWidth - 5 + 1e-3);
    EXPECT_GT(caretX, kBoxX + kBoxWidth - 10);
    // Nothing is drawn outside the field's inner area: the frame stays white there.
    EXPECT_EQ(inkIn(kBoxX + 1, kBoxY + 2, kBoxX + 4, kBoxY + kBoxHeight - 2).pixels, 0);
    EXPECT_GT(inkIn(kBoxX + 5, kBoxY + 2, kBoxX + 40, kBoxY + kBoxHeight - 2).pixels, 20);
}

} // namespace
