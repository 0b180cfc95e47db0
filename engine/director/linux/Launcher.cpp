/*
 * Parses the command line, picks a GLFW window or a headless view, starts the application and
 * drives frames until a frame count is reached, the window closes, a quit is requested or the
 * director ends. Launcher::main parses the arguments, then start() chooses the view, installs a
 * virtual clock when headless, hands the view to the director and opens the console. run() then
 * loops, writes the optional screenshot and purges. Headless turns advance the virtual clock by
 * the pump's due time, or by one 60 Hz tick, so time moves without real waiting. The shell's hooks
 * are called at fixed points: before the view, once it is ready, after the application runs, on
 * each loop turn and at termination.
 */
#include "director/linux/Launcher.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "foundation/base/Log.h"
#include "director/console/Console.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/E2DDirectorCaller.h"
#include "platform/GLView.h"
#include "platform/linux/DPIProvider.h"
#include "platform/linux/GL.h"
#include "platform/linux/HeadlessView.h"
#include "platform/linux/JoystickMonitor.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/WindowView.h"

namespace e2d {

namespace {

// Highest count --frames accepts; a window run with no --frames has no frame limit.
const int kMaxFrames = 1000000;
const int kHeadlessWidth = WindowView::kDefaultWidth;
const int kHeadlessHeight = WindowView::kDefaultHeight;
// One tick of the 60 Hz grid when no pump is running to say when the next one is due.
const std::int64_t kTickMicroseconds = 16667;

/** A whole number from `min` to `max` made of digits only. */
bool parseCount(const std::string& text, int min, int max, int* value)
{
    // Nine digits at most keeps the number inside an int before the range check. '0065535' passes
    // as 65535; '+5' and '-1' fail at the digit loop.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number < min || number > max)
        return false;
    *value = static_cast<int>(number);
    return true;
}

bool parseSize(const std::string& text, int* width, int* height)
{
    // Splits at the first 'x': '800x600' gives 800 and 600, while '800x600x2' fails because
    // '600x2' holds a non-digit.
    const std::size_t x = text.find('x');
    return x != std::string::npos &&
           parseCount(text.substr(0, x), 1, Launcher::kMaxSide, width) &&
           parseCount(text.substr(x + 1), 1, Launcher::kMaxSide, height);
}

bool isSet(const char* name)
{
    // A variable set to an empty value counts as unset.
    const char* value = std::getenv(name);
    return value && *value;
}

void logGlfwError(int code, const char* description)
{
    log("GLFW error 0x%X: %s", static_cast<unsigned>(code), description ? description : "");
}

// GLFW stays initialised once started (see chooseWindow), so a wake-up may be posted from any
// thread from then on.
std::atomic<bool> s_glfwStarted{false};
// The launcher whose window the lifecycle callbacks report to.
Launcher* s_windowLauncher = nullptr;

} // namespace

// Takes '--opt=value' or '--opt value' for the four valued options, and the last of a repeated
// option wins. `options` is written only when every argument parsed, so on failure it is left as
// it was and `error` holds the reason.
bool Launcher::parseCommandLine(const std::vector<std::string>& arguments, LaunchOptions* options,
                                std::string* error)
{
    LaunchOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        std::string option = arguments[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = option.find('=');
        // Only a double-dash argument is split at '='; a single-dash one keeps its '=' and falls
        // through to the unknown-option error whole.
        if (option.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            hasValue = true;
        }

        if (option == "--headless")
        {
            if (hasValue)
            {
                *error = "--headless takes no value";
                return false;
            }
            parsed.headless = true;
            continue;
        }
        if (option != "--frames" && option != "--screenshot" && option != "--window-size" &&
            option != "--console-port")
        {
            *error = option.rfind("-", 0) == 0 ? "unknown option '" + option + "'"
                                                : "unexpected argument '" + option + "'";
            return false;
        }
        if (!hasValue)
        {
            if (i + 1 >= arguments.size())
            {
                *error = option + " needs a value";
                return false;
            }
            // The next argument is taken as the value even when it starts with '-', so '--frames
            // --headless' fails in the count check.
            value = arguments[++i];
        }

        if (option == "--frames")
        {
            if (!parseCount(value, 1, kMaxFrames, &parsed.frames))
            {
                *error = "--frames needs a whole number from 1 to " + std::to_string(kMaxFrames) +
                         ", not '" + value + "'";
                return false;
            }
        }
        else if (option == "--screenshot")
        {
            if (value.empty())
            {
                *error = "--screenshot needs a file path";
                return false;
            }
            parsed.screenshot = value;
        }
        else if (option == "--console-port")
        {
            if (!parseCount(value, 0, 65535, &parsed.consolePort))
            {
                *error = "--console-port needs a port from 0 to 65535, not '" + value + "'";
                return false;
            }
        }
        else if (!parseSize(value, &parsed.width, &parsed.height))
        {
            *error = "--window-size needs WIDTHxHEIGHT with sides from 1 to " +
                     std::to_string(kMaxSide) + ", not '" + value + "'";
            return false;
        }
    }
    *options = parsed;
    return true;
}

int Launcher::main(int argc, char** argv)
{
    return main(argc, argv, LaunchHooks());
}

int Launcher::main(int argc, char** argv, const LaunchHooks& hooks)
{
    // Messages are prefixed with the text after the last '/' of argv[0], with all of argv[0] when
    // it holds no '/', or with 'e2d' when there is no argv[0].
    const char* program = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    program = program ? program + 1 : (argc > 0 && argv[0] ? argv[0] : "e2d");

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    LaunchOptions options;
    std::string error;
    if (!parseCommandLine(arguments, &options, &error))
    {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return kExitUsage;
    }

    Launcher launcher(options);
    launcher.setHooks(hooks);
    if (!launcher.start())
    {
        std::fprintf(stderr, "%s: the engine could not start (no OpenGL ES 2.0 view)\n", program);
        return kExitFailure;
    }
    const bool headless = launcher.isHeadless();
    const int code = launcher.run(&error);
    if (code != kExitDone)
    {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return code;
    }
    // A successful run reports its count, e.g. 'done, 1 frame drawn headless', and appends the
    // screenshot path only when one was asked for.
    std::printf("%s: done, %d frame%s drawn %s%s%s\n", program, launcher.getFramesDrawn(),
                launcher.getFramesDrawn() == 1 ? "" : "s", headless ? "headless" : "in a window",
                options.screenshot.empty() ? "" : ", screenshot written to ",
                options.screenshot.c_str());
    std::fflush(stdout);
    return kExitDone;
}

Launcher::Launcher(const LaunchOptions& options) : options_(options) {}

// An empty event ends glfwWaitEvents in the window loop; before GLFW has started there is no such
// wait, so nothing is posted.
void Launcher::wake()
{
    if (s_glfwStarted.load())
        glfwPostEmptyEvent();
}

Launcher::~Launcher()
{
    purge();
    if (s_windowLauncher == this)
        s_windowLauncher = nullptr;
    // The factory refers to this launcher.
    E2DEAGLView::setFactory(nullptr);
}

WindowView* Launcher::getWindowView() const
{
    // The view is a WindowView only when not headless, so callers get null for a headless view.
    return headless_ ? nullptr : static_cast<WindowView*>(view_);
}

bool Launcher::chooseWindow()
{
    // E2D_HEADLESS turns the window off only when it is exactly "1".
    const char* headless = std::getenv("E2D_HEADLESS");
    if (options_.headless || (headless && std::strcmp(headless, "1") == 0))
        return false;
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    {
        log("Launcher: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); drawing headless");
        return false;
    }
    // Started once and left running until the process ends: terminating tears down Mesa's X11
    // EGL display, which leaks in its unloaded driver, and a later launch reuses it.
    if (!glfwInit())
    {
        const char* description = nullptr;
        glfwGetError(&description);
        log("Launcher: GLFW could not start (%s); drawing headless",
            description ? description : "no reason given");
        return false;
    }
    // Set only after glfwInit succeeded, so wake() never posts to a GLFW that is not running.
    s_glfwStarted.store(true);
    glfwSetErrorCallback(logGlfwError);
    // The screen's density and controller connections come from GLFW once it runs.
    Device::setDPIProvider(&DPIProvider::primaryMonitor);
    JoystickMonitor::install();
    return true;
}

bool Launcher::start()
{
    // Once a view exists, a second start does nothing and reports success.
    if (view_)
        return true;
    if (!Application::getInstance())
    {
        log("Launcher: no application object");
        return false;
    }

    headless_ = !chooseWindow();
    // The clock comes first, so that what the shell schedules before the view is made is timed
    // by the clock the loop then runs on.
    if (headless_)
        installVirtualClock(0);
    if (hooks_.beforeView)
        hooks_.beforeView();

    E2DEAGLView* view = nullptr;
    if (!headless_)
    {
        width_ = options_.width;
        height_ = options_.height;
        // A width of 0 means no --window-size was given, since parseSize accepts only sides from
        // 1; the window's default size is used then.
        if (width_ == 0)
            WindowView::defaultWindowSize(&width_, &height_);
        view = makeView();
        if (!view)
        {
            log("Launcher: no window could be made; drawing headless");
            headless_ = true;
            // Tasks the shell timed on the system clock stay due on the virtual one.
            std::int64_t now = 0;
            // The system clock is still installed here, so the virtual clock starts at the current
            // time and earlier schedules keep their due times.
            Clock::now(&now);
            installVirtualClock(now);
        }
    }
    if (headless_)
    {
        width_ = options_.width != 0 ? options_.width : kHeadlessWidth;
        height_ = options_.height != 0 ? options_.height : kHeadlessHeight;
        view = makeView();
    }
    if (!view)
        return false;
    // Retained for the launcher's lifetime; purge releases it and clears view_.
    view->retain();
    view_ = view;

    if (!headless_ && !options_.screenshot.empty())
    {
        // A window keeps a read-back of each frame just before it is presented, so the last drawn
        // frame survives for the screenshot. A headless view is read directly at the end instead.
        getWindowView()->setBeforePresent([this](WindowView& window) {
            lastFrame_ = window.readPixels(0, 0, window.getWidth(), window.getHeight());
        });
    }
    if (!headless_)
        watchWindow();

    // The director gets the view before the console opens and before the shell's viewReady hook;
    // the application then runs and the view is laid out.
    Director::getInstance()->setOpenGLView(GLView::createWithEAGLView(view));
    openConsole();
    if (hooks_.viewReady)
        hooks_.viewReady(view);
    Application::getInstance()->run();
    view->layout();
    if (hooks_.afterRun)
        hooks_.afterRun();
    return true;
}

void Launcher::installVirtualClock(std::int64_t startMicroseconds)
{
    // The launcher owns the clock that Clock is pointed at, and purge drops it.
    clock_.reset(new VirtualClock(startMicroseconds));
    Clock::install(clock_.get());
}

void Launcher::watchWindow()
{
    GLFWwindow* window = getWindowView()->getWindow();
    // The GLFW callbacks are static, so they reach the launcher through this global, and only the
    // last launcher to watch a window receives them.
    s_windowLauncher = this;
    glfwSetWindowIconifyCallback(window, iconifyCallback);
    glfwSetWindowFocusCallback(window, focusCallback);
}

void Launcher::iconifyCallback(GLFWwindow* window, int iconified)
{
    Launcher* launcher = s_windowLauncher;
    WindowView* view = launcher ? launcher->getWindowView() : nullptr;
    // Events for other windows, or with no launcher watching, go to the window view's own
    // handling.
    if (!view || view->getWindow() != window)
    {
        WindowView::iconifyCallback(window, iconified);
        return;
    }
    // Minimising cancels a finger held by the mouse, so no touch stays down while the window is
    // hidden.
    if (iconified)
        view->getMouseFinger().cancel();
    launcher->sendLifecycleEvent(iconified ? LifecycleEvent::Minimised
                                           : LifecycleEvent::Restored);
}

void Launcher::focusCallback(GLFWwindow* window, int focused)
{
    // The window's own handling cancels a finger held while the focus goes.
    WindowView::focusCallback(window, focused);
    Launcher* launcher = s_windowLauncher;
    WindowView* view = launcher ? launcher->getWindowView() : nullptr;
    if (view && view->getWindow() == window)
        launcher->sendLifecycleEvent(focused ? LifecycleEvent::FocusGained
                                             : LifecycleEvent::FocusLost);
}

// A lifecycle hook takes every event instead of the default handling. Without one, only minimise
// and restore reach the application, and focus changes are dropped.
void Launcher::sendLifecycleEvent(LifecycleEvent event)
{
    if (hooks_.lifecycle)
    {
        hooks_.lifecycle(event);
        return;
    }
    Application* application = Application::getInstance();
    if (!application)
        return;
    if (event == LifecycleEvent::Minimised)
        application->applicationDidEnterBackground();
    else if (event == LifecycleEvent::Restored)
        application->applicationWillEnterForeground();
}

// Asked for here rather than by the director, so that test programs, which make directors by the
// hundred, never open a port because the developer's shell has E2D_CONSOLE_PORT set.
void Launcher::openConsole()
{
    // The command-line port wins; E2D_CONSOLE_PORT is read only when that port is negative,
    // meaning none was given.
    int consolePort = options_.consolePort;
    const char* fromEnvironment = std::getenv("E2D_CONSOLE_PORT");
    if (consolePort < 0 && fromEnvironment && *fromEnvironment &&
        !parseCount(fromEnvironment, 0, 65535, &consolePort))
    {
        log("Launcher: E2D_CONSOLE_PORT='%s' is not a port from 0 to 65535; the console stays off",
            fromEnvironment);
        consolePort = -1;
    }
    if (consolePort < 0)
        return;
    // The console opens only when the director has one.
    if (Console* console = Director::getInstance()->getConsole())
        console->listenOnPort(consolePort);
}

// The factory captures this launcher and reads headless_, width_ and height_ when viewWithFrame
// calls it, so the same call builds either kind of view; the destructor clears it.
E2DEAGLView* Launcher::makeView()
{
    // The shell's view: RGBA8 with packed depth and stencil, on the back end chosen.
    E2DEAGLView::setFactory([this](const Rect&, const std::string& pixelFormat,
                                   unsigned depthFormat, bool, bool multiSampling,
                                   unsigned samples) -> E2DEAGLView* {
        if (headless_)
            return HeadlessView::create(width_, height_, pixelFormat, depthFormat, multiSampling,
                                        samples);
        return WindowView::create(width_, height_, "Velmor", pixelFormat, depthFormat,
                                  multiSampling, samples);
    });
    const Rect screen(Vec2::ZERO, E2DEAGLView::getScreenSizeInPoints());
    return E2DEAGLView::viewWithFrame(screen, E2DEAGLView::kEAGLColorFormatRGBA8,
                                      GL_DEPTH24_STENCIL8_OES, false, false, 0);
}

int Launcher::run(std::string* failure)
{
    if (!view_)
    {
        if (failure)
            *failure = "the engine was not started";
        return kExitFailure;
    }
    if (headless_)
        runHeadlessLoop();
    else
        runWindowLoop();
    if (hooks_.willTerminate)
        hooks_.willTerminate();
    // When no screenshot was asked for, the run counts as written. Otherwise the screenshot is
    // taken before purge releases the view, and a failed write fails the run with its reason.
    const bool written = options_.screenshot.empty() || writeScreenshot(failure);
    purge();
    if (hooks_.afterEnd)
        hooks_.afterEnd();
    return written ? kExitDone : kExitFailure;
}

// Returns -1 to wait for events without a limit, 0 to poll, or the microseconds until the sooner
// of the pump's next tick and the shell's next task. A tick in 8000 and a task in 3000 gives 3000.
// With a quit hook the wait is capped, so the quit request is checked again.
std::int64_t Launcher::windowWait() const
{
    // Never keep the pump across a tick: a tick that purges the director destroys it.
    const E2DDirectorCaller* caller = E2DDirectorCaller::peekDirectorCaller();
    std::int64_t wait = caller ? caller->microsecondsUntilNextTick() : -1;
    const auto sooner = [&wait](std::int64_t other) {
        wait = wait < 0 ? other : std::min(wait, other);
    };
    std::int64_t due = 0;
    if (hooks_.nextTaskTime && hooks_.nextTaskTime(&due))
    {
        std::int64_t now = 0;
        // A task already due gives 0, and so does a clock that cannot be read: the loop then
        // polls.
        sooner(Clock::now(&now) ? std::max<std::int64_t>(0, due - now) : 0);
    }
    if (hooks_.quitRequested)
        sooner(kLongestWaitMicroseconds);
    return wait;
}

void Launcher::runWindowLoop()
{
    WindowView* window = getWindowView();
    while (window->isOpen() && (options_.frames == 0 || framesDrawn_ < options_.frames) &&
           Director::peekInstance() && !quitRequested())
    {
        const std::int64_t wait = windowWait();
        if (wait < 0)
            glfwWaitEvents();
        else if (wait > 0)
            glfwWaitEventsTimeout(static_cast<double>(wait) / 1e6);
        else
            glfwPollEvents();

        if (hooks_.turn)
            hooks_.turn();
        // Looked up again after the shell's turn, which may have ended the director.
        E2DDirectorCaller* due = E2DDirectorCaller::peekDirectorCaller();
        if (due && window->isOpen() && Director::peekInstance() && due->pump())
        {
            // Only turns whose pump drew a frame are counted, so --frames limits drawn frames and
            // not event wake-ups.
            ++framesDrawn_;
            if (frameObserver_)
                frameObserver_(framesDrawn_);
        }
    }
}

void Launcher::runHeadlessLoop()
{
    // Headless runs always stop: without --frames they stop after kDefaultFrames turns.
    const int frames = options_.frames > 0 ? options_.frames : kDefaultFrames;
    while (framesDrawn_ < frames && Director::peekInstance() && !quitRequested())
    {
        const E2DDirectorCaller* next = E2DDirectorCaller::peekDirectorCaller();
        const std::int64_t wait = next ? next->microsecondsUntilNextTick() : -1;
        // The virtual clock jumps straight to the next due tick, or by 16667 µs when no pump is
        // running, so no real time is waited.
        clock_->advance(wait >= 0 ? wait : kTickMicroseconds);
        if (hooks_.turn)
            hooks_.turn();
        // Looked up again: the shell's turn may have ended the director.
        E2DDirectorCaller* caller = E2DDirectorCaller::peekDirectorCaller();
        if (caller && Director::peekInstance())
            caller->pump();
        // Every headless turn counts as a frame, whether or not a pump ran.
        ++framesDrawn_;
        if (frameObserver_)
            frameObserver_(framesDrawn_);
    }
}

bool Launcher::writeScreenshot(std::string* failure)
{
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    if (headless_)
    {
        // The view's context is made current before its pixels are read.
        view_->makeCurrent();
        width = view_->getWidth();
        height = view_->getHeight();
        pixels = view_->readPixels(0, 0, width, height);
    }
    else if (!lastFrame_.empty())
    {
        width = view_->getWidth();
        height = view_->getHeight();
        // The kept frame is moved out rather than copied.
        pixels.swap(lastFrame_);
    }
    // Stays as the reason when neither branch produced pixels.
    std::string reason = "no frame was drawn";
    if (!pixels.empty() && PngWriter::write(options_.screenshot, width, height, pixels, &reason))
        return true;
    if (failure)
        *failure = "cannot write the screenshot " + options_.screenshot + ": " + reason;
    return false;
}

// Runs once per started view: it returns early after view_ has been cleared. end() is followed by
// one more main-loop pass while the view still exists, then the view is released and the virtual
// clock dropped.
void Launcher::purge()
{
    if (!view_)
        return;
    if (Director* director = Director::peekInstance())
    {
        director->end();
        director->mainLoop();
    }
    view_->release();
    view_ = nullptr;
    clock_.reset();
}

} // namespace e2d
