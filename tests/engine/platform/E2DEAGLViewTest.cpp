/*
 * Tests E2DEAGLView, the view behind GLView, through FakeView and the PlatformFixture's director,
 * glView, view, clock and call log. It covers how a pixel size becomes a content scale and a frame
 * in points, failed and multisampled creation, GLView::create through an installed factory,
 * layout, and who gives the view up on end or destruction. MouseFinger turns mouse presses into a
 * single touch. TextEntryTest routes text, pastes and keys to the IME delegate while the view is
 * first responder, or to the TextFieldClient in the view's slot, and drops invalid UTF-8. Keyboard
 * notices reach every delegate, newest first, after convertKeyboardFrames maps screen frames into
 * design coordinates.
 */
#include "engine/platform/PlatformTestSupport.h"

#include <gmock/gmock.h>

#include <cmath>

#include "platform/IMEDispatcher.h"
#include "platform/MouseFinger.h"

using ::testing::ElementsAre;
using e2d::E2DEAGLView;
using e2d::EventTouch;
using e2d::Rect;
using e2d::ResolutionPolicy;
using e2d::Size;
using e2d::Vec2;
using e2d::ViewKey;
using e2d_test::FakeView;
using e2d_test::PlatformFixture;
using e2d_test::RecordingDelegate;
using e2d_test::TouchRecorder;

namespace {

// Tolerance for rect components, since frames such as 320/3 are not exact in float.
constexpr float kEps = 1e-3f;

::testing::AssertionResult rectNear(const Rect& actual, const Rect& expected)
{
    // Each of the four components, origin then size, must be within kEps. On failure the message
    // prints both rects in full.
    const float a[4] = {actual.origin.x, actual.origin.y, actual.size.width, actual.size.height};
    const float e[4] = {expected.origin.x, expected.origin.y, expected.size.width,
                        expected.size.height};
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a[i] - e[i]) > kEps)
        {
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") != ("
                   << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

/** A field in the view's slot that writes down what reaches it, into a log it may share. */
class RecordingField : public e2d::TextFieldClient
{
public:
    // The field owns no log; it writes into the one it is given, so its lines interleave in order
    // with the game's. hitTest answers from the given area.
    RecordingField(const Rect& area, std::vector<std::string>* log) : _area(area), _log(log) {}

    void insertText(const char* text, std::size_t len) override
    {
        _log->push_back("field.insert:" + std::string(text, len));
    }
    void deleteBackward() override { _log->push_back("field.delete"); }
    void returnPressed() override { _log->push_back("field.return"); }
    void escapePressed() override { _log->push_back("field.escape"); }
    bool hitTest(float x, float y) const override { return _area.containsPoint(Vec2(x, y)); }
    void resign() override { _log->push_back("field.resign"); }

private:
    Rect _area;
    std::vector<std::string>* _log;
};

// Creation, sizes, layout

using E2DEAGLViewTest = PlatformFixture;

TEST_F(E2DEAGLViewTest, PixelSizeGivesTheContentScaleAndTheFrameInPoints)
{
    // The 320 × 568-point screen is fitted whole: by the height, or by the width where the
    // pixels are narrower than its shape.
    struct Row
    {
        int width, height;
        float scale;
        Size points;
    } const rows[] = {
        {480, 852, 1.5f, Size(320, 568)},
        {640, 1136, 2.0f, Size(320, 568)},
        {320, 568, 1.0f, Size(320, 568)},
        {1280, 720, 720.0f / 568, Size(1280 * 568.0f / 720, 568)},
        {360, 800, 1.125f, Size(320, 800 / 1.125f)},
        {300, 900, 0.9375f, Size(320, 960)},
    };
    // The scale is min(width/320, height/568), and the frame is the pixels divided by it. For
    // example, 1280×720 gives min(4, 1.268) = 720/568, so the frame is 568 points high and 1280 ×
    // 568 / 720 ≈ 1009.8 wide.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        FakeView* made = FakeView::create(row.width, row.height);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getWidth(), row.width);
        EXPECT_EQ(made->getHeight(), row.height);
        EXPECT_FLOAT_EQ(made->getContentScaleFactor(), row.scale);
        EXPECT_EQ(made->getFrame().origin, Vec2::ZERO);
        EXPECT_FLOAT_EQ(made->getFrame().size.width, row.points.width);
        EXPECT_FLOAT_EQ(made->getFrame().size.height, row.points.height);

        // The GLView wrapper reports its frame and design size in pixels, not points, with the
        // same content scale.
        e2d::GLView* wrapped = e2d::GLView::createWithEAGLView(made);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_TRUE(wrapped->getFrameSize().equals(Size(row.width, row.height)));
        EXPECT_TRUE(wrapped->getDesignResolutionSize().equals(Size(row.width, row.height)));
        EXPECT_FLOAT_EQ(wrapped->getContentScaleFactor(), row.scale);
        EXPECT_TRUE(wrapped->isOpenGLReady());
    }
}

