// Needs a display: these suites run as the one test labelled x11 (scripts/test starts a private
// Xvfb when none is set) and skip when no display can be had.
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/IMEDelegate.h"
#include "director/linux/Launcher.h"
#include "platform/linux/WindowView.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/GLCallRecorder.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"

namespace {

// Channel values in 0..1 for glClearColor; kClearBytes below is the same colour read back as bytes
// (0.2 × 255 = 51, 0.4 × 255 = 102, 0.6 × 255 = 153, 1.0 × 255 = 255).
const GLfloat kClear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
const e2d_test::Rgba kClearBytes = {51, 102, 153, 255};

/** Fills the frame with one colour. */
class Backdrop : public e2d::Node
{
public:
    // Ignores the renderer and transform and clears the whole colour buffer, so any pixel sampled
    // before the frame is presented reads back as kClearBytes.
    void draw(e2d::Renderer*, const e2d::Mat4&, uint32_t) override
    {
        glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

/** Lays the game out as the game does and records the touches that begin. */
class SmokeApplication : public e2d::Application
{
public:
    // Runs at launch: a 60 fps interval and a 320 × 568 design size with the height fixed, so the
    // frame height sets the scale (852 / 568 = 1.5, 426 / 568 = 0.75), then one scene holding the
    // backdrop and a touch listener.
    bool applicationDidFinishLaunching() override
    {
        e2d::Director* director = e2d::Director::getInstance();
        director->setAnimationInterval(1.0 / 60);
        director->setContentScaleFactor(2.0f);
        director->getOpenGLView()->setDesignResolutionSize(320, 568,
                                                           e2d::ResolutionPolicy::FIXED_HEIGHT);
        e2d::Scene* scene = e2d::Scene::create();
        auto* backdrop = new Backdrop();
        backdrop->autorelease();
        scene->addChild(backdrop);
        auto* listener = e2d::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so its later cancellation is delivered to this listener
        // and lands in cancelled.
        listener->onTouchBegan = [this](e2d::Touch* touch, e2d::Event*) {
            began.push_back(touch->getLocation());
            return true;
        };
        listener->onTouchCancelled = [this](e2d::Touch* touch, e2d::Event*) {
            cancelled.push_back(touch->getLocation());
        };
        // Scene-graph priority ties the listener to the backdrop, which covers the whole frame, so
        // a touch anywhere in the window reaches it.
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, backdrop);
        director->runWithScene(scene);
        return true;
    }
    // The second test expects the iconify callbacks to reach these two in this order.
    void applicationDidEnterBackground() override { lifecycle.push_back("background"); }
    void applicationWillEnterForeground() override { lifecycle.push_back("foreground"); }

    // Touch locations in design points with y measured from the bottom, as the tests' worked
    // numbers convert them.
    std::vector<e2d::Vec2> began;
    std::vector<e2d::Vec2> cancelled;
    std::vector<std::string> lifecycle;
};

// Accepts attach and detach and records each insertion as its text, and each backspace as the
// marker "<delete>".
class TextSink : public e2d::IMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t len) override { typed.emplace_back(text, len); }
    void deleteBackward() override { typed.emplace_back("<delete>"); }
    std::vector<std::string> typed;
};

/** Skips the test (with the reason) when no window can be had. */
#define E2D_REQUIRE_DISPLAY() \
    do \
    { \
        const char* display = std::getenv("DISPLAY"); \
        if (!display || !*display) \
            GTEST_SKIP() << "no display (DISPLAY is not set): the window test needs one"; \
        if (!glfwInit()) \
            GTEST_SKIP() << "no display can be opened (" << display << "): the window test needs one"; \
    } while (false)

