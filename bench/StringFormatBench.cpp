/*
 * Times e2d::StringUtils::format against formatWithHeapOnly, a local formatter that allocates a
 * kMaxFormatLength-byte block on every call. Both are run on a short texture key and on a %s of
 * 4000, 50000 and 200000 characters.
 */
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/base/StringFormat.h"

namespace {

// What formatting cost before the stack buffer: every call paid for the 102400-byte block.
std::string formatWithHeapOnly(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatWithHeapOnly(const char* format, ...)
{
    // A new block on every call, freed when buffer leaves scope. vsnprintf writes at most
    // kMaxFormatLength − 1 characters plus the terminator, so a longer result is cut there, and
    // the string copies up to that terminator.
    std::unique_ptr<char[]> buffer(new char[e2d::StringUtils::kMaxFormatLength]);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.get(), e2d::StringUtils::kMaxFormatLength, format, args);
    va_end(args);
    return std::string(buffer.get());
}

/** A texture key: the everyday, short case. */
void BM_FormatShort(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
    {
        // frame++ % 100 keeps the %02d field at two digits, 00 to 99, so the key changes between
        // iterations.
        std::string s = e2d::StringUtils::format("images/chara_%02d_%s.png", frame++ % 100, "smile");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatShort);

void BM_FormatShortHeapOnly(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
    {
        std::string s = formatWithHeapOnly("images/chara_%02d_%s.png", frame++ % 100, "smile");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatShortHeapOnly);

/** Up to 16383 characters on the stack; longer: formatted twice, the second time into the heap
 *  block. */
void BM_FormatLong(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        std::string s = e2d::StringUtils::format("%s|%d", text.c_str(), 7);
        benchmark::DoNotOptimize(s);
    }
    // Counts only the %s text, not the "|7" the format adds.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatLong)->Arg(4000)->Arg(50000)->Arg(200000);

void BM_FormatLongHeapOnly(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        std::string s = formatWithHeapOnly("%s|%d", text.c_str(), 7);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatLongHeapOnly)->Arg(4000)->Arg(50000)->Arg(200000);

} // namespace
