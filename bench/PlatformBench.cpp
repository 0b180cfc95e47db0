// The platform layer: making a headless view, one frame through the pump and present at the
// fixture's 320×568, a full read-back at 640×1136; and, in a window (needs a display: run under
// Xvfb), the frame interval the real loop keeps over 300 frames (with a 100 ms stall in the
// middle: the next interval must not be a burst) and the CPU the loop uses while the director
// is stopped and while the pump is stopped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/resource.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "platform/E2DDirectorCaller.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/HeadlessView.h"
#include "director/linux/Launcher.h"
#include "platform/linux/WindowView.h"
#include "scene/Scene.h"

namespace {

class BenchApplication : public e2d::Application
{
public:
    bool applicationDidFinishLaunching() override
    {
        e2d::Director* director = e2d::Director::getInstance();
        director->setAnimationInterval(1.0 / 60);
        if (e2d::GLView* view = director->getOpenGLView())
            view->setDesignResolutionSize(320, 568, e2d::ResolutionPolicy::FIXED_HEIGHT);
        director->runWithScene(e2d::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

void drainPool()
{
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

e2d::HeadlessView* makeView(int width, int height)
{
    return e2d::HeadlessView::create(width, height, e2d::E2DEAGLView::kEAGLColorFormatRGBA8,
                                      GL_DEPTH24_STENCIL8_OES);
}

void BM_HeadlessViewCreation(benchmark::State& state)
{
    for (auto _ : state)
    {
        e2d::HeadlessView* view = makeView(320, 568);
        benchmark::DoNotOptimize(view);
        if (!view)
        {
            state.SkipWithError("no headless view");
            break;
        }
        drainPool();
    }
}
BENCHMARK(BM_HeadlessViewCreation)->Unit(benchmark::kMillisecond);

/** A director on a virtual clock drawing into a headless view, its pump running. */
struct HeadlessDirector
{
    e2d::VirtualClock clock;
    e2d::HeadlessView* view = nullptr;

    HeadlessDirector(int width, int height)
    {
        e2d::Clock::install(&clock);
        view = makeView(width, height);
        if (!view)
            return;
        view->retain();
        e2d::Director* director = e2d::Director::getInstance();
        director->setOpenGLView(e2d::GLView::createWithEAGLView(view));
        director->runWithScene(e2d::Scene::create());
        drainPool();
    }

    ~HeadlessDirector()
    {
        if (e2d::Director* director = e2d::Director::peekInstance())
        {
            director->end();
            director->mainLoop();
        }
        if (view)
            view->release();
        drainPool();
        e2d::Clock::install(nullptr);
    }

    /** One tick of the pump: the view made current, the frame drawn and presented. */
    bool step()
    {
        e2d::E2DDirectorCaller* caller = e2d::E2DDirectorCaller::peekDirectorCaller();
        if (!caller)
            return false;
        clock.advance(std::max<std::int64_t>(caller->microsecondsUntilNextTick(), 0));
        return caller->pump();
    }
};

void BM_PumpAndPresent(benchmark::State& state)
{
    HeadlessDirector headless(320, 568);
    if (!headless.view || !headless.step())
    {
        state.SkipWithError("no headless director");
        return;
    }
    const int before = headless.view->getPresentCount();
    for (auto _ : state)
    {
        headless.step();
        // Wait for the frame, as a present on a real surface would.
        glFinish();
    }
    state.counters["presents_per_frame"] =
        static_cast<double>(headless.view->getPresentCount() - before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_PumpAndPresent)->Unit(benchmark::kMicrosecond);

void BM_FullReadBack(benchmark::State& state)
{
    e2d::HeadlessView* view = makeView(640, 1136);
    if (!view)
    {
        state.SkipWithError("no headless view");
        return;
    }
    view->retain();
    drainPool();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto _ : state)
    {
        std::vector<std::uint8_t> pixels = view->readPixels(0, 0, 640, 1136);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 1136 * 4);
    view->release();
}
BENCHMARK(BM_FullReadBack)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display && glfwInit();
}

void BM_WindowFrameInterval(benchmark::State& state)
{
    if (!haveDisplay())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    const int frames = 300;
    for (auto _ : state)
    {
        BenchApplication application;
        e2d::LaunchOptions options;
        options.frames = frames;
        e2d::Launcher launcher(options);
        if (!launcher.start() || launcher.isHeadless())
        {
            state.SkipWithError("no window");
            return;
        }
        std::vector<std::int64_t> times;
        times.reserve(frames);
        launcher.setFrameObserver([&](int count) {
            std::int64_t now = 0;
            e2d::Clock::now(&now);
            times.push_back(now);
            if (count == frames / 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        launcher.run();

        double sum = 0;
        double worst = 0;
        double afterStall = 0;
        int counted = 0;
        int late = 0;
        for (std::size_t i = 1; i < times.size(); ++i)
        {
            const double interval = (times[i] - times[i - 1]) / 1000.0;
            if (static_cast<int>(i) == frames / 2)
                continue; // the stall itself
            if (static_cast<int>(i) == frames / 2 + 1)
                afterStall = interval;
            sum += interval;
            worst = std::max(worst, interval);
            late += interval > 20.0 ? 1 : 0;
            ++counted;
        }
        state.counters["mean_interval_ms"] = counted ? sum / counted : 0;
        state.counters["worst_interval_ms"] = worst;
        state.counters["first_interval_after_stall_ms"] = afterStall;
        state.counters["intervals_over_20ms"] = late;
    }
}
BENCHMARK(BM_WindowFrameInterval)->Iterations(1)->Unit(benchmark::kSecond);

/** CPU seconds per wall second while the window loop idles for `seconds`, with the director's
 *  animation stopped (the pump still ticks and each pass does nothing) or the pump stopped (the
 *  loop waits for events). */
void BM_WindowIdleCpu(benchmark::State& state)
{
    if (!haveDisplay())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    const bool stopPump = state.range(0) != 0;
    const double seconds = 2.0;
    for (auto _ : state)
    {
        BenchApplication application;
        e2d::Launcher launcher(e2d::LaunchOptions{});
        if (!launcher.start() || launcher.isHeadless())
        {
            state.SkipWithError("no window");
            return;
        }
        GLFWwindow* window = launcher.getWindowView()->getWindow();
        double cpuStart = 0;
        std::chrono::steady_clock::time_point wallStart;
        std::thread closer;
        launcher.setFrameObserver([&](int count) {
            if (count != 10)
                return;
            e2d::Director::getInstance()->stopAnimation();
            if (stopPump)
                e2d::E2DDirectorCaller::sharedDirectorCaller()->stopMainLoop();
            cpuStart = cpuSeconds();
            wallStart = std::chrono::steady_clock::now();
            closer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                glfwSetWindowShouldClose(window, GLFW_TRUE);
                glfwPostEmptyEvent();
            });
        });
        launcher.run(); // the purge after the idle time is counted too: it is short
        const double cpu = cpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (closer.joinable())
            closer.join();
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : -1;
    }
}
BENCHMARK(BM_WindowIdleCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