TEST(X11WindowSmoke, AWindowDrawsThroughTheRealLoopTakesTheMouseAndPurgesOnClose)
{
    E2D_REQUIRE_DISPLAY();

    // A temporary data home and E2D_HEADLESS=0 make the launcher open a real window, with nothing
    // written to the host's own data directory.
    e2d_test::TempDir dataHome;
    e2d_test::ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path());
    e2d_test::ScopedEnv windowed("E2D_HEADLESS", "0");
    SmokeApplication application;

    e2d::Launcher launcher(e2d::LaunchOptions{});
    ASSERT_TRUE(launcher.start());
    ASSERT_FALSE(launcher.isHeadless());
    e2d::WindowView* view = launcher.getWindowView();
    ASSERT_NE(view, nullptr);
    GLFWwindow* window = view->getWindow();
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    // Default launch options give a 480 × 852 window: 852 / 568 = 1.5 pixels a point.
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 852);
    EXPECT_EQ(view->getWidth(), 480);
    EXPECT_EQ(view->getHeight(), 852);
    EXPECT_FLOAT_EQ(view->getContentScaleFactor(), 1.5f);
    e2d::GLView* glView = e2d::Director::getInstance()->getOpenGLView();
    EXPECT_EQ(glView->getFrameSize().width, 480.0f);
    EXPECT_EQ(glView->getDesignResolutionSize().height, 568.0f);

    std::vector<e2d_test::Rgba> beforePresent;
    std::vector<GLenum> errors;
    // Before each present, samples the centre pixel (240, 426 of 480 × 852) and the GL error
    // state, so each presented frame adds one colour and one error entry.
    view->setBeforePresent([&](e2d::WindowView& v) {
        const std::vector<std::uint8_t> p = v.readPixels(240, 426, 1, 1);
        if (p.size() == 4)
            beforePresent.push_back({p[0], p[1], p[2], p[3]});
        errors.push_back(glGetError());
    });
    // Called with the count of frames drawn: a click on frame 1, then a close request on frame 3,
    // which ends run() after exactly three frames.
    launcher.setFrameObserver([&](int frames) {
        errors.push_back(glGetError());
        if (frames == 1)
        {
            // GLFW cannot inject events: the callbacks get what the window system would send.
            e2d::WindowView::cursorPosCallback(window, 120.0, 213.0);
            // Press and release at the same place: one touch begins and ends normally, so began
            // holds one location.
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        }
        if (frames == 3)
            glfwSetWindowShouldClose(window, GLFW_TRUE);
    });

    // Framebuffer 0 names its buffers: the depth discard says GL_DEPTH_EXT, not an attachment.
    e2d_test::GLCallRecorder recorder;
    std::vector<GLenum> discarded;
    // Records every attachment passed to the discard call; the expectation below wants exactly one
    // GL_DEPTH_EXT for each frame sampled before present.
    recorder.calls().DiscardFramebufferEXT.onCall = [&](GLenum, GLsizei n, const GLenum* a) {
        discarded.insert(discarded.end(), a, a + n);
    };

    EXPECT_EQ(launcher.run(), 0);
    EXPECT_EQ(discarded, std::vector<GLenum>(beforePresent.size(), GL_DEPTH_EXT));
    EXPECT_EQ(launcher.getFramesDrawn(), 3);
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr) << "closing the window purges the director";
    ASSERT_FALSE(beforePresent.empty());
    for (const e2d_test::Rgba& colour : beforePresent)
        EXPECT_EQ(colour, kClearBytes) << e2d_test::describe(colour);
    for (GLenum error : errors)
        EXPECT_EQ(error, GLenum(GL_NO_ERROR));
    ASSERT_EQ(application.began.size(), 1u);
    // 120 × 213 window pixels at 1.5 pixels a point: (80, 142) from the top, 426 from the bottom
    // (within the 3D projection's rounding of the eye distance).
    EXPECT_NEAR(application.began[0].x, 80.0f, 0.5f);
    EXPECT_NEAR(application.began[0].y, 426.0f, 0.5f);
}