TEST_F(E2DEAGLViewTest, LandscapeScreensScaleByTheirHeight)
{
    E2DEAGLView::setScreenSizeInPoints(Size(568, 320));
    FakeView* made = FakeView::create(852, 480);
    // The screen size is put back before any assertion, so a failure cannot leave later tests with
    // the landscape screen.
    E2DEAGLView::setScreenSizeInPoints(Size(320, 568));
    ASSERT_NE(made, nullptr);
    // 852×480 against 568×320 gives 1.5 both ways, so the frame is the screen itself.
    EXPECT_FLOAT_EQ(made->getContentScaleFactor(), 1.5f);
    EXPECT_TRUE(made->getFrame().size.equals(Size(568, 320)));
}

TEST_F(E2DEAGLViewTest, ASurfaceThatCannotBeSetUpGivesNullAndALogLine)
{
    ::testing::internal::CaptureStdout();
    // A third argument of true makes setup fail: create returns null and writes the log line
    // checked below.
    FakeView* made = FakeView::create(320, 568, true);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(made, nullptr);
    EXPECT_THAT(output, ::testing::HasSubstr("OpenGL ES 2.O is required."));
    EXPECT_EQ(e2d::GLView::createWithEAGLView(nullptr), nullptr);
}

TEST_F(E2DEAGLViewTest, AMultisamplingRequestIsLoggedAndDropped)
{
    ::testing::internal::CaptureStdout();
    // The fourth argument asks for multisampling. The view is still made, but without
    // multisampling and without an MSAA framebuffer.
    FakeView* made = FakeView::create(320, 568, false, true);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->multiSampling());
    EXPECT_THAT(output, ::testing::HasSubstr("multisampling"));
    EXPECT_EQ(made->getRenderer()->msaaFrameBuffer(), 0u);
}

TEST_F(E2DEAGLViewTest, ColourFormatNamesMapToGLFormats)
{
    EXPECT_EQ(E2DEAGLView::convertPixelFormat(E2DEAGLView::kEAGLColorFormat565),
              unsigned(GL_RGB565));
    EXPECT_EQ(E2DEAGLView::convertPixelFormat(E2DEAGLView::kEAGLColorFormatRGBA8),
              unsigned(GL_RGBA8_OES));
    // Any unknown name gets the RGBA8 format.
    EXPECT_EQ(E2DEAGLView::convertPixelFormat("anything"), unsigned(GL_RGBA8_OES));
}

