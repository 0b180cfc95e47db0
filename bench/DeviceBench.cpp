// System-font text: a two-line Chinese text at 32 px drawn into an RGBA bitmap, as a label's
// texture asks for it. The faces are loaded by the first call (outside the timing); each
// iteration then measures, lays out, rasterises (with and without outline) and composes.
// Counters: bytes of bitmap per second and heap allocations per text.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>

#include "foundation/io/FileUtils.h"
#include "platform/Device.h"

namespace {

constexpr const char* kTwoLines = "体力不足。ハートが回復するまで\n少しお待ちください。";

void BM_TextBitmapCJKTwoLines(benchmark::State& state)
{
    e2d::FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 32;
    definition.fontFillColor = e2d::Color3B(255, 255, 255);
    definition.stroke.strokeEnabled = state.range(0) != 0;
    definition.stroke.strokeSize = 2.0f;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const auto draw = [&] {
        return e2d::Device::getTextureDataForText(kTwoLines, definition,
                                                  e2d::Device::TextAlign::CENTER, width, height,
                                                  premultiplied);
    };
    if (draw().isNull())
    {
        state.SkipWithError("no text bitmap: are the fonts installed?");
        return;
    }

    int64_t bytes = 0;
    const std::uint64_t allocationsBefore = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        e2d::Data data = draw();
        bytes += data.getSize();
        benchmark::DoNotOptimize(data.getBytes());
    }
    const std::uint64_t allocations = e2d_bench::allocationCount() - allocationsBefore;
    state.SetBytesProcessed(bytes);
    state.counters["allocs/text"] = benchmark::Counter(
        static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["width"] = width;
    state.counters["height"] = height;
    e2d::FileUtils::destroyInstance();
}

BENCHMARK(BM_TextBitmapCJKTwoLines)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"stroke"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
