// The ui widget family, headless at 64 × 64 (run a Release tree; LP_NUM_THREADS=2 unless set):
//   BM_UiTreeFrame/0 and /1: one director frame of a clean tree of 10 containers × 100 leaves,
//     layouts and widgets (/0) or plain nodes (/1). Counter: heap allocations per frame (target
//     none).
//   BM_UiTreeVisit/0 and /1: the same trees' visit alone, what a frame spends on them. Counter:
//     ns per leaf (target: the widgets within 1.5× of the nodes).
//   BM_LinearLayoutPass: a horizontal layout of 1,000 widgets laid out again (marked dirty, then
//     doLayout, the autorelease pool drained as a frame would). Counters: ns per child per pass
//     (target ≤ 200) and allocations per pass (the manager and its copy of the elements).
//   BM_RelativeLayoutPass/0 and /1: 200 widgets, each placed beside its neighbour: forwards (all
//     placed in the first pass) or backwards (one placed per pass). Time per layout.
//   BM_LayoutClippingFrame/0, /1, /2: a layout holding a sprite, beside a sprite of another
//     texture (two draw calls to start with), not clipped, scissor-clipped or stencil-clipped.
//     Counters: draw calls (the layout adds none with the scissor and two with the stencil: the
//     level's clear and the shape), GL state queries per frame and allocations per frame.
//   BM_FocusNextMove: focus moved right along a 1,000-child horizontal layout that wraps.
//   BM_FocusPassIntoLayout: focus moved from a widget into a sibling layout of 1,000 children,
//     which picks the nearest child.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/linux/GL.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/widgets/Layout.h"
#include "ui/widgets/LayoutParameter.h"
#include "ui/widgets/Widget.h"

namespace {

using e2d::ui::Layout;
using e2d::ui::Widget;

constexpr int kSide = 64;
constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr int kTreeContainers = 10;
constexpr int kTreeLeaves = 100;

/** A headless director with a running scene, driven frame by frame. */
class UiWorld
{
public:
    UiWorld() : _world(kSide, kSide)
    {
        if (!_world.ready())
            return;
        _director = e2d::Director::getInstance();
        _scene = e2d::Scene::create();
        _director->runWithScene(_scene);
        frame();
    }

    bool ready() const { return _world.ready(); }
    e2d::Scene* scene() const { return _scene; }
    e2d::Director* director() const { return _director; }

    void frame()
    {
        _world.clock().advance(kFrameMicroseconds);
        _director->mainLoop();
    }

    /** One director frame, finished so that the rasteriser's work is counted. */
    void drawnFrame()
    {
        frame();
        glFinish();
    }

private:
    e2d_bench::HeadlessWorld _world;
    e2d::Director* _director = nullptr;
    e2d::Scene* _scene = nullptr;
};

double nanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

void perIteration(benchmark::State& state, const char* name, double total)
{
    state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

/** 10 containers × 100 leaves on the scene: layouts and widgets, or plain nodes. */
void buildTree(e2d::Scene* scene, bool widgets)
{
    for (int c = 0; c < kTreeContainers; ++c)
    {
        e2d::Node* container = widgets ? static_cast<e2d::Node*>(Layout::create())
                                       : e2d::Node::create();
        container->setContentSize(e2d::Size(kSide, kSide));
        for (int i = 0; i < kTreeLeaves; ++i)
        {
            e2d::Node* leaf = widgets ? static_cast<e2d::Node*>(Widget::create())
                                      : e2d::Node::create();
            leaf->setContentSize(e2d::Size(4, 4));
            leaf->setPosition(e2d::Vec2(static_cast<float>(i % 16) * 4.0f,
                                        static_cast<float>(i / 16) * 4.0f));
            container->addChild(leaf);
        }
        scene->addChild(container);
    }
}

/** The tree of the benchmark's argument, drawn a few times; false when there is no GL. */
bool settleTree(benchmark::State& state, UiWorld& world)
{
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return false;
    }
    buildTree(world.scene(), state.range(0) == 0);
    for (int i = 0; i < 3; ++i)
        world.frame();
    return true;
}

void BM_UiTreeFrame(benchmark::State& state)
{
    UiWorld world;
    if (!settleTree(state, world))
        return;

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame();
    perIteration(state, "allocs_per_frame",
                 static_cast<double>(e2d_bench::allocationCount() - before));
}
BENCHMARK(BM_UiTreeFrame)->Arg(0)->Arg(1)->ArgName("plain_nodes")->Unit(benchmark::kMicrosecond);

void BM_UiTreeVisit(benchmark::State& state)
{
    UiWorld world;
    if (!settleTree(state, world))
        return;
    // The frame's visit alone: the GL work of a frame (clear, present) does not depend on the
    // tree and would drown the difference.
    e2d::Renderer* renderer = world.director()->getRenderer();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        world.scene()->visit(renderer, e2d::Mat4::IDENTITY, 0);
    perIteration(state, "ns_per_leaf",
                 nanosecondsSince(start) / static_cast<double>(kTreeContainers * kTreeLeaves));
}
BENCHMARK(BM_UiTreeVisit)->Arg(0)->Arg(1)->ArgName("plain_nodes")->Unit(benchmark::kMicrosecond);

void BM_LinearLayoutPass(benchmark::State& state)
{
    UiWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    constexpr int kChildren = 1000;
    Layout* layout = Layout::create();
    layout->setContentSize(e2d::Size(kSide, kSide));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    for (int i = 0; i < kChildren; ++i)
    {
        Widget* widget = Widget::create();
        widget->setContentSize(e2d::Size(3, 3));
        layout->addChild(widget);
    }
    world.scene()->addChild(layout);
    world.frame();
    e2d::AutoreleasePool* pool = e2d::PoolManager::getInstance()->getCurrentPool();

    const std::uint64_t before = e2d_bench::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        layout->requestDoLayout();
        layout->doLayout();
        pool->clear();
    }
    const double elapsed = nanosecondsSince(start);
    perIteration(state, "ns_per_child", elapsed / kChildren);
    perIteration(state, "allocs_per_pass",
                 static_cast<double>(e2d_bench::allocationCount() - before));
}
BENCHMARK(BM_LinearLayoutPass)->Unit(benchmark::kMicrosecond);

