// The shell's stand-ins: an idle run-loop turn (target under 200 ns, no allocation), a steady
// frame with the banner and rectangle placeholders over an empty scene (target no allocation;
// draw calls reported), reading and checking a 64 KiB remote answer (target under 2 ms), one
// analytics record, a share post of a 640 × 1136 JPEG (decode, halve, preview, PNG and text
// written), and the launch's check of the whole generated pack (7.7 MB) against its index
// (target a few milliseconds).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchHome.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/PackCheck.h"
#include "base/ShellRecords.h"
#include "base/ShellRunLoop.h"
#include "core/base/AutoreleasePool.h"
#include "core/frame/Director.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/PlaceholderAdView.h"
#include "overlay/ShellRoot.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteAnswer.h"
#include "services/SocialManager.h"
#include "support/ImageWriters.h"

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;

// Only the string from the last iteration is kept. A non-empty result means the check found damage
// in the pack, and the run is then reported as an error carrying that text instead of a timing.
void BM_PackCheck(benchmark::State& state)
{
    std::string damage;
    for (auto _ : state)
    {
        damage = PackCheck::verify(VELMOR_PACK_DIR);
        benchmark::DoNotOptimize(damage);
    }
    if (!damage.empty())
        state.SkipWithError(damage.c_str());
}
BENCHMARK(BM_PackCheck)->Unit(benchmark::kMillisecond);

// The loop holds one task due in an hour, so each runDue call inspects it and returns without
// running anything.
void BM_RunLoopIdleTurn(benchmark::State& state)
{
    ShellRunLoop loop;
    // A task far in the future: the turn looks at it and leaves it.
    loop.performBlock([] {}, 3600.0);
    // The count is sampled after the task is queued, so its setup allocations stay out of the
    // counter. The difference is divided by iterations: for example, 0 allocations over 1,000,000
    // turns gives 0.
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.runDue());
    state.counters["allocs_per_turn"] = benchmark::Counter(
        static_cast<double>(e2d_bench::allocationCount() - before) / state.iterations());
}
BENCHMARK(BM_RunLoopIdleTurn);

/** A root for the benchmarks: its overlay host attached, sheets standing at once. */
class BenchRoot : public ShellRoot
{
public:
    // retain gives this root its own reference to the host, and the destructor's release hands it
    // back. setCurrent makes this object the root that shell code finds.
    BenchRoot()
    {
        _host = OverlayHost::create();
        _host->retain();
        _host->attach();
        ShellRoot::setCurrent(this);
    }
    // The current root is cleared first, so nothing reaches this root while its host detaches and
    // is released.
    ~BenchRoot() override
    {
        ShellRoot::setCurrent(nullptr);
        _host->detach();
        _host->release();
    }
    OverlayHost* getOverlayHost() override { return _host; }
    bool getIsNeedToDisplay() const override { return true; }
    // The sheet goes straight onto the host and the callback runs synchronously. A sheet therefore
    // stands among the host's subviews as soon as the call returns, which BM_SharePost640x1136
    // relies on.
    void presentSheet(OverlayView* sheet, std::function<void()> presented) override
    {
        _host->addSubview(sheet);
        if (presented)
            presented();
    }
    void dismissSheet(OverlayView* sheet) override { sheet->removeFromSuperview(); }

private:
    OverlayHost* _host = nullptr;
};

/** A portrait 320 × 568 world with a running empty scene. */
struct ShellWorld
{
    // If the headless world is not ready, the root stays null, and each benchmark checks for that
    // and skips. One frame is drawn before the root is created.
    ShellWorld() : world(320, 568)
    {
        if (!world.ready())
            return;
        e2d::Director* director = e2d::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(320, 568,
                                                          e2d::ResolutionPolicy::FIXED_HEIGHT);
        director->runWithScene(e2d::Scene::create());
        frame();
        root.reset(new BenchRoot());
    }
    // The root is dropped before the shared run loop is cleared, so the next benchmark starts with
    // an empty queue.
    ~ShellWorld()
    {
        root.reset();
        ShellRunLoop::getInstance()->clear();
    }
    // Each frame advances the fake clock by one frame, runs the director's loop, then runs
    // whatever run-loop tasks are due.
    void frame()
    {
        world.clock().advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
        ShellRunLoop::getInstance()->runDue();
    }

    e2d_bench::HeadlessWorld world;
    std::unique_ptr<BenchRoot> root;
};