TEST_F(E2DEAGLViewTest, CreateBuildsTheInstalledBackEndWithDepthAndStencil)
{
    // With no factory installed, create has no back end and gives null.
    EXPECT_EQ(e2d::GLView::create("no back end"), nullptr);

    std::vector<std::string> formats;
    std::vector<unsigned> depths;
    // The factory sees the screen frame in points, the colour format and the depth format. It
    // records the last two and returns a 480×852 view.
    E2DEAGLView::setFactory([&](const Rect& frame, const std::string& format, unsigned depth,
                                bool, bool, unsigned) -> E2DEAGLView* {
        formats.push_back(format);
        depths.push_back(depth);
        EXPECT_TRUE(frame.equals(Rect(0, 0, 320, 568)));
        return FakeView::create(480, 852);
    });
    e2d::GLView* made = e2d::GLView::create("velmor");
    // Removed before any assertion, so a failure leaves no factory behind for later tests.
    E2DEAGLView::setFactory(nullptr);

    ASSERT_NE(made, nullptr);
    EXPECT_THAT(formats, ElementsAre(E2DEAGLView::kEAGLColorFormat565));
    EXPECT_THAT(depths, ElementsAre(0x88F0u));
    // The GLView takes its size and scale from the view the factory made, not from the frame it
    // passed in.
    EXPECT_TRUE(made->getFrameSize().equals(Size(480, 852)));
    EXPECT_FLOAT_EQ(made->getContentScaleFactor(), 1.5f);
    EXPECT_FALSE(E2DEAGLView::hasFactory());
}

TEST_F(E2DEAGLViewTest, LayoutResizesStoresTheSizeAndDrawsAFrame)
{
    director->runWithScene(e2d::Scene::create());
    frame();
    const int presents = view->presents;

    view->setLayerSize(400, 700);
    clock.advance(kFrameMicroseconds);
    view->layout();

    // Layout updates the surface, the renderer's backing and the view's width, and draws one
    // frame.
    EXPECT_TRUE(view->surfaceSize().equals(Size(400, 700)));
    EXPECT_TRUE(view->getRenderer()->backingSize().equals(Size(400, 700)));
    EXPECT_EQ(view->getWidth(), 400);
    EXPECT_EQ(view->presents, presents + 1);
    // The GL view is not told: its frame stays until the launcher says otherwise.
    EXPECT_TRUE(glView->getFrameSize().equals(Size(320, 568)));
}

