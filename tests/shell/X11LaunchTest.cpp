// Needs a display: runs as the test labelled x11 and skips when no display can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/AppController.h"
#include "app/ShellNotifications.h"
#include "audio/NotificationCenter.h"
#include "director/Director.h"
#include "platform/linux/WindowView.h"
#include "support/TempDir.h"
#include "support/shell/LaunchFixture.h"

namespace {

using namespace e2d_test;

using X11LaunchTest = LaunchFixture;

/** Asks the window system; without a window manager nothing comes, and then the callback the
 *  launcher installed on the window gets what the window system would have sent. */
void iconify(GLFWwindow* window, bool iconified, int waitedFrames)
{
    // With no frames waited, this only asks GLFW to iconify or restore, and the controller learns
    // of it when the window system answers through the installed callback.
    if (waitedFrames == 0)
    {
        if (iconified)
            glfwIconifyWindow(window);
        else
            glfwRestoreWindow(window);
        return;
    }
    // GLFW's setter returns the previous callback, so setting null and putting the returned one
    // straight back reads the launcher's iconify callback without changing it.
    GLFWwindowiconifyfun installed = glfwSetWindowIconifyCallback(window, nullptr);
    glfwSetWindowIconifyCallback(window, installed);
    ASSERT_NE(installed, nullptr);
    // Calls the launcher's callback by hand with the state the window system would have reported.
    installed(window, iconified ? GLFW_TRUE : GLFW_FALSE);
}

TEST_F(X11LaunchTest, MinimiseRestoreAndCloseGoThroughTheController)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no display (DISPLAY is not set): the window test needs one";
    if (!glfwInit())
        GTEST_SKIP() << "no display can be opened (" << display << "): the window test needs one";
    // The launcher must open a real window, not run headless, which the assertion after launch
    // checks.
    ScopedEnv windowedRun("E2D_HEADLESS", "0");
    windowed = true;
    std::vector<std::string> posted;
    // The address of this local is the observer key, so the single removeObserver call after the
    // run drops all three observers.
    const int owner = 0;
    // Each observer's lambda captures posted by reference, so they must be removed before the
    // vector goes out of scope.
    for (const char* name : {ShellNotifications::kWillResignActive,
                             ShellNotifications::kDidBecomeActive,
                             ShellNotifications::kWillTerminate})
        e2d::audio::NotificationCenter::getInstance().addObserver(
            &owner, name, [&](const std::string& n, e2d::Ref*) { posted.push_back(n); });

    ASSERT_TRUE(launch(0));
    ASSERT_FALSE(launcher().isHeadless());
    GLFWwindow* window = launcher().getWindowView()->getWindow();
    enum Step
    {
        kStart,
        kMinimising,
        kRestoring,
        kClosing,
    } step = kStart;
    int waited = 0;
    bool sawMinimised = false;
    bool sawRestored = false;
    // Runs once per frame and steps start, minimising, restoring and closing in order, each step
    // waiting until the controller reports the state the previous action asked for.
    const int code = run([&](int frames) {
        // The first three frames pass untouched before the first iconify request.
        if (frames < 3)
            return;
        switch (step)
        {
        case kStart:
            iconify(window, true, 0);
            step = kMinimising;
            waited = 0;
            return;
        case kMinimising:
            if (!controller().isMinimised())
            {
                // waited only equals 30 once, so the direct callback is sent a single time; after
                // that the step keeps waiting for the controller.
                if (++waited == 30)
                    iconify(window, true, waited);
                return;
            }
            sawMinimised = true;
            iconify(window, false, 0);
            step = kRestoring;
            waited = 0;
            return;
        case kRestoring:
            if (controller().isMinimised())
            {
                if (++waited == 30)
                    iconify(window, false, waited);
                return;
            }
            sawRestored = true;
            // Asking the window to close ends the run loop, and run's return value is expected to
            // be 0.
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            step = kClosing;
            return;
        case kClosing:
            return;
        }
    });
    e2d::audio::NotificationCenter::getInstance().removeObserver(&owner);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sawMinimised);
    EXPECT_TRUE(sawRestored);
    // One minimise and one restore must pause and resume the background music exactly once each.
    EXPECT_EQ(audio.count("pauseBackgroundMusic"), 1) << ::testing::PrintToString(audio.calls());
    EXPECT_EQ(audio.count("resumeBackgroundMusic"), 1);
    // The window system may add focus changes of its own; each change is posted once.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), ShellNotifications::kWillResignActive);
    EXPECT_EQ(posted.back(), ShellNotifications::kWillTerminate);
    EXPECT_NE(std::find(posted.begin(), posted.end(), ShellNotifications::kDidBecomeActive),
              posted.end());
    // No Director instance may remain after the window has closed.
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr) << "closing the window purges";
}

} // namespace