void BM_OverlayFrameWithAdPlaceholders(benchmark::State& state)
{
    ShellWorld shell;
    if (!shell.root)
    {
        state.SkipWithError("no GL context");
        return;
    }
    OverlayHost* host = shell.root->getOverlayHost();
    // The banner spans y 518 to 568, the last 50 points of the 568-point height.
    host->addSubview(PlaceholderAdView::create("N", "banner", e2d::Rect(0, 518, 320, 50)));
    OverlayView* container = OverlayView::create(e2d::Rect(0, 50, 320, 250));
    // The 300-point rectangle sits 10 points in from each side of the 320-wide container (10 + 300
    // + 10).
    container->addSubview(PlaceholderAdView::create("G", "rectangle", e2d::Rect(10, 0, 300, 250)));
    host->addSubview(container);
    // Ten warm-up frames and a pool drain keep one-time setup costs and releases out of the
    // measured frames.
    for (int i = 0; i < 10; ++i)
        shell.frame();
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    const std::uint64_t before = e2d_bench::allocationCount();
    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    ssize_t drawCalls = 0;
    for (auto _ : state)
    {
        shell.frame();
        // Only the last frame's batch count is reported.
        drawCalls = renderer->getDrawnBatches();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d_bench::allocationCount() - before) / state.iterations());
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(drawCalls));
}
BENCHMARK(BM_OverlayFrameWithAdPlaceholders)->Unit(benchmark::kMicrosecond);

void BM_RemoteAnswer64KiB(benchmark::State& state)
{
    std::string body = R"({"newsType":"1","splashType":"N","splashTypeRank":"G",)"
                       R"("splashFrequency":3,"bannerType":"S","rectangleType":"N",)"
                       R"("rectangleTypeEnd":"G","attribution":"1","incentiveRateA":1,)"
                       R"("incentiveRateU":2,"incentiveRateM":3,"videoFrequency":2,"extra":[)";
    // Each padding element is 26 characters. The loop stops once the body reaches 65,472 bytes, so
    // the final size stays under 65,536.
    while (body.size() < 64 * 1024 - 64)
        body += R"({"k":"value","n":12345.5},)";
    // A final number follows the trailing comma, then the array and the object are closed, so the
    // padded text still forms valid JSON.
    body += "0]}";
    for (auto _ : state)
    {
        // A fresh answer and reason each iteration means every parse starts from default state.
        RemoteAnswer answer;
        std::string reason;
        benchmark::DoNotOptimize(RemoteAnswer::parse(body.data(), body.size(), &answer, &reason));
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}
BENCHMARK(BM_RemoteAnswer64KiB)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsRecord(benchmark::State& state)
{
    e2d_bench::BenchHome home;
    AnalyticsManager::startAnalytics();
    for (auto _ : state)
        AnalyticsManager::reportAnalyticsWithEvent("CHAPTER_19b_梅杰德");
    // The analytics are stopped before home leaves scope at the end of the function.
    AnalyticsManager::stopForTesting();
}
BENCHMARK(BM_AnalyticsRecord)->Unit(benchmark::kMicrosecond);

void BM_SharePost640x1136(benchmark::State& state)
{
    e2d_bench::BenchHome home;
    ShellWorld shell;
    if (!shell.root)
    {
        state.SkipWithError("no GL context");
        return;
    }
    const e2d_test::Bytes rgb = e2d_test::gradientPixels(640, 1136, 3);
    const e2d_test::Bytes jpeg = e2d_test::writeJpeg(640, 1136, 3, rgb);
    const std::string path = ShellRecords::pathOf("share_image.jpg");
    // The JPEG is written under the records path that is handed to the share call.
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), out) != jpeg.size())
    {
        state.SkipWithError("cannot write the picture");
        return;
    }
    std::fclose(out);
    OverlayHost* host = shell.root->getOverlayHost();
    for (auto _ : state)
    {
        SocialManager::tweet("我正在玩的就是这个神作！Sunmir！", path, nullptr);
        // Any sheet the post opened stands among the host's subviews, and pressing its Post button
        // finishes the share inside the same iteration.
        for (OverlayView* view : host->getSubviews())
        {
            if (OverlaySheet* sheet = dynamic_cast<OverlaySheet*>(view))
                sheet->getButton("Post")->press();
        }
        // Draining the pool inside the loop frees each post's autoreleased objects within the
        // timing.
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}
BENCHMARK(BM_SharePost640x1136)->Unit(benchmark::kMillisecond);

} // namespace
