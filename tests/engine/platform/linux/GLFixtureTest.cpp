/*
 * Checks the shared GLFixture that later GL tests build on: frame stepping against its clock,
 * pixel reads and tolerances, touch and keyboard input through the view, recovery after the
 * director is purged, and that TearDown followed by SetUp clears text input state a test leaves on
 * the long-lived view. GLFixtureTest adds listen, which runs an empty scene and records every
 * touch phase as text. TextSink records what reaches an attached IME delegate. Touch positions
 * come out in points, with y counted from the bottom of the canvas.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchAllAtOnce.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/IMEDelegate.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Scene.h"
#include "support/GLFixture.h"

using e2d_test::Rgba;

namespace {

/** The fixture checked against itself: what every later GL test relies on. */
class GLFixtureTest : public e2d_test::GLFixture
{
protected:
    /** Records "<phase> x,y" for every touch the dispatcher delivers to a running scene. */
    void listen()
    {
        e2d::Scene* scene = e2d::Scene::create();
        director()->runWithScene(scene);
        // Steps two frames so the new scene is running before the listener is attached to it.
        stepFrames(2);
        auto* listener = e2d::EventListenerTouchAllAtOnce::create();
        // record(phase) returns a handler bound to that phase, so all four handlers share one
        // format and write into events.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<e2d::Touch*>& touches, e2d::Event*) {
                for (e2d::Touch* touch : touches)
                {
                    const e2d::Vec2 p = touch->getLocation();
                    // Rounded: the 3D projection's eye distance is rounded to a few parts in
                    // ten thousand.
                    events.push_back(std::string(phase) + " " + std::to_string(std::lround(p.x)) +
                                     "," + std::to_string(std::lround(p.y)));
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    // Entries are kept in delivery order, each as the phase followed by rounded x,y.
    std::vector<std::string> events;
};

// Accepts attach and detach and keeps every insertion as a string, with deletes stored as
// "<delete>", so a test can compare the whole sequence.
class TextSink : public e2d::IMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Takes exactly len bytes instead of reading up to a terminating null.
    void insertText(const char* text, std::size_t len) override { inserted.emplace_back(text, len); }
    void deleteBackward() override { inserted.emplace_back("<delete>"); }
    std::vector<std::string> inserted;
};

TEST_F(GLFixtureTest, StepFramesRunsThePumpOneSixtiethOfASecondPerFrame)
{
    director()->runWithScene(e2d::Scene::create());
    const std::int64_t start = clock().microseconds();
    const int presents = view()->getPresentCount();
    stepFrames(60);
    // Sixty frames at 1/60 s each move the clock forward by exactly one second, 1000000
    // microseconds.
    EXPECT_EQ(clock().microseconds() - start, 1000000);
    EXPECT_EQ(view()->getPresentCount() - presents, 59) << "the pass after the start is skipped";
    EXPECT_EQ(director()->getRunningScene() != nullptr, true);
}

TEST_F(GLFixtureTest, PixelsCompareExactlyOrWithinATolerance)
{
    glClearColor(100 / 255.0f, 150 / 255.0f, 200 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A clear to 100/255, 150/255 and 200/255 reads back as exactly 100, 150, 200.
    EXPECT_EQ(pixelAt(3, 4), (Rgba{100, 150, 200, 255}));
    EXPECT_TRUE(pixelIs(3, 4, Rgba{100, 150, 200, 255}));
    // With no tolerance any difference fails. A tolerance lets each channel differ by up to that
    // amount: 102, 149, 198 are off by 2, 1, 2 and pass with 2, while 102 fails with 1.
    EXPECT_FALSE(pixelIs(3, 4, Rgba{102, 150, 200, 255}));
    EXPECT_FALSE(pixelIs(3, 4, Rgba{102, 150, 200, 255}, 1));
    EXPECT_TRUE(pixelIs(3, 4, Rgba{102, 149, 198, 255}, 2));
    // Even the widest tolerance fails at x equal to kWidth.
    EXPECT_FALSE(pixelIs(kWidth, 0, Rgba{100, 150, 200, 255}, 255)) << "outside the view";
}

TEST_F(GLFixtureTest, TouchesGoThroughTheViewAndTeardownCancelsFingersLeftDown)
{
    listen();
    touchDown(7, 10, 20);
    touchMove(7, 30, 40);
    touchDown(8, 100, 200);
    touchUp(8, 110, 210);
    // Finger 8 has been lifted, so only finger 7 is still down.
    EXPECT_EQ(fingersDown().size(), 1u);
    // Finger 7 is cancelled at its last position, 30,40, which becomes 30,528 because 568 - 40 =
    // 528; the touch at 10,20 likewise becomes 10,548.
    cancelFingers();
    EXPECT_TRUE(fingersDown().empty());
    // Scale 1: a pixel is a point; GL counts y from the bottom of the 568-point canvas.
    EXPECT_EQ(events, (std::vector<std::string>{"began 10,548", "moved 30,528", "began 100,368",
                                                "ended 110,358", "cancelled 30,528"}));
}

TEST_F(GLFixtureTest, TypingKeysAndPastingReachTheAttachedDelegate)
{
    TextSink sink;
    // Attached before the keyboard opens, so typed text has a delegate to reach.
    ASSERT_TRUE(sink.attachWithIME());
    glView()->setIMEKeyboardState(true);
    // Typing delivers one insertion per character, including the two multi-byte ones; Backspace
    // becomes deleteBackward, Enter inserts "\n", and a paste arrives as a single insertion.
    type("a体力");
    key(e2d::ViewKey::Backspace);
    key(e2d::ViewKey::Enter);
    paste("xy");
    EXPECT_EQ(sink.inserted,
              (std::vector<std::string>{"a", "体", "力", "<delete>", "\n", "xy"}));
    glView()->setIMEKeyboardState(false);
    sink.detachWithIME();
}

TEST_F(GLFixtureTest, AfterAPurgeTheViewServesAFreshDirector)
{
    e2d::HeadlessView* before = view();
    // end followed by one mainLoop pass purges the director, leaving no instance.
    director()->end();
    director()->mainLoop();
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr);
    // The new director's GLView gets the same HeadlessView back, still at the fixture height.
    attachView();
    ASSERT_NE(glView(), nullptr);
    EXPECT_EQ(glView()->getEAGLView(), before);
    EXPECT_EQ(glView()->getFrameSize().height, float(kHeight));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Filling the far corner shows the framebuffer still has its full size.
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight - 1, Rgba{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

/** A field in the view's slot that counts its resignations. */
class SlotField : public e2d::TextFieldClient
{
public:
    void insertText(const char*, std::size_t) override {}
    void deleteBackward() override {}
    void returnPressed() override {}
    void escapePressed() override {}
    bool hitTest(float, float) const override { return true; }
    void resign() override { ++resigned; }
    int resigned = 0;
};

TEST_F(GLFixtureTest, TheNextTestGetsTheViewWithoutTheTextInputStateOfThisOne)
{
    // The view outlives every test: a keyboard left open or a field left in the slot would
    // change what the next test's typing and touches do.
    SlotField field;
    // Puts the view into every non-default text state: a focused field, marked text, landscape
    // orientation and a keyboard shown with the frame moved.
    view()->setTextField(&field);
    ASSERT_TRUE(view()->textFieldBecomeFirstResponder());
    view()->setMarkedText("ka");
    view()->setOrientation(e2d::E2DEAGLView::kOrientationLandscapeLeft);
    view()->doAnimationWhenKeyboardMoveWithDuration(0.0f, 100.0f);
    ASSERT_TRUE(view()->isKeyboardShown());
    // TearDown followed by SetUp acts as the boundary between two tests on the same view.
    TearDown();
    SetUp();
    // The reset resigns the field exactly once, empties the slot, and restores portrait
    // orientation and the original frame.
    EXPECT_EQ(field.resigned, 1);
    EXPECT_EQ(view()->getTextField(), nullptr);
    EXPECT_FALSE(view()->isTextFieldFirstResponder());
    EXPECT_FALSE(view()->isKeyboardShown());
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(view()->getOrientation(), e2d::E2DEAGLView::kOrientationPortrait);
    EXPECT_TRUE(view()->getFrame().equals(view()->getOriginalRect()));

    // Opening the keyboard makes the view first responder; the next reset must undo that and leave
    // isUseUITextField true.
    glView()->setIMEKeyboardState(true);
    ASSERT_TRUE(view()->isFirstResponder());
    TearDown();
    SetUp();
    EXPECT_FALSE(view()->isFirstResponder());
    EXPECT_TRUE(view()->isUseUITextField());
    EXPECT_FALSE(view()->isKeyboardShown());
    TextSink sink;
    ASSERT_TRUE(sink.attachWithIME());
    // With the keyboard closed by the reset, typed text must not reach an attached delegate.
    type("a");
    EXPECT_TRUE(sink.inserted.empty()) << "typing reached the text dispatcher with no keyboard";
    sink.detachWithIME();
}

TEST_F(GLFixtureTest, EachTestStartsAt320By568)
{
    // An earlier test resized the view, yet each test still starts at kWidth by kHeight.
    EXPECT_EQ(view()->getWidth(), kWidth);
    EXPECT_EQ(view()->getHeight(), kHeight);
    // After a resize to 100 by 50 the last pixel can be read, and a row one pixel wider than the
    // view is refused with an empty result.
    ASSERT_TRUE(resize(100, 50));
    EXPECT_EQ(pixelAt(99, 49).size(), 4u);
    EXPECT_TRUE(readPixels(0, 0, 101, 1).empty());
}

} // namespace
