// The effect nodes at steady state, headless (LP_NUM_THREADS=2 unless set):
// - particle update alone at 1,000 and 10,000 live particles (gravity, gravity with spinning
//   quads, radius): time per live particle per frame and heap allocations;
// - particle frames: one emitter of 10,000, or four of 1,000 with their own textures: time per
//   frame, draw calls, bytes uploaded and allocations per frame;
// - clipping frames at 320 × 568 and 640 × 1136 with 0, 1, 2 and 4 nested levels (a sprite
//   stencil and a full-screen sprite child each): time per frame, draw calls and GL queries per
//   level, allocations; and the level's clear alone, per megapixel;
// - a progress timer whose percentage changes every frame, and an unchanged draw node: bytes
//   uploaded and allocations per frame.
// Frames are the director's own (update, visit, render) on a virtual clock, finished with glFinish
// so that the software rasteriser's work is counted.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "foundation/math/Color.h"
#include "platform/linux/GL.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr float kFrameSeconds = 1.0f / 60.0f;

/** A director drawing into a headless view of the given size, driven frame by frame on a virtual
 *  clock, with the GL counters installed. */
class EffectsWorld
{
public:
    EffectsWorld(int width, int height) : _world(width, height)
    {
        if (!_world.ready())
            return;
        e2d::Clock::install(&_clock);
        _hooks = std::make_unique<e2d_bench::GLHooks>(false);
    }

    ~EffectsWorld()
    {
        if (!_world.ready())
            return;
        // The director's last pass runs after this clock is gone.
        e2d::Clock::install(nullptr);
        _hooks.reset();
    }

    bool ready() const { return _world.ready(); }

    void run(e2d::Scene* scene, int warmUpFrames)
    {
        e2d::Director::getInstance()->runWithScene(scene);
        for (int i = 0; i < warmUpFrames; ++i)
            frame();
    }

    void frame()
    {
        _clock.advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
        glFinish();
    }

private:
    e2d_bench::HeadlessWorld _world;
    e2d::VirtualClock _clock{1000000};
    std::unique_ptr<e2d_bench::GLHooks> _hooks;
};

/** Runs the measured frames, each after `beforeFrame`, and reports the heap allocations and the
 *  bytes uploaded per frame. */
template <typename BeforeFrame>
void measureFrames(benchmark::State& state, EffectsWorld& world, BeforeFrame beforeFrame)
{
    e2d_bench::GLHooks::resetUploadedBytes();
    e2d_bench::GLHooks::resetStateQueries();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        beforeFrame();
        world.frame();
    }
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(e2d_bench::GLHooks::uploadedBytes()),
                                                           benchmark::Counter::kAvgIterations);
}

enum Emitter : int
{
    kGravity = 0,
    kGravitySpinning = 1,
    kRadius = 2,
};

const char* emitterName(int kind)
{
    static const char* const names[] = {"gravity", "gravity, spinning", "radius"};
    return names[kind];
}

/** An emitter that keeps `count` particles alive: each lives 2 s, `count` ÷ 2 are born a second. */
e2d::ParticleSystemQuad* steadyEmitter(int count, int kind)
{
    e2d::ParticleSystemQuad* system = e2d::ParticleSystemQuad::createWithTotalParticles(count);
    system->setDuration(e2d::ParticleSystem::DURATION_INFINITY);
    system->setLife(2.0f);
    system->setLifeVar(0.0f);
    system->setEmissionRate(static_cast<float>(count) / 2.0f);
    system->setPosition(8.0f, 8.0f);
    system->setPosVar(e2d::Vec2(6.0f, 6.0f));
    system->setStartSize(2.0f);
    system->setEndSize(1.0f);
    system->setStartColor(e2d::Color4F(1.0f, 0.5f, 0.5f, 1.0f));
    system->setEndColor(e2d::Color4F(1.0f, 1.0f, 1.0f, 0.0f));
    system->setAngleVar(180.0f);
    if (kind == kRadius)
    {
        system->setEmitterMode(e2d::ParticleSystem::Mode::RADIUS);
        system->setStartRadius(6.0f);
        system->setEndRadius(0.0f);
        system->setRotatePerSecond(90.0f);
        system->setRotatePerSecondVar(30.0f);
    }
    else
    {
        system->setSpeed(4.0f);
        system->setSpeedVar(2.0f);
        system->setGravity(e2d::Vec2(0.0f, -1.0f));
        system->setRadialAccel(1.0f);
        system->setTangentialAccel(1.0f);
        if (kind == kGravitySpinning)
        {
            system->setStartSpinVar(180.0f);
            system->setEndSpin(360.0f);
        }
    }
    return system;
}

