// The program as a whole: process start to the end of its second headless frame, the first that
// draws the title (median of 10 runs; target 250 ms), and to the end of its first (median of 20;
// target 250 ms), the resident memory once launched
// (reported), a steady title frame with the banner placeholder up (target no allocation; draw
// calls reported), and the cost of a screen report (setScene) with and without a banner slide.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchHome.h"
#include "HeadlessWorld.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "app/DesktopBridgeBackend.h"
#include "app/RootViewController.h"
#include "base/ShellRunLoop.h"
#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "overlay/OverlayHost.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Renderer.h"
#include "screens/TitleLayer.h"
#include "story/AppDelegate.h"
#include "support/ChildArguments.h"

extern char** environ;

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;

/** velmor with the arguments, the pack of the build and the bench's data folder; its output
 *  goes nowhere. The pid, or -1. */
pid_t startVelmor(const std::vector<std::string>& arguments)
{
    ::setenv("E2D_RESOURCES", VELMOR_PACK_DIR, 1);
    ::unsetenv("VELMOR_CONFIG_HOST");
    std::vector<std::string> strings = {VELMOR_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = e2d_test::execArguments(strings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_VelmorStartToTitleFrame(benchmark::State& state)
{
    e2d_bench::BenchHome home;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = startVelmor({"--headless", "--frames", std::to_string(state.range(0))});
        if (pid < 0 || waitFor(pid) != 0)
        {
            state.SkipWithError("velmor did not run");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
// Two frames: the second is the first that draws the title. One frame: launch to the title scene
// and exit, as the story's in-process launch (BM_LaunchToFirstTitleFrame) measures its share.
BENCHMARK(BM_VelmorStartToTitleFrame)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelmorStartToTitleFrame)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

/** "VmRSS" or "VmHWM" of the process, in KiB (0 when unknown). */
long statusKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

void BM_VelmorResidentMemory(benchmark::State& state)
{
    e2d_bench::BenchHome home;
    for (auto _ : state)
    {
        const pid_t pid = startVelmor({"--headless", "--frames", "1000000"});
        if (pid < 0)
        {
            state.SkipWithError("velmor did not start");
            return;
        }
        // Launched once the root view controller has started analytics; then some frames.
        const std::string marker = home.path() + "/velmor/analytics.jsonl";
        struct stat st;
        for (int i = 0; i < 4000 && ::stat(marker.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state.counters["rss_MiB"] = statusKiB(pid, "VmRSS") / 1024.0;
        state.counters["peak_MiB"] = statusKiB(pid, "VmHWM") / 1024.0;
        ::kill(pid, SIGTERM);
        if (waitFor(pid) != 0)
            state.SkipWithError("velmor did not end cleanly");
    }
}
BENCHMARK(BM_VelmorResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

/** The title in a 640 × 1136 headless world laid out as the game lays it out, under the root
 *  view controller (offline) with the platform banner's placeholder shown at the bottom. */
struct TitleWorld
{
    TitleWorld() : world(640, 1136)
    {
        if (!world.ready())
            return;
        previousRoot = e2d::FileUtilsLinux::getResourceRoot();
        e2d::FileUtilsLinux::setResourceRoot(VELMOR_PACK_DIR);
        AppDelegate::setUpDisplayAndResources();
        e2d::Director::getInstance()->runWithScene(TitleLayer::createScene());
        frame();
        root.reset(new RootViewController());
        ShellRoot::setCurrent(root.get());
        root->getView()->attach();
        backend.reset(new DesktopBridgeBackend(root.get()));
        BridgeBackend::install(backend.get());
        root->attachAd();
        backend->setScene(0);
        for (int i = 0; i < 60; ++i)
            frame();
    }
    ~TitleWorld()
    {
        BridgeBackend::install(nullptr);
        backend.reset();
        root.reset();
        ShellRunLoop::getInstance()->clear();
        if (!previousRoot.empty())
            e2d::FileUtilsLinux::setResourceRoot(previousRoot);
    }
    void frame()
    {
        world.clock().advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
        ShellRunLoop::getInstance()->runDue();
    }

    /** False, with the benchmark skipped, when no GL context could be had. */
    bool ready(benchmark::State& state) const
    {
        if (!root)
            state.SkipWithError("no GL context");
        return root != nullptr;
    }

    e2d_bench::BenchHome home;
    e2d_bench::HeadlessWorld world;
    std::string previousRoot;
    std::unique_ptr<RootViewController> root;
    std::unique_ptr<DesktopBridgeBackend> backend;
};

void BM_TitleFrameWithBanner(benchmark::State& state)
{
    TitleWorld title;
    if (!title.ready(state))
        return;
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    const std::uint64_t before = e2d_bench::allocationCount();
    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    ssize_t drawCalls = 0;
    for (auto _ : state)
    {
        title.frame();
        drawCalls = renderer->getDrawnBatches();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d_bench::allocationCount() - before) / state.iterations());
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(drawCalls));
}
BENCHMARK(BM_TitleFrameWithBanner)->Unit(benchmark::kMicrosecond);

/** Screen reports alternating between two ids: 4 and 5 (rectangles, no slide) or 0 and 1
 *  (the banner's slide scheduled on the run loop, the earlier one dropped). */
void BM_SetScene(benchmark::State& state)
{
    TitleWorld title;
    if (!title.ready(state))
        return;
    const int first = static_cast<int>(state.range(0));
    const int second = static_cast<int>(state.range(1));
    int i = 0;
    for (auto _ : state)
        title.backend->setScene((++i & 1) != 0 ? first : second);
    ShellRunLoop::getInstance()->clear();
}
BENCHMARK(BM_SetScene)->Args({4, 5})->Args({0, 1})->Iterations(20000);

} // namespace