TEST_F(E2DEAGLViewTest, EndGivesTheViewUpOnceAndClosesIt)
{
    // After the pool is drained, only the GL view and the test hold the view, hence 2.
    drainPool();
    view->retain();
    EXPECT_EQ(view->getReferenceCount(), 2u);

    // The test holds the GL view, so it outlives the purge and can be released by hand.
    glView->retain();
    glView->end();
    glView->end();
    // Ending twice removes and releases the view only once. Afterwards the GL view has no view and
    // no GL.
    EXPECT_EQ(view->removals, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    EXPECT_FALSE(glView->isOpenGLReady());
    EXPECT_EQ(glView->getEAGLView(), nullptr);

    // The purge ends it once more and drops the director's reference: nothing more is given up.
    purge();
    glView->release();
    EXPECT_EQ(view->removals, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    // Only the test's own reference is left, and it is released here.
    view->release();
}

TEST_F(E2DEAGLViewTest, AGLViewNeverEndedGivesItsViewUpWhenDestroyed)
{
    FakeView* other = FakeView::create(320, 568);
    other->retain();
    e2d::GLView* wrapped = e2d::GLView::createWithEAGLView(other);
    wrapped->retain();
    drainPool();
    // After the drain only the test and the wrapper hold the view. Releasing the wrapper drops one
    // reference without removing the view.
    EXPECT_EQ(other->getReferenceCount(), 2u);
    wrapped->release();
    EXPECT_EQ(other->getReferenceCount(), 1u);
    EXPECT_EQ(other->removals, 0);
    other->release();
}

// Mouse as one finger

TEST_F(E2DEAGLViewTest, TheMouseIsOneFinger)
{
    TouchRecorder recorder(runScene());
    e2d::MouseFinger finger(view);
    // Scale 2 doubles every location: a press at (10, 20) is heard at (20, 40).
    finger.setScale(2.0f, 2.0f);

    enum Action
    {
        Press,
        Move,
        Release,
        Cancel
    };
    struct Step
    {
        const char* what;
        Action action;
        double x, y;
        bool heard;
        EventTouch::EventCode code;
        Vec2 location;
    } const steps[] = {
        {"move, not pressed", Move, 1, 1, false, {}, {}},
        {"release, not pressed", Release, 1, 1, false, {}, {}},
        {"press", Press, 10, 20, true, EventTouch::EventCode::BEGAN, Vec2(20, 40)},
        {"press again", Press, 11, 21, false, {}, {}},
        {"move pressed", Move, 15, 25, true, EventTouch::EventCode::MOVED, Vec2(30, 50)},
        {"release", Release, 20, 30, true, EventTouch::EventCode::ENDED, Vec2(40, 60)},
        {"move released", Move, 25, 35, false, {}, {}},
        {"press", Press, 5, 5, true, EventTouch::EventCode::BEGAN, Vec2(10, 10)},
        {"move pressed", Move, 6, 7, true, EventTouch::EventCode::MOVED, Vec2(12, 14)},
        {"focus lost", Cancel, 0, 0, true, EventTouch::EventCode::CANCELLED, Vec2(12, 14)},
        {"release after cancel", Release, 8, 8, false, {}, {}},
        {"focus lost again", Cancel, 0, 0, false, {}, {}},
        {"press after cancel", Press, 1, 1, true, EventTouch::EventCode::BEGAN, Vec2(2, 2)},
        {"release", Release, 1, 1, true, EventTouch::EventCode::ENDED, Vec2(2, 2)},
    };
    // Several steps are silent: a move or release with no press, a second press, and a release or
    // second cancel after a cancel. A cancel reports the last location the finger reached, (12,
    // 14).
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const size_t before = recorder.events.size();
        switch (step.action)
        {
        case Press:
            finger.press(step.x, step.y);
            break;
        case Move:
            finger.move(step.x, step.y);
            break;
        case Release:
            finger.release(step.x, step.y);
            break;
        case Cancel:
            finger.cancel();
            break;
        }
        if (!step.heard)
        {
            EXPECT_EQ(recorder.events.size(), before);
            continue;
        }
        ASSERT_EQ(recorder.events.size(), before + 1);
        EXPECT_EQ(recorder.events.back().code, step.code);
        ASSERT_EQ(recorder.events.back().touches.size(), 1u);
        EXPECT_TRUE(recorder.events.back().touches[0].location.equals(step.location));
    }
    // The sequence ends on a release, so the finger is up.
    EXPECT_FALSE(finger.isDown());
}

// Text entry

class TextEntryTest : public PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        // Attaching here puts the delegate in the IME's list before any test body runs.
        ASSERT_TRUE(delegate.attachWithIME());
    }
    void TearDown() override
    {
        // The field goes with the fixture: it leaves the slot first.
        if (view != nullptr && e2d::Director::peekInstance() != nullptr)
            view->setTextField(nullptr);
        PlatformFixture::TearDown();
    }

    RecordingDelegate delegate;
    // Writes into the fixture's call log.
    RecordingField field{Rect(0, 0, 100, 50), &log};
};

TEST_F(TextEntryTest, TypedTextReachesTheAttachedDelegateWhileTheViewIsFirstResponder)
{
    EXPECT_TRUE(view->isUseUITextField());
    // Requesting the keyboard makes the view first responder and takes input away from the field
    // slot.
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(view->isUseUITextField());
    delegate.log.clear();

    view->onCharacter('A');
    view->onCharacter(0x4F53); // 体
    view->onCharacter(0x529B); // 力
    // 0x1F600 arrives as one insert of a four-byte UTF-8 sequence.
    view->onCharacter(0x1F600);
    view->onPaste("体力");
    // Backspace is heard as delete and Enter as an inserted newline; Escape reaches the delegate
    // as nothing.
    view->onKey(ViewKey::Backspace);
    view->onKey(ViewKey::Enter);
    view->onKey(ViewKey::Escape);

    EXPECT_THAT(delegate.log,
                ElementsAre("insert:A", "insert:体", "insert:力", "insert:\xF0\x9F\x98\x80",
                            "insert:体力", "delete", "insert:\n"));
}

