// The renderer's frame at N one-quad commands of one material, each with its own matrix: submit
// (init + addCommand), sort, batch and draw, on the VAO path and on the plain path, with every
// global order 0 and with random positive orders (the sort's cost). Headless at 16 × 16 pixels so
// that filling costs nothing; run with LP_NUM_THREADS=2 (set here unless already set). Counters:
// time per quad, draw calls, bytes uploaded and heap allocations per frame.
// Mesa's software driver shades every vertex on the calling thread inside glDrawElements; the
// "renderer only" runs answer glDrawElements with nothing to show what the renderer itself costs.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "platform/Configuration.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/HeadlessView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/NoVAOSupport.h"

namespace {

enum Path : int
{
    kVAO = 0,
    kPlain = 1,
};

enum Orders : int
{
    kZeroOrders = 0,
    kRandomOrders = 1,
};

using e2d_bench::kDriverDraws;
using e2d_bench::kRendererOnly;

/** A director drawing into a 16 × 16 headless view, and a renderer of the chosen path fed N
 *  one-quad commands a frame. */
class RendererWorld
{
public:
    RendererWorld(int count, int path, int orders, int draws)
    {
        if (!_world.ready())
            return;
        e2d::Director* director = e2d::Director::getInstance();
        _renderer = director->getRenderer();
        if (path == kPlain)
        {
            e2d_test::ScopedNoVAOSupport noVAO;
            _plain = std::make_unique<e2d::Renderer>();
            _plain->initGLView();
            _renderer = _plain.get();
        }

        glGenTextures(1, &_texture);
        e2d::GLStateCache::bindTexture2D(_texture);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        _state = e2d::GLProgramState::getOrCreateWithGLProgramName(
            e2d::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

        std::mt19937 random(12345);
        std::uniform_real_distribution<float> positive(1.0f, 1000.0f);
        _quads.resize(static_cast<std::size_t>(count));
        _commands.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            e2d::V3F_C4B_T2F_Quad& quad = _quads[static_cast<std::size_t>(i)];
            const e2d::Color4B colour(255, 255, 255, 255);
            quad.tl = {e2d::Vec3(0, 2, 0), colour, e2d::Tex2F(0, 0)};
            quad.bl = {e2d::Vec3(0, 0, 0), colour, e2d::Tex2F(0, 1)};
            quad.tr = {e2d::Vec3(2, 2, 0), colour, e2d::Tex2F(1, 0)};
            quad.br = {e2d::Vec3(2, 0, 0), colour, e2d::Tex2F(1, 1)};
            e2d::Mat4 mv;
            e2d::Mat4::createTranslation(static_cast<float>(i % 14), static_cast<float>(i % 13),
                                         0.0f, &mv);
            _matrices.push_back(mv);
            _orders.push_back(orders == kRandomOrders ? positive(random) : 0.0f);
        }

        _hooks = std::make_unique<e2d_bench::GLHooks>(draws == kRendererOnly);
    }

    ~RendererWorld()
    {
        _hooks.reset();
        if (!_world.ready())
            return;
        _plain.reset();
        e2d::GLStateCache::deleteTexture(_texture);
    }

    bool ready() const { return _world.ready() && _state != nullptr; }

    void frame()
    {
        const std::size_t count = _commands.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            _commands[i].init(_orders[i], _texture, _state, e2d::BlendFunc::DISABLE, &_quads[i], 1,
                              _matrices[i]);
            _renderer->addCommand(&_commands[i]);
        }
        _renderer->render();
        // What the present would do: hand the frame to the driver.
        glFlush();
    }

    e2d::Renderer* renderer() const { return _renderer; }

private:
    e2d_bench::HeadlessWorld _world{16, 16};
    std::unique_ptr<e2d::Renderer> _plain;
    e2d::Renderer* _renderer = nullptr;
    GLuint _texture = 0;
    e2d::GLProgramState* _state = nullptr;
    std::vector<e2d::V3F_C4B_T2F_Quad> _quads;
    std::vector<e2d::QuadCommand> _commands;
    std::vector<e2d::Mat4> _matrices;
    std::vector<float> _orders;
    std::unique_ptr<e2d_bench::GLHooks> _hooks;
};

void BM_RendererFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    const int orders = static_cast<int>(state.range(2));
    const int draws = static_cast<int>(state.range(3));
    state.SetLabel(std::string(path == kVAO ? "VAO" : "plain") +
                   (orders == kRandomOrders ? ", random orders" : ", order 0") +
                   (draws == kRendererOnly ? ", renderer only" : ""));
    RendererWorld world(count, path, orders, draws);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.frame();

    e2d_bench::GLHooks::resetUploadedBytes();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(e2d_bench::GLHooks::uploadedBytes()),
                           benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(world.renderer()->getDrawnBatches()));
    state.counters["s_per_quad"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RendererFrame)
    ->ArgsProduct({{1000, 10000, 50000},
                   {kVAO, kPlain},
                   {kZeroOrders, kRandomOrders},
                   {kDriverDraws, kRendererOnly}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
