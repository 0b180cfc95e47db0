/*
 * Owns one GLFW window with an OpenGL ES 2.0 context and turns the window's events into view
 * input. setupSurface sets the window hints from the pixel and depth formats, creates the window,
 * stores the view as GLFW's user pointer and installs the static callbacks, which find the view
 * again through fromWindow. Cursor positions are remembered so that button presses and releases
 * reach the mouse finger at the last known point, and losing focus or minimising cancels the
 * finger. closeWindow cancels input, detaches the renderer and destroys the window; after that
 * each method sees no window and does nothing.
 */
#include "platform/linux/WindowView.h"

#include <algorithm>
#include <new>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "foundation/base/Log.h"
#include "platform/Application.h"
#include "platform/linux/WindowRenderer.h"

namespace e2d {

void WindowView::fitToArea(int width, int height, int areaWidth, int areaHeight, int* fitWidth,
                           int* fitHeight)
{
    *fitWidth = width;
    *fitHeight = height;
    // A non-positive size or area counts as unknown, and any such case returns the input
    // unchanged, as does a size already inside the area.
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0 ||
        (width <= areaWidth && height <= areaHeight))
        return;
    // Integer arithmetic, so an edge that fits exactly stays exact.
    const long long w = width;
    const long long h = height;
    // Aspect ratios are compared by cross-multiplying. For 480×852 in a 1920×800 area, 480×800 =
    // 384000 is at most 852×1920, so the height becomes 800 and the width becomes 480×800/852 =
    // 450 (truncated). The max with 1 keeps an extreme ratio from giving a zero edge.
    if (w * areaHeight <= h * areaWidth)
    {
        *fitHeight = areaHeight;
        *fitWidth = static_cast<int>(std::max(1LL, w * areaHeight / h));
    }
    else
    {
        *fitWidth = areaWidth;
        *fitHeight = static_cast<int>(std::max(1LL, h * areaWidth / w));
    }
}

void WindowView::defaultWindowSize(int* width, int* height)
{
    // Without a primary monitor the area stays 0×0, which fitToArea treats as unknown, so the full
    // 480×852 comes back.
    int areaWidth = 0;
    int areaHeight = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
    {
        int x = 0;
        int y = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &areaWidth, &areaHeight);
    }
    fitToArea(kDefaultWidth, kDefaultHeight, areaWidth, areaHeight, width, height);
}

WindowView* WindowView::create(int width, int height, const std::string& title,
                               const std::string& pixelFormat, unsigned depthFormat,
                               bool multiSampling, unsigned numberOfSamples)
{
    WindowView* view = new (std::nothrow) WindowView();
    if (!view)
        return nullptr;
    // Width, height and title are stored before initWithFrame because setupSurface reads them to
    // create the window.
    view->width_ = width;
    view->height_ = height;
    view->title_ = title;
    const Rect frame(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, false, multiSampling,
                             numberOfSamples))
    {
        // A failed init drops the view with release, while success hands it back autoreleased
        // instead.
        view->release();
        return nullptr;
    }
    // The finger is wired up only once the window exists, since its scale is read from the window
    // and framebuffer sizes.
    view->finger_.setView(view);
    view->updateFingerScale();
    view->autorelease();
    return view;
}

WindowView::~WindowView()
{
    // Destroying the view also destroys the window, unless removeFromSuperview already did.
    closeWindow();
}

bool WindowView::setupSurface()
{
    const bool rgb565 = convertPixelFormat(pixelformat_) == GL_RGB565;
    const bool depthStencil = depthFormat_ == GL_DEPTH24_STENCIL8_OES;
    // Resetting to defaults first keeps hints set for any earlier window out of this one.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // RGB565 asks for 5/6/5 colour bits and no alpha; any other format asks for 8 bits per
    // channel. Any depth format asks for 24 depth bits, and only GL_DEPTH24_STENCIL8_OES adds 8
    // stencil bits.
    glfwWindowHint(GLFW_RED_BITS, rgb565 ? 5 : 8);
    glfwWindowHint(GLFW_GREEN_BITS, rgb565 ? 6 : 8);
    glfwWindowHint(GLFW_BLUE_BITS, rgb565 ? 5 : 8);
    glfwWindowHint(GLFW_ALPHA_BITS, rgb565 ? 0 : 8);
    glfwWindowHint(GLFW_DEPTH_BITS, depthFormat_ != 0 ? 24 : 0);
    glfwWindowHint(GLFW_STENCIL_BITS, depthStencil ? 8 : 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);

    window_ = glfwCreateWindow(width_, height_, title_.c_str(), nullptr, nullptr);
    if (!window_)
    {
        log("WindowView: no %dx%d window with an OpenGL ES 2.0 context", width_, height_);
        return false;
    }
    // The static callbacks find this view through the user pointer; a window without one makes
    // them return at once.
    glfwSetWindowUserPointer(window_, this);
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);

    glfwSetCursorPosCallback(window_, cursorPosCallback);
    glfwSetMouseButtonCallback(window_, mouseButtonCallback);
    glfwSetWindowFocusCallback(window_, focusCallback);
    glfwSetWindowIconifyCallback(window_, iconifyCallback);
    glfwSetKeyCallback(window_, keyCallback);
    glfwSetCharCallback(window_, charCallback);
    glfwSetFramebufferSizeCallback(window_, framebufferSizeCallback);

    // The renderer reads the context made current above. windowRenderer_ keeps a plain pointer so
    // that closeWindow can detach the renderer while the base view owns it.
    auto renderer = std::unique_ptr<WindowRenderer>(new (std::nothrow) WindowRenderer(window_));
    if (!renderer)
        return false;
    windowRenderer_ = renderer.get();
    setRenderer(std::move(renderer));
    return true;
}