TEST_F(TextEntryTest, NothingIsTypedWhileTheViewIsNotFirstResponder)
{
    view->onCharacter('A');
    view->onKey(ViewKey::Backspace);
    view->onKey(ViewKey::Enter);
    view->onPaste("x");

    // Showing and then hiding the keyboard gives input back to the slot, so typing still reaches
    // nobody.
    glView->setIMEKeyboardState(true);
    glView->setIMEKeyboardState(false);
    EXPECT_TRUE(view->isUseUITextField());
    delegate.log.clear();
    view->onCharacter('A');
    view->onKey(ViewKey::Backspace);
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(TextEntryTest, SurrogatesAndOutOfRangeCodepointsAreIgnored)
{
    glView->setIMEKeyboardState(true);
    delegate.log.clear();
    // Surrogate halves and anything above U+10FFFF are dropped without an insert.
    for (std::uint32_t codepoint : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu})
        view->onCharacter(codepoint);
    EXPECT_TRUE(delegate.log.empty());

    // The largest code point and the largest two-byte one still encode, to four and two bytes.
    view->onCharacter(0x10FFFF);
    view->onCharacter(0x7FF);
    EXPECT_THAT(delegate.log, ElementsAre("insert:\xF4\x8F\xBF\xBF", "insert:\xDF\xBF"));
}

TEST_F(TextEntryTest, InvalidUTF8InAPasteIsDropped)
{
    glView->setIMEKeyboardState(true);
    struct Row
    {
        const char* pasted;
        const char* kept;
    } const rows[] = {
        {"a\xFF" "b", "ab"},
        {"\xC3", nullptr},                    // cut off
        {"x\xC3", "x"},                       // cut off at the end
        {"\xED\xA0\x80y", "y"},               // an encoded surrogate
        {"\xC0\xAFz", "z"},                   // overlong
        {"\xF4\x90\x80\x80w", "w"},           // past U+10FFFF
        {"\x80\xBF\xE4\xBD\x93", "\xE4\xBD\x93"}, // stray continuation bytes, then 体
        {"", nullptr},
    };
    // A null kept means no insert call at all, not an empty one. Bad bytes are skipped, and the
    // rest arrives as a single insert.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pasted);
        delegate.log.clear();
        view->onPaste(row.pasted);
        if (row.kept == nullptr)
            EXPECT_TRUE(delegate.log.empty());
        else
            EXPECT_THAT(delegate.log, ElementsAre(std::string("insert:") + row.kept));
    }
}

