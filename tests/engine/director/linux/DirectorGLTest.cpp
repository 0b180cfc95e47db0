/*
 * Runs the director against a real OpenGL ES 2 context on a surfaceless EGL display, rendering
 * into an 8 by 8 texture-backed framebuffer object that the test binds instead of a window. The
 * tests check the GL state the director sets when a view is attached, what a drawn frame leaves in
 * the framebuffer, and how many polls and swaps the recording view sees per frame. The recording
 * view and scene write their calls into the fixture's log, which is compared at teardown.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>


#include <array>

#include "platform/Configuration.h"
#include "engine/director/DirectorFixture.h"
#include "platform/linux/EglContext.h"

using e2d_test::CallLog;
using e2d_test::RecordingScene;
using e2d_test::RecordingView;

namespace {

// Width and height of the framebuffer and of every attached view, in pixels.
constexpr int kSide = 8;

/** The director on a surfaceless ES 2 context, drawing into a small framebuffer object that the
 *  test binds in place of a window. */
class DirectorGLTest : public e2d_test::DirectorFixture
{
protected:
    // The context must exist before any GL call, and the framebuffer must be bound and complete
    // before the director fixture starts, so that the director draws into it.
    void SetUp() override
    {
        ASSERT_TRUE(_context.create());
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        DirectorFixture::SetUp();
    }

    // Reverse order of SetUp: the director is torn down while the context is still current, then
    // any GL error left by the test fails it, then the GL objects and the context go.
    void TearDown() override
    {
        DirectorFixture::TearDown();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
        _context.destroy();
    }

    // setOpenGLView takes its own reference, so the release drops the test's reference. The
    // returned pointer stays valid only while the director keeps the view.
    RecordingView* attachView()
    {
        RecordingView* view = new RecordingView(kSide, kSide, &log, true);
        director->setOpenGLView(view);
        view->release();
        return view;
    }

    // Reads one pixel from the bound framebuffer, with GL's origin at the bottom-left corner.
    static std::array<GLubyte, 4> pixel(int x, int y)
    {
        std::array<GLubyte, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static void paintRed()
    {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    e2d::EglContext _context;
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

using Rgba = std::array<GLubyte, 4>;

TEST_F(DirectorGLTest, SetOpenGLViewSetsTheViewportThroughTheViewAndEnablesTheDispatcher)
{
    // The dispatcher is disabled, and the viewport and depth test are set to other values
    // beforehand, so every check below shows a change made by attaching the view.
    director->getEventDispatcher()->setEnabled(false);
    glViewport(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);

    // The view records each viewport it was asked for; exactly one full-size request is expected.
    RecordingView* view = attachView();

    ASSERT_EQ(view->viewports.size(), 1u);
    EXPECT_TRUE(view->viewports[0].equals(e2d::Rect(0, 0, kSide, kSide)));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSide);
    EXPECT_EQ(viewport[3], kSide);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Filled with -1 so that a clear colour left unread would not match the expected opaque black.
    GLfloat clearColor[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[0], 0.0f);
    EXPECT_EQ(clearColor[1], 0.0f);
    EXPECT_EQ(clearColor[2], 0.0f);
    EXPECT_EQ(clearColor[3], 1.0f);
    // The view made the configuration read this context.
    EXPECT_FALSE(
        e2d::Configuration::getInstance()->getValue("gl.renderer").asString().empty());
}

// The framebuffer is painted red first, so a frame that clears and a frame that draws nothing can
// be told apart.
TEST_F(DirectorGLTest, AFrameClearsARedFramebufferToOpaqueBlack)
{
    paintRed();
    ASSERT_EQ(pixel(0, 0), (Rgba{255, 0, 0, 255}));
    attachView();
    EXPECT_EQ(pixel(0, 0), (Rgba{255, 0, 0, 255})) << "adopting the view draws nothing";

    director->runWithScene(RecordingScene::create("A", &log));
    // The first frame after runWithScene is skipped and leaves the red in place. The second clears
    // every pixel, checked at opposite corners.
    frame();
    EXPECT_EQ(pixel(kSide / 2, kSide / 2), (Rgba{255, 0, 0, 255})) << "a skipped frame clears nothing";

    frame();
    EXPECT_EQ(pixel(0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(kSide - 1, kSide - 1), (Rgba{0, 0, 0, 255}));
}

TEST_F(DirectorGLTest, OnePollAndOneSwapPerDrawnFrame)
{
    RecordingView* view = attachView();
    director->runWithScene(RecordingScene::create("A", &log));
    // The first frame polls and swaps nothing; each of the next three polls once and swaps once.
    frame();
    EXPECT_EQ(view->polls, 0);
    EXPECT_EQ(view->swaps, 0);

    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(view->polls, 3);
    EXPECT_EQ(view->swaps, 3);

    // Paused frames are still presented; stopped passes are not.
    director->pause();
    // The two paused frames raise both counts from 3 to 4, only one more each. After
    // stopAnimation, frames poll and swap nothing, and the view is not ended until purge.
    frame(250000);
    frame(250000);
    EXPECT_EQ(view->polls, 4);
    EXPECT_EQ(view->swaps, 4);
    director->stopAnimation();
    frame();
    frame();
    EXPECT_EQ(view->polls, 4);
    EXPECT_EQ(view->swaps, 4);
    EXPECT_EQ(view->ends, 0);

    log.clear();
    purge();
    // Purge exits and destroys the scene before ending and destroying the view.
    EXPECT_EQ(log, (CallLog{"A.onExit", "A.cleanup", "A.destroyed", "view.end", "view.destroyed"}));
}

} // namespace
