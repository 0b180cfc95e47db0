#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace e2d {

class E2DEAGLView;
class VirtualClock;
class WindowView;

/** What the command line asks for. */
struct LaunchOptions
{
    /** Draw without a window even when a display exists. */
    bool headless = false;
    /** Frames to draw before ending; 0: until the window closes (headless: kDefaultFrames). */
    int frames = 0;
    /** Where to write the last frame as PNG; empty for none. */
    std::string screenshot;
    /** The window (headless: framebuffer) size; 0 × 0 for the default. */
    int width = 0;
    int height = 0;
    /** Port for the debug console on 127.0.0.1 (0: any free port); -1 leaves it off. */
    int consolePort = -1;
};

/** What the window system tells the application about its window. */
enum class LifecycleEvent
{
    Minimised,
    Restored,
    FocusLost,
    FocusGained,
};

/**
 * Where an application shell steps into the launcher's run. Every hook is optional.
 */
struct LaunchHooks
{
    /** In start(), with the back end chosen (and a headless run's clock installed), before the
     *  view is made. */
    std::function<void()> beforeView;
    /** The view is made and the director has its GL view; the application has not run yet. */
    std::function<void(E2DEAGLView* view)> viewReady;
    /** After the application's run (the game's first scene is set) and the view's layout. */
    std::function<void()> afterRun;
    /** Each turn of the loop, before the frame pump (a headless turn: after the clock moved). */
    std::function<void()> turn;
    /** The clock time (microseconds of e2d::Clock) of the shell's next task; false for none.
     *  The window loop wakes up for it. */
    std::function<bool(std::int64_t* microseconds)> nextTaskTime;
    /** Polled every turn: true ends the loop as a closed window does. While set, the window
     *  loop never sleeps longer than kLongestWaitMicroseconds. */
    std::function<bool()> quitRequested;
    /** Minimise, restore and focus changes of the window (or sent by sendLifecycleEvent).
     *  Without it a minimise sends the application to the background and a restore brings it
     *  back. */
    std::function<void(LifecycleEvent event)> lifecycle;
    /** The loop has ended; the director is still there (before the screenshot and the purge). */
    std::function<void()> willTerminate;
    /** After the purge, last thing of run(). */
    std::function<void()> afterEnd;
};

/**
 * The desktop launcher: chooses the back end, makes the view the way the shell does (RGBA8 with
 * depth and stencil), gives it to the director, runs the application and then the frame loop,
 * and ends with the director's purge.
 *
 * Headless when asked (--headless or E2D_HEADLESS=1), when neither DISPLAY nor WAYLAND_DISPLAY
 * is set, or when GLFW cannot start or make the window. The window loop sleeps in
 * glfwWaitEventsTimeout until the pump's next tick or the shell's next task, whichever comes
 * first (wake() ends the sleep early); the headless loop moves a virtual clock one tick (1/60 s)
 * per frame, so a headless run gives the same frames every time. Both loops give the shell its
 * turn before each pump.
 */
class Launcher
{
public:
    enum ExitCode
    {
        kExitDone = 0,
        kExitFailure = 1,
        kExitUsage = 2,
    };

    /** Frames of a headless run without --frames. */
    static const int kDefaultFrames = 60;
    /** The largest side accepted by --window-size. */
    static const int kMaxSide = 16384;

    /** Reads --headless, --frames N, --screenshot PATH, --window-size WxH and --console-port N (also in the
     *  "--option=value" form). False, with a sentence saying what is wrong, on bad input. */
    static bool parseCommandLine(const std::vector<std::string>& arguments, LaunchOptions* options,
                                 std::string* error);

    /** The whole run for the program's entry point; the application object must exist. Prints
     *  one line saying how it ended and answers the exit code. */
    static int main(int argc, char** argv);
    /** The same, with the shell's hooks. */
    static int main(int argc, char** argv, const LaunchHooks& hooks);

    /** The window loop's longest sleep while a quit hook is set: a signal's flag is seen within
     *  this time. */
    static const std::int64_t kLongestWaitMicroseconds = 250000;

    /** Wakes a window loop that sleeps (any thread; nothing happens headless). */
    static void wake();

    explicit Launcher(const LaunchOptions& options);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    /** Chooses the back end, makes the view, wraps it, gives it to the director, runs the
     *  application and lays the view out once. False, after a log line, when no view can be made
     *  or there is no application. */
    bool start();

    /** Runs frames until the window closes or the asked number is drawn, writes the screenshot
     *  (if asked), then ends the director and runs one main loop pass so that the purge happens
     *  even with the pump stopped. Answers the exit code; `failure` gets the reason of a 1. */
    int run(std::string* failure = nullptr);

    /** Set before start(). */
    void setHooks(LaunchHooks hooks) { hooks_ = std::move(hooks); }

    /** What the window's minimise, restore and focus callbacks do: the lifecycle hook, or the
     *  application's background and foreground handlers without one. Tests of a headless run
     *  send the window's events through here. */
    void sendLifecycleEvent(LifecycleEvent event);

    /** Called after each frame the loop drew, with the number of frames drawn so far. */
    void setFrameObserver(std::function<void(int frames)> observer)
    {
        frameObserver_ = std::move(observer);
    }

    bool isHeadless() const { return headless_; }
    /** The view made by start(); retained by the launcher until it is destroyed. */
    E2DEAGLView* getView() const { return view_; }
    /** The window's view, or null headless. */
    WindowView* getWindowView() const;
    /** The headless run's clock, or null in a window. */
    VirtualClock* getVirtualClock() const { return clock_.get(); }
    int getFramesDrawn() const { return framesDrawn_; }

private:
    bool chooseWindow();
    E2DEAGLView* makeView();
    /** Starts the debug console's listener when --console-port or E2D_CONSOLE_PORT asks for it. */
    void openConsole();
    void installVirtualClock(std::int64_t startMicroseconds);
    /** Installs the window's minimise and focus callbacks that go through sendLifecycleEvent. */
    void watchWindow();
    static void iconifyCallback(GLFWwindow* window, int iconified);
    static void focusCallback(GLFWwindow* window, int focused);
    /** Microseconds the window loop may sleep: until the next tick or shell task, capped while a
     *  quit hook is set; -1 for "until an event". */
    std::int64_t windowWait() const;
    bool quitRequested() const { return hooks_.quitRequested && hooks_.quitRequested(); }
    void runWindowLoop();
    void runHeadlessLoop();
    bool writeScreenshot(std::string* failure);
    void purge();

    LaunchOptions options_;
    LaunchHooks hooks_;
    bool headless_ = true;
    int width_ = 0;
    int height_ = 0;
    E2DEAGLView* view_ = nullptr;
    std::unique_ptr<VirtualClock> clock_;
    std::function<void(int frames)> frameObserver_;
    int framesDrawn_ = 0;
    std::vector<unsigned char> lastFrame_;
};

} // namespace e2d
