#pragma once

#include <functional>
#include <string>

#include "platform/E2DEAGLView.h"
#include "platform/MouseFinger.h"

struct GLFWwindow;

namespace e2d {

class WindowRenderer;

/**
 * The view in a GLFW window: an OpenGL ES 2.0 context made through EGL (depth 24 and stencil 8
 * for GL_DEPTH24_STENCIL8_OES), not resizable, swap interval 1 (never relied on: the frame pump
 * keeps time). The left mouse button is finger 1; typed characters, Backspace, Enter, Escape and
 * Ctrl+V reach the shared view's text entry points; minimising and restoring send the
 * application to the background and back. GLFW must be initialised; main thread only.
 */
class WindowView : public E2DEAGLView
{
public:
    /** The window asked for when no size is given: portrait 480×852. */
    static const int kDefaultWidth = 480;
    static const int kDefaultHeight = 852;

    /** (width × height) scaled down, keeping its proportions, until it fits an area of
     *  (areaWidth × areaHeight); unchanged when it fits or the area is unknown (0). */
    static void fitToArea(int width, int height, int areaWidth, int areaHeight, int* fitWidth,
                          int* fitHeight);
    /** The default window size fitted to the primary monitor's work area. */
    static void defaultWindowSize(int* width, int* height);

    /** An autoreleased view in a new window of (width × height) screen units titled `title`;
     *  null, after a log line, when the window or its ES 2.0 context cannot be made. */
    static WindowView* create(int width, int height, const std::string& title,
                              const std::string& pixelFormat, unsigned depthFormat,
                              bool multiSampling = false, unsigned numberOfSamples = 0);

    ~WindowView() override;

    GLFWwindow* getWindow() const { return window_; }
    /** True while the window exists and nobody asked to close it. */
    bool isOpen() const;

    /** Called with the frame's back buffer still defined, right before each present (a
     *  screenshot reads it here). */
    void setBeforePresent(std::function<void(WindowView&)> hook)
    {
        beforePresent_ = std::move(hook);
    }
    void swapBuffers() override;
    /** Closes the window; the GL view's end calls it. Later GL calls do nothing. */
    void removeFromSuperview() override;

    MouseFinger& getMouseFinger() { return finger_; }

    // The GLFW callbacks. Public so that a test can feed them: GLFW cannot inject events.
    static void cursorPosCallback(GLFWwindow* window, double x, double y);
    static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void focusCallback(GLFWwindow* window, int focused);
    static void iconifyCallback(GLFWwindow* window, int iconified);
    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void charCallback(GLFWwindow* window, unsigned int codepoint);
    static void framebufferSizeCallback(GLFWwindow* window, int width, int height);

protected:
    WindowView() = default;

    bool setupSurface() override;
    Size layerPixelSize() const override;

private:
    static WindowView* fromWindow(GLFWwindow* window);
    void updateFingerScale();
    void closeWindow();

    GLFWwindow* window_ = nullptr;
    WindowRenderer* windowRenderer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string title_;
    MouseFinger finger_;
    double cursorX_ = 0.0;
    double cursorY_ = 0.0;
    std::function<void(WindowView&)> beforePresent_;
};

} // namespace e2d