Size WindowView::layerPixelSize() const
{
    int width = 0;
    int height = 0;
    // Without a window the size reported is 0×0.
    if (window_)
        glfwGetFramebufferSize(window_, &width, &height);
    return Size(static_cast<float>(width), static_cast<float>(height));
}

bool WindowView::isOpen() const
{
    // glfwWindowShouldClose turns true when the user asks to close; the window itself lasts until
    // closeWindow.
    return window_ && !glfwWindowShouldClose(window_);
}

void WindowView::swapBuffers()
{
    if (!window_)
        return;
    if (beforePresent_)
        beforePresent_(*this);
    E2DEAGLView::swapBuffers();
}

void WindowView::removeFromSuperview()
{
    closeWindow();
}

void WindowView::closeWindow()
{
    if (!window_)
        return;
    // The finger is cancelled first so that an unfinished press ends while the view still has its
    // window. The renderer is detached before the window is destroyed, so its later calls see no
    // window instead of a destroyed one.
    finger_.cancel();
    if (windowRenderer_)
        windowRenderer_->detach();
    glfwDestroyWindow(window_);
    window_ = nullptr;
}

void WindowView::updateFingerScale()
{
    if (!window_)
        return;
    int windowWidth = 0;
    int windowHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    glfwGetWindowSize(window_, &windowWidth, &windowHeight);
    glfwGetFramebufferSize(window_, &pixelWidth, &pixelHeight);
    // The scale is framebuffer pixels per window unit: a 480×852 window with a 960×1704
    // framebuffer gives 2×2. A zero window size leaves the previous scale in place.
    if (windowWidth > 0 && windowHeight > 0)
        finger_.setScale(static_cast<float>(pixelWidth) / static_cast<float>(windowWidth),
                         static_cast<float>(pixelHeight) / static_cast<float>(windowHeight));
}

WindowView* WindowView::fromWindow(GLFWwindow* window)
{
    // A window whose user pointer was never set also yields null.
    return window ? static_cast<WindowView*>(glfwGetWindowUserPointer(window)) : nullptr;
}

void WindowView::cursorPosCallback(GLFWwindow* window, double x, double y)
{
    WindowView* view = fromWindow(window);
    if (!view)
        return;
    // The position is kept because the button callback carries no coordinates.
    view->cursorX_ = x;
    view->cursorY_ = y;
    view->finger_.move(x, y);
}

void WindowView::mouseButtonCallback(GLFWwindow* window, int button, int action, int mods)
{
    (void)mods;
    WindowView* view = fromWindow(window);
    // Only the left button acts as the finger; every other button is ignored.
    if (!view || button != GLFW_MOUSE_BUTTON_LEFT)
        return;
    if (action == GLFW_PRESS)
        view->finger_.press(view->cursorX_, view->cursorY_);
    else if (action == GLFW_RELEASE)
        view->finger_.release(view->cursorX_, view->cursorY_);
}

void WindowView::focusCallback(GLFWwindow* window, int focused)
{
    WindowView* view = fromWindow(window);
    // Losing focus cancels the finger, so no press stays down while another window has the input.
    if (view && !focused)
        view->finger_.cancel();
}

void WindowView::iconifyCallback(GLFWwindow* window, int iconified)
{
    WindowView* view = fromWindow(window);
    if (!view)
        return;
    // The finger is cancelled even when no application exists, and before the application hears
    // about the change.
    if (iconified)
        view->finger_.cancel();
    Application* application = Application::getInstance();
    if (!application)
        return;
    if (iconified)
        application->applicationDidEnterBackground();
    else
        application->applicationWillEnterForeground();
}

void WindowView::keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    (void)scancode;
    WindowView* view = fromWindow(window);
    // Presses and repeats both pass, so a held Backspace keeps deleting; only releases are
    // dropped.
    if (!view || action == GLFW_RELEASE)
        return;
    switch (key)
    {
    case GLFW_KEY_BACKSPACE: view->onKey(ViewKey::Backspace); break;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: view->onKey(ViewKey::Enter); break;
    case GLFW_KEY_ESCAPE: view->onKey(ViewKey::Escape); break;
    case GLFW_KEY_V:
        // Paste reacts to the first press only, not to key repeat. A null clipboard string means
        // there is no text to paste.
        if ((mods & GLFW_MOD_CONTROL) != 0 && action == GLFW_PRESS)
        {
            const char* text = glfwGetClipboardString(window);
            if (text)
                view->onPaste(text);
        }
        break;
    default: break;
    }
}

void WindowView::charCallback(GLFWwindow* window, unsigned int codepoint)
{
    // Typed text arrives only through this callback; keyCallback handles only the control keys it
    // lists.
    if (WindowView* view = fromWindow(window))
        view->onCharacter(codepoint);
}

void WindowView::framebufferSizeCallback(GLFWwindow* window, int width, int height)
{
    WindowView* view = fromWindow(window);
    if (!view)
        return;
    // The finger scale is updated first, so input mapped after this uses the new ratio. The
    // application then hears the new pixel size before the view lays itself out again.
    view->updateFingerScale();
    if (Application* application = Application::getInstance())
        application->applicationScreenSizeChanged(width, height);
    view->layout();
}

} // namespace e2d
