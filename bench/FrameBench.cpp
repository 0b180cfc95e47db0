// One frame of the engine at steady state: N nodes, each with a per-frame update, a timer and a
// running interval action, and N listeners of a custom event posted every frame; then the same
// with one kind of work at a time, and the bare tree for a baseline. The counters report heap
// allocations per frame (the target is none) and the time per frame per node.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>

#include "scene/actions/Action.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr const char* kBenchEvent = "bench_event";

/** Runs for as long as any benchmark and moves its target a little each step. */
class DriftAction : public e2d::ActionInterval
{
public:
    static DriftAction* create()
    {
        DriftAction* action = new DriftAction();
        action->initWithDuration(1.0e9f);
        action->autorelease();
        return action;
    }
    DriftAction* clone() const override { return create(); }
    DriftAction* reverse() const override { return create(); }
    void update(float t) override
    {
        if (_target != nullptr)
            _target->setPositionX(t);
    }
};

class BenchNode : public e2d::Node
{
public:
    static BenchNode* create()
    {
        BenchNode* node = new BenchNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float dt) override { _updated += dt; }
    void tick(float dt) { _ticked += dt; }

private:
    float _updated = 0.0f;
    float _ticked = 0.0f;
};

/** What each node of the scene carries. */
enum Work : int
{
    kAll = 0,
    kUpdates = 1,
    kTimers = 2,
    kActions = 3,
    kListeners = 4,
    kTreeOnly = 5,
};

const char* workName(int work)
{
    static const char* const names[] = {"all", "updates", "timers", "actions", "listeners",
                                        "tree only"};
    return names[work];
}

/** A director with a scene of `count` nodes and the chosen work (for listeners: `count` listeners
 *  of a custom event that a per-frame callback posts), run past its first frames. */
class FrameWorld
{
public:
    explicit FrameWorld(int count, int work = kAll)
    {
        e2d::Clock::install(&_clock);
        _director = e2d::Director::getInstance();
        e2d::EventDispatcher* dispatcher = _director->getEventDispatcher();
        dispatcher->setEnabled(true);

        e2d::Scene* scene = e2d::Scene::create();
        for (int i = 0; i < count; ++i)
        {
            BenchNode* node = BenchNode::create();
            node->setPosition(static_cast<float>(i % 320), static_cast<float>(i % 568));
            scene->addChild(node);
            if (work == kAll || work == kUpdates)
                node->scheduleUpdate();
            if (work == kAll || work == kTimers)
                node->schedule(static_cast<e2d::SEL_SCHEDULE>(&BenchNode::tick), 0.0f);
            if (work == kAll || work == kActions)
                node->runAction(DriftAction::create());
            if (work == kAll || work == kListeners)
                dispatcher->addCustomEventListener(kBenchEvent,
                                                   [this](e2d::EventCustom*) { ++_received; });
        }
        _event = new e2d::EventCustom(kBenchEvent);
        _director->getScheduler()->schedulePerFrame(
            [this, dispatcher](float) { dispatcher->dispatchEvent(_event); }, this, 0, false);

        _director->runWithScene(scene);
        for (int i = 0; i < 10; ++i)
            frame();
    }

    ~FrameWorld()
    {
        _director->end();
        _director->mainLoop();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        _event->release();
        e2d::Clock::install(nullptr);
    }

    void frame()
    {
        _clock.advance(kFrameMicroseconds);
        _director->mainLoop();
    }

    e2d::EventDispatcher* dispatcher() const { return _director->getEventDispatcher(); }
    e2d::EventCustom* event() const { return _event; }
    std::uint64_t received() const { return _received; }

private:
    e2d::VirtualClock _clock{1000000};
    e2d::Director* _director = nullptr;
    e2d::EventCustom* _event = nullptr;
    std::uint64_t _received = 0;
};

void BM_Frame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int work = static_cast<int>(state.range(1));
    state.SetLabel(workName(work));
    FrameWorld world(count, work);

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // Seconds per frame and node: the rate of node-frames, inverted.
    state.counters["s_per_node"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(world.received());
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{100, 1000, 10000}, {kAll, kUpdates, kTimers, kActions, kListeners, kTreeOnly}})
    ->Unit(benchmark::kMicrosecond);

/** One post of the custom event to its N listeners, outside the frame. */
void BM_CustomEventDispatch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    FrameWorld world(count, kListeners);

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.dispatcher()->dispatchEvent(world.event());
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["s_per_listener"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(world.received());
}
BENCHMARK(BM_CustomEventDispatch)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
