// Textures, atlases and the texture cache, headless (LP_NUM_THREADS=2 unless set):
// - a 640 × 1136 picture from PNG (RGBA) and from JPEG (RGB): the conversion to the default
//   RGBA8888 and the upload measured apart (decoding is the image's cost, done once);
// - a 1,000-quad atlas drawn dirty (every quad re-uploaded) and clean: draw calls per draw;
// - a cached addImage: the time and heap allocations of a hit (no file is read).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "foundation/math/Mat4.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/HeadlessView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/ImageWriters.h"

namespace {

using e2d::Texture2D;

// Picture size used for both the PNG and the JPEG.
constexpr int kWidth = 640;
constexpr int kHeight = 1136;

enum Source : int
{
    kPng = 0,
    kJpeg = 1,
};

// The driver's DrawElements, saved while countingDrawElements stands in for it. s_drawCalls is the
// total over the timed loop.
void(GL_APIENTRY* s_realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
std::uint64_t s_drawCalls = 0;

void GL_APIENTRY countingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++s_drawCalls;
    // Counts, then forwards, so the drawing still happens.
    s_realDrawElements(mode, count, type, indices);
}

/** The benchmarks' headless world with RGBA8888 as the default texture format. */
class TextureWorld
{
public:
    // The body runs after _world is built. The default format is global and is not set back when
    // the world goes away.
    TextureWorld() { Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888); }
    bool ready() const { return _world.ready(); }

private:
    e2d_bench::HeadlessWorld _world{64, 64};
};

/** The picture decoded once: RGBA from PNG, RGB from JPEG. */
e2d::Image* decodePicture(int source)
{
    // PNG gets four channels and JPEG three. The same gradient is encoded to a file in memory and
    // decoded through Image, so decoding cost stays out of the benchmarks. On a failed decode the
    // image is released and nullptr is returned; otherwise the caller releases it.
    const int channels = source == kPng ? 4 : 3;
    const e2d_test::Bytes pixels = e2d_test::gradientPixels(kWidth, kHeight, channels);
    const e2d_test::Bytes file = source == kPng ? e2d_test::writePng(kWidth, kHeight, 4, pixels)
                                                : e2d_test::writeJpeg(kWidth, kHeight, 3, pixels);
    auto* image = new e2d::Image();
    if (!image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())))
    {
        image->release();
        return nullptr;
    }
    return image;
}

const char* sourceName(int source)
{
    return source == kPng ? "PNG RGBA" : "JPEG RGB";
}

void BM_TextureConvert(benchmark::State& state)
{
    e2d::Image* image = decodePicture(static_cast<int>(state.range(0)));
    if (image == nullptr)
    {
        state.SkipWithError("the picture does not decode");
        return;
    }
    // No GL work here, only the CPU conversion from the image's render format to RGBA8888,
    // repeated on the same decoded pixels.
    for (auto _ : state)
    {
        Texture2D::ConvertedPixels pixels = Texture2D::convertDataToFormat(
            image->getData(), image->getDataLen(), image->getRenderFormat(),
            Texture2D::PixelFormat::RGBA8888);
        benchmark::DoNotOptimize(pixels.data);
    }
    state.SetLabel(sourceName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * image->getDataLen());
    image->release();
}
BENCHMARK(BM_TextureConvert)->Arg(kPng)->Arg(kJpeg)->Unit(benchmark::kMicrosecond);

void BM_TextureUpload(benchmark::State& state)
{
    TextureWorld world;
    e2d::Image* image = decodePicture(static_cast<int>(state.range(0)));
    if (!world.ready() || image == nullptr)
    {
        state.SkipWithError("no headless view or no picture");
        return;
    }
    // Converted once before the loop, so each iteration measures only creating the texture from
    // RGBA8888 pixels that are already prepared, plus the wait for the driver.
    const Texture2D::ConvertedPixels pixels = Texture2D::convertDataToFormat(
        image->getData(), image->getDataLen(), image->getRenderFormat(),
        Texture2D::PixelFormat::RGBA8888);
    for (auto _ : state)
    {
        // A new texture on each iteration, released after glFinish, so no texture is kept from one
        // iteration to the next.
        auto* texture = new Texture2D();
        if (!texture->initWithData(pixels.data, pixels.length, pixels.format, kWidth, kHeight,
                                   e2d::Size()))
            state.SkipWithError("upload failed");
        // Waits for the driver to take the pixels, so the upload is inside the measure.
        glFinish();
        texture->release();
    }
    state.SetLabel(sourceName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pixels.length);
    image->release();
}
BENCHMARK(BM_TextureUpload)->Arg(kPng)->Arg(kJpeg)->Unit(benchmark::kMicrosecond);