TEST_F(TextEntryTest, TheFieldInTheSlotTakesTheKeyboardWhileFirstResponder)
{
    // With an empty slot the field cannot take the keyboard.
    EXPECT_FALSE(view->textFieldBecomeFirstResponder());
    view->setTextField(&field);
    ASSERT_TRUE(view->textFieldBecomeFirstResponder());
    EXPECT_TRUE(view->isTextFieldFirstResponder());
    delegate.log.clear();

    view->onCharacter('q');
    view->onKey(ViewKey::Backspace);
    view->onKey(ViewKey::Enter);
    view->onKey(ViewKey::Escape);
    view->onPaste("h\xFFi");

    // The field hears Enter and Escape as their own calls, and the paste reaches it filtered to
    // "hi". The delegate hears nothing.
    EXPECT_THAT(log, ElementsAre("field.insert:q", "field.delete", "field.return",
                                 "field.escape", "field.insert:hi"));
    EXPECT_TRUE(delegate.log.empty());

    // The view taking the keyboard makes the field resign; typing then goes to the dispatcher.
    log.clear();
    glView->setIMEKeyboardState(true);
    view->onCharacter('v');
    // The resign comes when the view takes the keyboard, before the typed 'v'.
    EXPECT_THAT(log, ElementsAre("field.resign"));
    EXPECT_THAT(delegate.log, ElementsAre("insert:v"));

    // And the field taking it back makes the view resign.
    ASSERT_TRUE(view->textFieldBecomeFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(view->isUseUITextField());
}

TEST_F(TextEntryTest, ATouchDownOutsideTheFieldResignsItBeforeTheGameHearsIt)
{
    view->setTextField(&field);
    ASSERT_TRUE(view->textFieldBecomeFirstResponder());
    ASSERT_TRUE(view->isKeyboardShown());

    e2d::Scene* scene = runScene();
    auto listener = e2d::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<e2d::Touch*>&, e2d::Event*) {
        log.push_back("game.began");
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);

    // A touch at (10, 10) falls inside the field's 100×50 area, so the field does not resign.
    down(1, 10, 10);
    up(1, 10, 10);
    EXPECT_THAT(log, ElementsAre("game.began"));
    EXPECT_TRUE(view->isTextFieldFirstResponder());

    log.clear();
    down(2, 200, 300);
    up(2, 200, 300);
    // Outside the field, the resign is logged before the game's touch-began, and the keyboard goes
    // down.
    EXPECT_THAT(log, ElementsAre("field.resign", "game.began"));
    EXPECT_FALSE(view->isTextFieldFirstResponder());
    EXPECT_FALSE(view->isKeyboardShown());

    // With the keyboard down nothing resigns.
    log.clear();
    down(3, 200, 300);
    EXPECT_THAT(log, ElementsAre("game.began"));
    // Removed so the listener, which captures this, stays on the dispatcher no longer than the
    // test.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(TextEntryTest, TakingTheFieldOutOfTheSlotResignsIt)
{
    view->setTextField(&field);
    ASSERT_TRUE(view->textFieldBecomeFirstResponder());
    // Emptying the slot makes the field resign and hides the keyboard. The typed 'x' then reaches
    // no one, so the log keeps its one line.
    view->setTextField(nullptr);
    EXPECT_THAT(log, ElementsAre("field.resign"));
    EXPECT_FALSE(view->isKeyboardShown());
    view->onCharacter('x');
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TextEntryTest, MarkedTextIsCommittedOnceOrDroppedByTyping)
{
    glView->setIMEKeyboardState(true);
    delegate.log.clear();

    // Unmarking with nothing marked sends nothing.
    view->unmarkText();
    EXPECT_TRUE(delegate.log.empty());

    // Setting the same marked text twice and unmarking twice commits "ka" only once.
    view->setMarkedText("ka");
    view->setMarkedText("ka");
    EXPECT_TRUE(view->hasMarkedText());
    view->unmarkText();
    view->unmarkText();
    EXPECT_THAT(delegate.log, ElementsAre("insert:ka"));

    delegate.log.clear();
    view->setMarkedText("ki");
    // Typing while text is marked drops the marked "ki" and inserts only the typed character. A
    // backspace drops "ku" and is sent as a delete.
    view->onCharacter('y');
    view->unmarkText();
    view->setMarkedText("ku");
    view->onKey(ViewKey::Backspace);
    view->unmarkText();
    EXPECT_THAT(delegate.log, ElementsAre("insert:y", "delete"));
    EXPECT_FALSE(view->hasText());
}

// Keyboard notices

TEST_F(TextEntryTest, KeyboardNoticesReachEveryDelegateNewestFirst)
{
    // second never calls attachWithIME, yet it still hears every notice below.
    RecordingDelegate second;
    delegate.log.clear();

    glView->setIMEKeyboardState(true);
    EXPECT_THAT(second.log, ElementsAre("willShow", "didShow"));
    EXPECT_THAT(delegate.log, ElementsAre("willShow", "didShow"));
    EXPECT_TRUE(view->isKeyboardShown());
    // A keyboard of no height at the bottom edge, at once.
    ASSERT_EQ(second.notices.size(), 2u);
    // With no real keyboard, the end frame is (0, 0, 320, 0) and the duration is 0.
    EXPECT_TRUE(rectNear(second.notices[1].end, Rect(0, 0, 320, 0)));
    EXPECT_FLOAT_EQ(second.notices[1].duration, 0.0f);
    // The caret sits one small system font above the keyboard.
    EXPECT_TRUE(rectNear(view->caretRectForPosition(), Rect(0, 568 - 12, 320, 0)));

    // The responder changing hands keeps the keyboard up.
    view->setTextField(&field);
    view->textFieldBecomeFirstResponder();
    // Handing the responder to the field posts nothing new: second still has two entries.
    EXPECT_EQ(second.log.size(), 2u);

    // Resigning the field with nothing else taking over hides the keyboard and clears the caret
    // rect.
    view->textFieldResignFirstResponder();
    EXPECT_THAT(second.log, ElementsAre("willShow", "didShow", "willHide", "didHide"));
    EXPECT_THAT(delegate.log, ElementsAre("willShow", "didShow", "willHide", "didHide"));
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_TRUE(view->caretRectForPosition().equals(Rect::ZERO));
}

TEST_F(TextEntryTest, KeyboardNoticesGoToDelegatesInRegistrationOrderReversed)
{
    std::vector<std::string> order;
    // Overrides only keyboardWillShow and writes its name into a shared vector, so the order of
    // the two calls can be read.
    struct Named : RecordingDelegate
    {
        Named(const char* name, std::vector<std::string>* order) : name(name), order(order) {}
        void keyboardWillShow(e2d::IMEKeyboardNotificationInfo&) override
        {
            order->push_back(name);
        }
        const char* name;
        std::vector<std::string>* order;
    };
    Named older("older", &order);
    Named newer("newer", &order);
    view->becomeFirstResponder();
    // older was made first, so newer hears first.
    EXPECT_THAT(order, ElementsAre("newer", "older"));
}

TEST_F(TextEntryTest, AnotherEditClickedPostsTheStoredWillShowAgain)
{
    // Without a stored show notice, nothing is posted.
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(delegate.log.empty());
    EXPECT_EQ(view->keyboardShowNotification(), nullptr);

    // Becoming first responder stores the show notice, which is then posted again as willShow
    // alone.
    view->becomeFirstResponder();
    ASSERT_NE(view->keyboardShowNotification(), nullptr);
    delegate.log.clear();
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_THAT(delegate.log, ElementsAre("willShow"));

    // Clearing the stored notice stops the repost, so the log keeps one line.
    view->setKeyboardShowNotification(nullptr);
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(delegate.log.size(), 1u);
}

// Input frames in screen points with the orientation, the view's content scale, the GL view's
// scales and viewport y, then the expected design frames and view size.
struct ConversionRow
{
    const char* what;
    int orientation;
    Rect begin, end;
    float contentScale, scaleX, scaleY, viewportY;
    Rect expectedBegin, expectedEnd;
    Size expectedViewSize;
};

// Portrait flips y by y' = 568 − y − h, so the end (0, 352, 320, 216) becomes (0, 0, 320, 216).
// Rows expect doubling only at content scale 2, then division by the GL view's scale: 3 and 3 give
// a third, 1 and 2 a half. Viewport y −88 at scale 2 adds 44 to the height and lowers y by 44.
// Landscape swaps the axes, and left also flips: 320 − 100 − 162 = 58, halved to 29. Upside down
// passes through unchanged.
const ConversionRow kConversionRows[] = {
    {"portrait, 2x", E2DEAGLView::kOrientationPortrait, Rect(0, 568, 320, 216),
     Rect(0, 352, 320, 216), 2, 2, 2, 0, Rect(0, -216, 320, 216), Rect(0, 0, 320, 216),
     Size(320, 568)},
    {"no border, viewport y -88", E2DEAGLView::kOrientationPortrait, Rect(0, 568, 320, 216),
     Rect(0, 352, 320, 216), 2, 2, 2, -88, Rect(0, -260, 320, 260), Rect(0, 0, 320, 260),
     Size(320, 568)},
    {"content scale 3 stays in points", E2DEAGLView::kOrientationPortrait,
     Rect(0, 568, 320, 216), Rect(0, 352, 320, 216), 3, 3, 3, 0,
     Rect(0, -72, 106.6667f, 72), Rect(0, 0, 106.6667f, 72), Size(320, 568)},
    {"upside down", E2DEAGLView::kOrientationPortraitUpsideDown, Rect(10, 0, 300, 216),
     Rect(10, 0, 300, 216), 1, 1, 1, 0, Rect(10, 0, 300, 216), Rect(10, 0, 300, 216),
     Size(320, 568)},
    {"landscape right", E2DEAGLView::kOrientationLandscapeRight, Rect(100, 0, 162, 568),
     Rect(100, 0, 162, 568), 2, 2, 2, 0, Rect(0, 100, 568, 162), Rect(0, 100, 568, 162),
     Size(568, 320)},
    {"landscape left", E2DEAGLView::kOrientationLandscapeLeft, Rect(100, 0, 162, 568),
     Rect(100, 0, 162, 568), 1, 2, 2, 0, Rect(0, 29, 284, 81), Rect(0, 29, 284, 81),
     Size(568, 320)},
};

TEST(KeyboardConversionTest, FramesBecomeDesignCoordinates)
{
    for (const ConversionRow& row : kConversionRows)
    {
        SCOPED_TRACE(row.what);
        E2DEAGLView::KeyboardNotification notification;
        notification.begin = row.begin;
        notification.end = row.end;
        Rect begin, end;
        Size viewSize;
        // The view size is the screen in points, swapped for landscape.
        E2DEAGLView::convertKeyboardFrames(notification, row.orientation, Size(320, 568),
                                           row.contentScale, row.scaleX, row.scaleY,
                                           row.viewportY, &begin, &end, &viewSize);
        EXPECT_TRUE(rectNear(begin, row.expectedBegin));
        EXPECT_TRUE(rectNear(end, row.expectedEnd));
        EXPECT_TRUE(viewSize.equals(row.expectedViewSize));
    }
}

TEST_F(TextEntryTest, APostedNoticeIsConvertedWithTheGLViewsScales)
{
    // A 640×1136 view at fixed height 568 gives content scale 2 and GL view scale 2, the same as
    // the first conversion row.
    replaceView(640, 1136);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::FIXED_HEIGHT);
    delegate.log.clear();
    delegate.notices.clear();

    E2DEAGLView::KeyboardNotification notification;
    notification.name = E2DEAGLView::KeyboardNotice::DidShow;
    notification.begin = Rect(0, 568, 320, 216);
    notification.end = Rect(0, 352, 320, 216);
    notification.duration = 0.25;
    view->onUIKeyboardNotification(notification);

    ASSERT_EQ(delegate.notices.size(), 1u);
    EXPECT_TRUE(rectNear(delegate.notices[0].end, Rect(0, 0, 320, 216)));
    EXPECT_FLOAT_EQ(delegate.notices[0].duration, 0.25f);
    EXPECT_TRUE(view->isKeyboardShown());
    // The caret sits 12 points above the converted keyboard top: 568 − 216 − 12.
    EXPECT_TRUE(rectNear(view->caretRectForPosition(), Rect(0, 568 - 216 - 12, 320, 0)));

    notification.name = E2DEAGLView::KeyboardNotice::DidHide;
    // A hide notice clears the shown state and the caret.
    view->onUIKeyboardNotification(notification);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_TRUE(view->caretRectForPosition().equals(Rect::ZERO));
}