// A 240 × 426 window (0.75 pixels a point): text input goes through the IME callbacks before the
// loop runs, then touches are cancelled by focus loss and by iconifying during frame 2.
TEST(X11WindowSmoke, KeysTextPasteFocusAndIconifyGoWhereTheyBelong)
{
    E2D_REQUIRE_DISPLAY();
    e2d_test::TempDir dataHome;
    e2d_test::ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path());
    e2d_test::ScopedEnv windowed("E2D_HEADLESS", "0");
    SmokeApplication application;
    e2d::LaunchOptions options;
    options.width = 240;
    options.height = 426;
    e2d::Launcher launcher(options);
    ASSERT_TRUE(launcher.start());
    ASSERT_FALSE(launcher.isHeadless());
    e2d::WindowView* view = launcher.getWindowView();
    GLFWwindow* window = view->getWindow();
    EXPECT_EQ(view->getWidth(), 240);
    EXPECT_FLOAT_EQ(view->getContentScaleFactor(), 0.75f);

    TextSink sink;
    // The sink must be attached and the keyboard state opened before the callbacks below, or
    // nothing reaches typed.
    ASSERT_TRUE(sink.attachWithIME());
    e2d::Director::getInstance()->getOpenGLView()->setIMEKeyboardState(true);
    e2d::WindowView::charCallback(window, 'a');
    // The code point arrives as one character and is recorded as its UTF-8 text.
    e2d::WindowView::charCallback(window, 0x4F53); // 体
    // Press and repeat each delete once; release deletes nothing, giving the two "<delete>"
    // entries expected.
    e2d::WindowView::keyCallback(window, GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
    e2d::WindowView::keyCallback(window, GLFW_KEY_BACKSPACE, 0, GLFW_REPEAT, 0);
    e2d::WindowView::keyCallback(window, GLFW_KEY_BACKSPACE, 0, GLFW_RELEASE, 0);
    // The keypad Enter key types a newline.
    e2d::WindowView::keyCallback(window, GLFW_KEY_KP_ENTER, 0, GLFW_PRESS, 0);
    glfwSetClipboardString(window, "粘贴");
    // Plain V through the key callback types nothing; only Ctrl+V pastes the clipboard, as the one
    // "粘贴" entry shows.
    e2d::WindowView::keyCallback(window, GLFW_KEY_V, 0, GLFW_PRESS, 0);
    e2d::WindowView::keyCallback(window, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_EQ(sink.typed, (std::vector<std::string>{"a", "体", "<delete>", "<delete>", "\n", "粘贴"}));
    sink.detachWithIME();

    launcher.setFrameObserver([&](int frames) {
        if (frames == 2)
        {
            // Focus lost while pressed cancels the finger; its release is then ignored.
            e2d::WindowView::cursorPosCallback(window, 60.0, 100.0);
            // First left press: began[0], then cancelled[0] by the focus loss; the release after
            // it adds nothing.
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            e2d::WindowView::focusCallback(window, GLFW_FALSE);
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
            // Minimised while pressed: cancelled, then the application goes to the background.
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            // Iconifying cancels the second press (cancelled[1]) and sends the application to the
            // background; restoring brings it to the foreground.
            e2d::WindowView::iconifyCallback(window, GLFW_TRUE);
            e2d::WindowView::iconifyCallback(window, GLFW_FALSE);
            // A right press begins no touch, so began stays at two.
            e2d::WindowView::mouseButtonCallback(window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        }
        if (frames == 3)
            glfwSetWindowShouldClose(window, GLFW_TRUE);
    });
    EXPECT_EQ(launcher.run(), 0);

    EXPECT_EQ(application.lifecycle, (std::vector<std::string>{"background", "foreground"}));
    ASSERT_EQ(application.began.size(), 2u) << "the right button is no finger";
    ASSERT_EQ(application.cancelled.size(), 2u);
    // 60 × 100 window pixels at 0.75 pixels a point: (80, 133.3) from the top.
    EXPECT_NEAR(application.cancelled[0].x, 80.0f, 0.5f);
    // 100 / 0.75 = 133.33 points from the top; from the bottom of the 568-point design height that
    // is 434.67. The x is 60 / 0.75 = 80.
    EXPECT_NEAR(application.cancelled[0].y, 568.0f - 133.33f, 0.5f);
}

} // namespace
