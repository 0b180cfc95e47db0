#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

/**
 * The desktop launcher: chooses the back end, makes the view the way the shell does (RGBA8 with
 * depth and stencil), gives it to the director, runs the application and then the frame loop,
 * and ends with the director's purge.
 *
 * Headless when asked (--headless or E2D_HEADLESS=1), when neither DISPLAY nor WAYLAND_DISPLAY
 * is set, or when GLFW cannot start or make the window. The window loop sleeps in
 * glfwWaitEventsTimeout until the pump's next tick; the headless loop moves a virtual clock one
 * tick (1/60 s) per frame, so a headless run gives the same frames every time.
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
    void runWindowLoop();
    void runHeadlessLoop();
    bool writeScreenshot(std::string* failure);
    void purge();

    LaunchOptions options_;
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