void BM_ParticleUpdate(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    state.SetLabel(emitterName(kind));
    EffectsWorld world(16, 16);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::ParticleSystemQuad* system = steadyEmitter(count, kind);
    system->retain();
    for (int i = 0; i < 180; ++i)
        system->update(kFrameSeconds);

    std::uint64_t live = 0;
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        system->update(kFrameSeconds);
        live += static_cast<std::uint64_t>(system->getParticleCount());
    }
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    system->release();

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["live"] =
        benchmark::Counter(static_cast<double>(live), benchmark::Counter::kAvgIterations);
    // Seconds per live particle and frame: the rate of particle updates, inverted.
    state.counters["s_per_particle"] = benchmark::Counter(
        static_cast<double>(live), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleUpdate)
    ->ArgsProduct({{1000, 10000}, {kGravity, kGravitySpinning, kRadius}})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticleFrame(benchmark::State& state)
{
    const int emitters = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    state.SetLabel(std::to_string(emitters) + " emitter(s) of " + std::to_string(count));
    EffectsWorld world(16, 16);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::Scene* scene = e2d::Scene::create();
    for (int i = 0; i < emitters; ++i)
    {
        e2d::ParticleSystemQuad* system = steadyEmitter(count, kGravitySpinning);
        // Each emitter its own picture: nothing batches across them.
        system->setTexture(e2d_bench::solidTexture("emitter" + std::to_string(i), 8,
                                                      static_cast<std::uint8_t>(200 + i)));
        scene->addChild(system);
    }
    world.run(scene, 180);
    measureFrames(state, world, [] {});
    state.counters["draws_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d::Director::getInstance()->getRenderer()->getDrawnBatches()));
}
BENCHMARK(BM_ParticleFrame)->Args({1, 10000})->Args({4, 1000})->Unit(benchmark::kMicrosecond);

/** `levels` clipping nodes, each inside the previous, each with a disc-sized sprite stencil and a
 *  full-screen sprite child; without levels the full-screen sprite alone. */
e2d::Scene* clippingScene(int levels, int width, int height)
{
    e2d::Texture2D* white = e2d_bench::solidTexture("white", 4, 255);
    auto fullScreen = [white, width, height]() {
        e2d::Sprite* sprite = e2d::Sprite::createWithTexture(white);
        sprite->setAnchorPoint(e2d::Vec2::ZERO);
        sprite->setScale(static_cast<float>(width) / 4.0f, static_cast<float>(height) / 4.0f);
        return sprite;
    };
    e2d::Scene* scene = e2d::Scene::create();
    e2d::Node* parent = scene;
    for (int level = 0; level < levels; ++level)
    {
        e2d::Sprite* stencil = e2d::Sprite::createWithTexture(white);
        stencil->setPosition(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
        stencil->setScale(static_cast<float>(width) / 8.0f);
        e2d::ClippingNode* clip = e2d::ClippingNode::create(stencil);
        clip->setInverted(level % 2 == 1);
        clip->addChild(fullScreen());
        parent->addChild(clip);
        parent = clip;
    }
    if (levels == 0)
        scene->addChild(fullScreen());
    return scene;
}

void BM_ClippingFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = width == 320 ? 568 : 1136;
    const int levels = static_cast<int>(state.range(1));
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " +
                   std::to_string(levels) + " level(s)");
    EffectsWorld world(width, height);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    world.run(clippingScene(levels, width, height), 30);
    measureFrames(state, world, [] {});
    const double frames = static_cast<double>(state.iterations());
    const double draws =
        static_cast<double>(e2d::Director::getInstance()->getRenderer()->getDrawnBatches());
    state.counters["draws_per_frame"] = benchmark::Counter(draws);
    if (levels > 0)
    {
        // The clear, the stencil and the level's full-screen child.
        state.counters["draws_per_level"] = benchmark::Counter(draws / levels);
        state.counters["queries_per_level"] =
            benchmark::Counter(static_cast<double>(e2d_bench::GLHooks::stateQueries()) / frames / levels);
    }
}
BENCHMARK(BM_ClippingFrame)
    ->ArgsProduct({{320, 640}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);

/** One level's clear of its bit: the full-viewport rectangle that fails the stencil test. */
void BM_StencilLevelClear(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = width == 320 ? 568 : 1136;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    EffectsWorld world(width, height);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::Director* director = e2d::Director::getInstance();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(1);
    glStencilFunc(GL_NEVER, 1, 1);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    director->pushMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (auto _ : state)
    {
        e2d::DrawPrimitives::drawSolidRect(e2d::Vec2(-1, -1), e2d::Vec2(1, 1), e2d::Color4F::WHITE);
        glFinish();
    }
    director->popMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glDisable(GL_STENCIL_TEST);

    // Seconds per megapixel cleared.
    const double megapixels = static_cast<double>(width) * height / 1.0e6;
    state.counters["s_per_MP"] = benchmark::Counter(
        megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Wall time: the software rasteriser fills on threads of its own.
BENCHMARK(BM_StencilLevelClear)
    ->Arg(320)
    ->Arg(640)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

enum Shape : int
{
    kProgressRadial = 0,
    kProgressBar = 1,
    kDrawNode = 2,
};

/** A timer whose percentage changes every frame, or a draw node that never changes. */
void BM_SelfDrawingFrame(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    static const char* const names[] = {"progress timer, radial", "progress timer, bar",
                                        "draw node, unchanged"};
    state.SetLabel(names[shape]);
    EffectsWorld world(16, 16);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::Scene* scene = e2d::Scene::create();
    e2d::ProgressTimer* timer = nullptr;
    if (shape == kDrawNode)
    {
        e2d::DrawNode* node = e2d::DrawNode::create();
        const e2d::Vec2 square[] = {e2d::Vec2(2, 2), e2d::Vec2(14, 2), e2d::Vec2(14, 14),
                                    e2d::Vec2(2, 14)};
        node->drawPolygon(square, 4, e2d::Color4F::GREEN, 0.0f, e2d::Color4F::GREEN);
        scene->addChild(node);
    }
    else
    {
        e2d::Sprite* sprite =
            e2d::Sprite::createWithTexture(e2d_bench::solidTexture("gauge", 16, 255));
        timer = e2d::ProgressTimer::create(sprite);
        timer->setType(shape == kProgressBar ? e2d::ProgressTimer::Type::BAR
                                             : e2d::ProgressTimer::Type::RADIAL);
        timer->setMidpoint(shape == kProgressBar ? e2d::Vec2(0, 0) : e2d::Vec2(0.5f, 0.5f));
        timer->setBarChangeRate(e2d::Vec2(1, 0));
        timer->setPosition(8.0f, 8.0f);
        scene->addChild(timer);
    }
    world.run(scene, 5);
    // Every shape once before counting: the driver compiles what it meets for the first time.
    int step = 0;
    for (int i = 0; i < 202; ++i)
    {
        if (timer)
            timer->setPercentage(static_cast<float>(step++ % 101));
        world.frame();
    }

    measureFrames(state, world, [timer, &step] {
        if (timer)
            timer->setPercentage(static_cast<float>(step++ % 101));
    });
}
BENCHMARK(BM_SelfDrawingFrame)
    ->Arg(kProgressRadial)
    ->Arg(kProgressBar)
    ->Arg(kDrawNode)
    ->Unit(benchmark::kMicrosecond);

} // namespace