TEST_F(E2DEAGLViewTest, AKeyboardMoveRecordsTheFrameOnly)
{
    struct Row
    {
        int width, height;
        float distance;
        float expectedY;
    } const rows[] = {
        {320, 568, 100, -100},
        {640, 1136, 100, -100}, // GL view scale 2, halved for the 2x screen
        {480, 852, 100, -150},  // GL view scale 1.5, not halved
        {320, 568, -40, 0},
        {320, 568, 0, 0},
    };
    // The frame moves up by the distance times the GL view's scale, halved when the content scale
    // is 2: 100 × 1.5 = 150 at 480×852. A negative or zero distance leaves the origin at 0, and
    // the size and the original rect stay the same.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.height);
        replaceView(row.width, row.height);
        glView->setDesignResolutionSize(320, 568, ResolutionPolicy::FIXED_HEIGHT);
        view->doAnimationWhenKeyboardMoveWithDuration(0.25f, row.distance);
        EXPECT_FLOAT_EQ(view->getFrame().origin.y, row.expectedY);
        EXPECT_TRUE(view->getFrame().size.equals(Size(320, 568)));
        EXPECT_TRUE(view->getOriginalRect().equals(Rect(0, 0, 320, 568)));
    }
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 50);
    // A move followed by a zero move returns the frame to the original rect.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 0);
    EXPECT_TRUE(view->getFrame().equals(view->getOriginalRect()));
}

} // namespace
