// Image decoding at the sizes the game shows: a full-screen 640 x 1136 picture as PNG and as
// JPEG, the premultiply pass over it, and software DXT5 at 1024 x 1024.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "renderer/Image.h"
#include "renderer/image/BlockDecoders.h"
#include "support/ContainerWriters.h"
#include "support/ImageWriters.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 1136;

// A linear congruential step; the low bits of such a generator repeat quickly, so only the top 24
// bits are returned.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

/** A smooth picture with some grain, so that the PNG is not unrealistically small. */
e2d_test::Bytes screenPicture(int channels)
{
    e2d_test::Bytes pixels = e2d_test::gradientPixels(kScreenWidth, kScreenHeight, channels, channels != 4);
    // A fixed seed makes every run encode the same picture.
    uint32_t state = 12345;
    for (unsigned char& byte : pixels)
        byte = static_cast<unsigned char>(byte ^ (nextRandom(state) & 7u));
    return pixels;
}

void decodeLoop(benchmark::State& state, const e2d_test::Bytes& file)
{
    for (auto _ : state)
    {
        e2d::Image* image = new e2d::Image();
        if (!image->initWithImageData(file.data(), ssize_t(file.size())))
            state.SkipWithError("the picture does not decode");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    // Counts 4 bytes for each of the 640 x 1136 pixels, which is 2,908,160 per iteration for both
    // PNG and JPEG.
    state.SetBytesProcessed(int64_t(state.iterations()) * kScreenWidth * kScreenHeight * 4);
}

void BM_ImageDecodePngRGBA(benchmark::State& state)
{
    const e2d_test::Bytes file = e2d_test::writePng(kScreenWidth, kScreenHeight, 4, screenPicture(4));
    // File size in KiB, which shows how well the grain defeats compression.
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    decodeLoop(state, file);
}
BENCHMARK(BM_ImageDecodePngRGBA)->Unit(benchmark::kMillisecond);

void BM_ImageDecodeJpegRGB(benchmark::State& state)
{
    const e2d_test::Bytes file = e2d_test::writeJpeg(kScreenWidth, kScreenHeight, 3, screenPicture(3), 90);
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    decodeLoop(state, file);
}
BENCHMARK(BM_ImageDecodeJpegRGB)->Unit(benchmark::kMillisecond);

void BM_ImagePremultiply(benchmark::State& state)
{
    e2d_test::Bytes pixels = screenPicture(4);
    for (auto _ : state)
    {
        // Works in place on the same buffer at every iteration; ClobberMemory keeps the compiler
        // from dropping the writes.
        e2d::Image::premultiplyAlpha(pixels.data(), size_t(kScreenWidth) * kScreenHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_ImagePremultiply)->Unit(benchmark::kMillisecond);

e2d_test::Bytes dxt5Blocks(int width, int height)
{
    e2d_test::Bytes blocks;
    uint32_t state = 777;
    // Rounds each side up to whole 4 x 4 blocks: 1024 gives 256 x 256 = 65,536 blocks, and a width
    // of 5 would give 2 columns.
    const int count = ((width + 3) / 4) * ((height + 3) / 4);
    for (int i = 0; i < count; ++i)
    {
        // Covers all 64 bits with 24-bit values shifted by 40, 16 and 0; the last two overlap in
        // bits 16 to 23.
        const uint64_t alphaWord = (uint64_t(nextRandom(state)) << 40) ^ (uint64_t(nextRandom(state)) << 16) ^
                                   nextRandom(state);
        // The casts keep only the low 16 bits of each 24-bit value.
        const e2d_test::Bytes block = e2d_test::alphaBlock(alphaWord, uint16_t(nextRandom(state)),
                                                           uint16_t(nextRandom(state)), nextRandom(state));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return blocks;
}

void BM_DecodeDXT5(benchmark::State& state)
{
    const int side = 1024;
    const e2d_test::Bytes blocks = dxt5Blocks(side, side);
    std::vector<unsigned char> pixels(size_t(side) * side * 4);
    for (auto _ : state)
    {
        // Decodes into a buffer allocated once outside the loop, so the timing holds no
        // allocation.
        e2d::s3tc_decode(blocks.data(), blocks.size(), pixels.data(), side, side, e2d::S3TCDecodeFlag::DXT5);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_DecodeDXT5)->Unit(benchmark::kMillisecond);

void BM_ImageDecodeDdsDXT5(benchmark::State& state)
{
    const int side = 1024;
    const e2d_test::Bytes file = e2d_test::ddsFile(side, side, "DXT5", 1, dxt5Blocks(side, side));
    for (auto _ : state)
    {
        e2d::Image* image = new e2d::Image();
        if (!image->initWithImageData(file.data(), ssize_t(file.size())))
            state.SkipWithError("the DDS does not decode");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    // Reports the decoded RGBA size, 1024 x 1024 x 4 bytes, the same figure BM_DecodeDXT5 uses,
    // which makes the two throughputs comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_ImageDecodeDdsDXT5)->Unit(benchmark::kMillisecond);

} // namespace
