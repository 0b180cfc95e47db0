// Screens, fades and menu touches at 320 × 568 headless (run a Release tree; LP_NUM_THREADS=2
// unless set).
//   BM_MenuScreenFrame: one director frame of a screen as the game builds them: a colour layer,
//     a gradient layer and a menu of 20 image buttons from one sheet. Counters: heap allocations
//     per frame (target none) and draw calls (target 3: each layer breaks the batch, the buttons
//     share one).
//   BM_FadeFrame: a 0.8 s TransitionFade between two such screens, back and forth. The time is
//     per frame of the fade, from the frame after the switch to the frame before the hand-over
//     is scheduled; allocations are counted over the same frames. Draw calls at the middle.
//   BM_MenuTouch: a press, 10 moves and a release, as pre-made events handed to the dispatcher,
//     on the menu's first item (the hit test walks every item to reach it), the items at depth 4
//     below the scene. Counters: allocations per event and seconds per item tested.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "HeadlessWorld.h"

#include <chrono>
#include <cstdint>

#include "scene/actions/ActionManager.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/Scene.h"
#include "scene/TransitionFade.h"
#include "support/MenuScreen.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 568;
constexpr std::int64_t kFrameMicroseconds = 16667;

class ScreenWorld
{
public:
    ScreenWorld()
    {
        if (!_world.ready())
            return;
        _director = e2d::Director::getInstance();
        _sheet = e2d_test::makeButtonSheet();
        _first = e2d_test::makeMenuScreen(_sheet, 20);
        _second = e2d_test::makeMenuScreen(_sheet, 20);
        if (_first == nullptr || _second == nullptr)
            return;
        _first->retain();
        _second->retain();
        _director->runWithScene(_first);
        for (int i = 0; i < 5; ++i)
            frame();
    }

    ~ScreenWorld()
    {
        if (_first == nullptr || _second == nullptr)
            return;
        // The purge of the world exits the running scene; the other is only held here.
        _first->release();
        _second->release();
    }

    bool ready() const { return _world.ready() && _first != nullptr && _second != nullptr; }

    void frame()
    {
        _world.clock().advance(kFrameMicroseconds);
        _director->mainLoop();
    }

    e2d::Director* director() const { return _director; }
    e2d::Scene* first() const { return _first; }
    e2d::Scene* second() const { return _second; }

private:
    e2d_bench::HeadlessWorld _world{kWidth, kHeight};
    e2d::Director* _director = nullptr;
    e2d::Texture2D* _sheet = nullptr;
    e2d::Scene* _first = nullptr;
    e2d::Scene* _second = nullptr;
};

void BM_MenuScreenFrame(benchmark::State& state)
{
    ScreenWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(e2d_bench::allocationCount() - before),
                           benchmark::Counter::kAvgIterations);
    state.counters["draw_calls"] =
        static_cast<double>(world.director()->getRenderer()->getDrawnBatches());
}
BENCHMARK(BM_MenuScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_FadeFrame(benchmark::State& state)
{
    ScreenWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    e2d::Director* director = world.director();
    double seconds = 0.0;
    std::uint64_t frames = 0;
    std::uint64_t allocations = 0;
    double middleDrawCalls = 0.0;
    for (auto _ : state)
    {
        e2d::Scene* to = director->getRunningScene() == world.first() ? world.second()
                                                                       : world.first();
        auto* fade = e2d::TransitionFade::create(0.8f, to);
        director->replaceScene(fade);
        world.frame();  // the switch: the fade's layer and actions are made

        // Until the frame that ends the fade and schedules the hand-over (its one-shot timer).
        int frame = 0;
        while (fade->getChildByTag(e2d::TransitionFade::kSceneFade) != nullptr
               && director->getRunningScene() == fade && frame < 100)
        {
            e2d::Node* layer = fade->getChildByTag(e2d::TransitionFade::kSceneFade);
            if (director->getActionManager()->getNumberOfRunningActionsInTarget(layer) == 0)
                break;
            const std::uint64_t allocationsBefore = e2d_bench::allocationCount();
            const auto start = std::chrono::steady_clock::now();
            world.frame();
            const auto end = std::chrono::steady_clock::now();
            if (director->getActionManager()->getNumberOfRunningActionsInTarget(layer) == 0)
                break;  // the end of the fade: not counted
            allocations += e2d_bench::allocationCount() - allocationsBefore;
            seconds += std::chrono::duration<double>(end - start).count();
            ++frames;
            if (++frame == 24)
                middleDrawCalls = static_cast<double>(director->getRenderer()->getDrawnBatches());
        }
        for (int i = 0; i < 5 && director->getRunningScene() != to; ++i)
            world.frame();
        state.SetIterationTime(frames > 0 ? seconds / static_cast<double>(frames) : 0.0);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["draw_calls_mid"] = middleDrawCalls;
}
BENCHMARK(BM_FadeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int kMovesPerCycle = 10;
constexpr int kEventsPerCycle = kMovesPerCycle + 2;
// The press and the moves hit-test; the release does not.
constexpr int kHitTestsPerCycle = kMovesPerCycle + 1;

void BM_MenuTouch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    e2d_bench::HeadlessWorld world(kWidth, kHeight);
    if (!world.ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    e2d::Director* director = e2d::Director::getInstance();
    e2d::Scene* scene = e2d::Scene::create();
    e2d::Node* outer = e2d::Node::create();
    e2d::Node* inner = e2d::Node::create();
    scene->addChild(outer);
    outer->addChild(inner);
    std::uint64_t activations = 0;
    e2d::Vector<e2d::MenuItem*> items;
    for (int i = 0; i < count; ++i)
    {
        e2d::MenuItem* item = e2d::MenuItem::create([&activations](e2d::Ref*) { ++activations; });
        item->setContentSize(e2d::Size(10, 10));
        item->setPosition(static_cast<float>((i % 25) * 12 - 150), static_cast<float>(i / 25 * 12));
        items.pushBack(item);
    }
    e2d::Menu* menu = e2d::Menu::createWithArray(items);
    inner->addChild(menu);
    director->runWithScene(scene);
    for (int i = 0; i < 5; ++i)
    {
        world.clock().advance(kFrameMicroseconds);
        director->mainLoop();
    }

    const e2d::Vec2 target = items.at(0)->convertToWorldSpace(e2d::Vec2(5, 5));
    auto* touch = new e2d::Touch();
    auto* event = new e2d::EventTouch();
    event->addTouch(touch);
    e2d::EventDispatcher* dispatcher = director->getEventDispatcher();
    const auto post = [&](e2d::EventTouch::EventCode code, float dx) {
        touch->setTouchInfo(0, target.x + dx, kHeight - target.y);
        event->setEventCode(code);
        dispatcher->dispatchEvent(event);
    };
    const auto cycle = [&] {
        post(e2d::EventTouch::EventCode::BEGAN, 0.0f);
        for (int i = 0; i < kMovesPerCycle; ++i)
            post(e2d::EventTouch::EventCode::MOVED, static_cast<float>(i % 3));
        post(e2d::EventTouch::EventCode::ENDED, 0.0f);
    };
    cycle();

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        cycle();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_event"] = benchmark::Counter(
        static_cast<double>(allocations) / kEventsPerCycle, benchmark::Counter::kAvgIterations);
    state.counters["s_per_item"] = benchmark::Counter(
        static_cast<double>(count) * kHitTestsPerCycle,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (activations == 0)
        state.SkipWithError("the touches missed the item");
    event->release();
    touch->release();
}
BENCHMARK(BM_MenuTouch)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