void BM_TextureFromImage(benchmark::State& state)
{
    TextureWorld world;
    e2d::Image* image = decodePicture(static_cast<int>(state.range(0)));
    if (!world.ready() || image == nullptr)
    {
        state.SkipWithError("no headless view or no picture");
        return;
    }
    for (auto _ : state)
    {
        auto* texture = new Texture2D();
        // initWithImage does the conversion and the upload together, the two steps that the
        // benchmarks above measure separately.
        if (!texture->initWithImage(image))
            state.SkipWithError("initWithImage failed");
        glFinish();
        texture->release();
    }
    state.SetLabel(sourceName(static_cast<int>(state.range(0))));
    image->release();
}
BENCHMARK(BM_TextureFromImage)->Arg(kPng)->Arg(kJpeg)->Unit(benchmark::kMicrosecond);

void BM_AtlasDraw(benchmark::State& state)
{
    const bool dirty = state.range(0) != 0;
    TextureWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    // 2 × 2 white pixels at four bytes each, 16 bytes in all.
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255};
    auto* texture = new Texture2D();
    texture->initWithData(white, 16, Texture2D::PixelFormat::RGBA8888, 2, 2, e2d::Size());
    auto* atlas = new e2d::TextureAtlas();
    // Room for 1000 quads, each filled below at its own index.
    atlas->initWithTexture(texture, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        e2d::V3F_C4B_T2F_Quad quad;
        // Quad i is a 2 × 2 square at (i % 60, i % 50); for example, i = 123 sits at (3, 23).
        const float x = static_cast<float>(i % 60);
        const float y = static_cast<float>(i % 50);
        const e2d::Color4B colour(255, 255, 255, 255);
        quad.tl = {e2d::Vec3(x, y + 2, 0), colour, e2d::Tex2F(0, 0)};
        quad.bl = {e2d::Vec3(x, y, 0), colour, e2d::Tex2F(0, 1)};
        quad.tr = {e2d::Vec3(x + 2, y + 2, 0), colour, e2d::Tex2F(1, 0)};
        quad.br = {e2d::Vec3(x + 2, y, 0), colour, e2d::Tex2F(1, 1)};
        atlas->updateQuad(&quad, i);
    }
    // The program is bound and given its built-in uniforms once, and the timed draws use it as
    // left here.
    e2d::GLProgram* program = e2d::GLProgramCache::getInstance()->getGLProgram(
        e2d::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    program->use();
    program->setUniformsForBuiltins(e2d::Mat4::IDENTITY);
    // One draw and a wait before the hook is installed, so first-draw work stays out of the
    // counts.
    atlas->drawQuads();
    glFinish();

    s_realDrawElements = e2d::gl::entries.DrawElements;
    e2d::gl::entries.DrawElements = &countingDrawElements;
    s_drawCalls = 0;
    const std::uint64_t allocations = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        // The dirty case calls getQuads() before every draw, and that call is its only difference
        // from the clean case.
        if (dirty)
            atlas->getQuads();
        atlas->drawQuads();
        glFinish();
    }
    // Both counters are totals divided by iterations; for example, 2000 calls over 2000 iterations
    // reports 1 draw call per draw.
    state.counters["draw calls"] =
        static_cast<double>(s_drawCalls) / static_cast<double>(state.iterations());
    state.counters["allocs"] =
        static_cast<double>(e2d_bench::allocationCount() - allocations) /
        static_cast<double>(state.iterations());
    // Restored before the atlas and texture are released.
    e2d::gl::entries.DrawElements = s_realDrawElements;
    state.SetLabel(dirty ? "dirty" : "clean");
    atlas->release();
    texture->release();
}
BENCHMARK(BM_AtlasDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CachedAddImage(benchmark::State& state)
{
    TextureWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    // mkdtemp replaces XXXXXX with a unique name and creates the folder, so separate runs do not
    // share the file.
    char folder[] = "/tmp/e2d_texture_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/main_back_1_1.png";
    const e2d_test::Bytes png = e2d_test::writePng(64, 64, 4, e2d_test::gradientPixels(64, 64, 4));
    // If the file cannot be written, the first addImage below fails and the run is skipped.
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
    }
    // The search paths are replaced with the temporary folder alone and are left that way
    // afterwards.
    e2d::FileUtils::getInstance()->setSearchPaths({folder});
    e2d::TextureCache* cache = e2d::Director::getInstance()->getTextureCache();
    // The first addImage loads the picture and caches it, so every timed call is a cache hit.
    if (cache->addImage("main_back_1_1.png") == nullptr)
        state.SkipWithError("the picture does not load");
    const std::uint64_t allocations = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->addImage("main_back_1_1.png"));
    state.counters["allocs"] =
        static_cast<double>(e2d_bench::allocationCount() - allocations) /
        static_cast<double>(state.iterations());
    // The file is removed first, because rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_CachedAddImage);

} // namespace