void BM_RelativeLayoutPass(benchmark::State& state)
{
    UiWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    using Align = e2d::ui::RelativeLayoutParameter::RelativeAlign;
    const bool backwards = state.range(0) == 1;
    constexpr int kWidgets = 200;
    Layout* layout = Layout::create();
    layout->setContentSize(e2d::Size(kSide, kSide));
    layout->setLayoutType(Layout::Type::RELATIVE);
    for (int i = 0; i < kWidgets; ++i)
    {
        Widget* widget = Widget::create();
        widget->setContentSize(e2d::Size(2, 2));
        auto* parameter = e2d::ui::RelativeLayoutParameter::create();
        parameter->setRelativeName("w" + std::to_string(i));
        // Forwards each widget stands right of the one before it; backwards left of the one
        // after it, so that only one more can be placed per pass.
        const int sibling = backwards ? i + 1 : i - 1;
        if (sibling < 0 || sibling >= kWidgets)
        {
            parameter->setAlign(Align::PARENT_TOP_LEFT);
        }
        else
        {
            parameter->setAlign(backwards ? Align::LOCATION_LEFT_OF_TOPALIGN
                                          : Align::LOCATION_RIGHT_OF_TOPALIGN);
            parameter->setRelativeToWidgetName("w" + std::to_string(sibling));
        }
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
    }
    world.scene()->addChild(layout);
    world.frame();
    e2d::AutoreleasePool* pool = e2d::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state)
    {
        layout->requestDoLayout();
        layout->doLayout();
        pool->clear();
    }
}
BENCHMARK(BM_RelativeLayoutPass)->Arg(0)->Arg(1)->ArgName("backwards")
    ->Unit(benchmark::kMicrosecond);

void BM_LayoutClippingFrame(benchmark::State& state)
{
    UiWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    e2d::Texture2D* texture = e2d_bench::solidTexture("ui-bench-block", 16, 200);
    e2d::Texture2D* other = e2d_bench::solidTexture("ui-bench-other", 16, 100);
    Layout* layout = Layout::create();
    layout->setContentSize(e2d::Size(32, 32));
    layout->setPosition(e2d::Vec2(8, 8));
    if (state.range(0) > 0)
    {
        layout->setClippingType(state.range(0) == 1 ? Layout::ClippingType::SCISSOR
                                                    : Layout::ClippingType::STENCIL);
        layout->setClippingEnabled(true);
    }
    e2d::Sprite* inside = e2d::Sprite::createWithTexture(texture);
    inside->setPosition(e2d::Vec2(30, 30));
    layout->addChild(inside);
    e2d::Sprite* beside = e2d::Sprite::createWithTexture(other);
    beside->setPosition(e2d::Vec2(50, 50));
    world.scene()->addChild(layout);
    world.scene()->addChild(beside);
    e2d_bench::GLHooks hooks(false);
    for (int i = 0; i < 3; ++i)
        world.drawnFrame();

    e2d_bench::GLHooks::resetStateQueries();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.drawnFrame();
    perIteration(state, "gl_queries_per_frame",
                 static_cast<double>(e2d_bench::GLHooks::stateQueries()));
    perIteration(state, "allocs_per_frame",
                 static_cast<double>(e2d_bench::allocationCount() - before));
    state.counters["draw_calls"] =
        static_cast<double>(world.director()->getRenderer()->getDrawnBatches());
}
BENCHMARK(BM_LayoutClippingFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("clip")
    ->Unit(benchmark::kMicrosecond);

/** A horizontal layout of `count` small widgets, on the scene. */
Layout* focusRow(e2d::Node* parent, int count)
{
    Layout* layout = Layout::create();
    layout->setContentSize(e2d::Size(kSide, kSide));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    for (int i = 0; i < count; ++i)
    {
        Widget* widget = Widget::create();
        widget->setContentSize(e2d::Size(1, 1));
        layout->addChild(widget);
    }
    parent->addChild(layout);
    return layout;
}

void BM_FocusNextMove(benchmark::State& state)
{
    UiWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Layout* layout = focusRow(world.scene(), 1000);
    layout->setLoopFocus(true);
    world.frame();
    Widget* current = static_cast<Widget*>(layout->getChildren().at(0));
    current->setFocused(true);
    for (auto _ : state)
        current = current->findNextFocusedWidget(Widget::FocusDirection::RIGHT, current);
    benchmark::DoNotOptimize(current);
    current->setFocused(false);
}
BENCHMARK(BM_FocusNextMove);

void BM_FocusPassIntoLayout(benchmark::State& state)
{
    UiWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Layout* outer = Layout::create();
    outer->setContentSize(e2d::Size(kSide, kSide));
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* source = Widget::create();
    source->setContentSize(e2d::Size(1, 1));
    outer->addChild(source);
    focusRow(outer, 1000);
    world.scene()->addChild(outer);
    world.frame();
    Widget* got = nullptr;
    for (auto _ : state)
    {
        source->setFocused(true);
        got = source->findNextFocusedWidget(Widget::FocusDirection::RIGHT, source);
        got->setFocused(false);
    }
    benchmark::DoNotOptimize(got);
}
BENCHMARK(BM_FocusPassIntoLayout)->Unit(benchmark::kMicrosecond);

} // namespace
