// The action library at steady state: N nodes, each running a RepeatForever around one of three
// kinds of action (a sequence of a move, a fade, a delay and a call; a spawn of a move and a
// shorter fade; a back-eased move), measured after every node has restarted its action at least
// once. Two views: whole director frames, and the action manager's update alone (the time per
// action step). The counters report heap allocations per frame (the target is none: restarts
// reuse their actions) and the time per node or per step.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocationCounter.h"
#include "scene/actions/Actions.h"
#include "foundation/base/AutoreleasePool.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Two seconds of frames: every kind below has completed and restarted its inner action.
constexpr int kWarmUpFrames = 120;

enum Kind : int
{
    kSequence = 0,
    kSpawn = 1,
    kEase = 2,
};

const char* kindName(int kind)
{
    static const char* const names[] = {"sequence(move,fade,delay,call)", "spawn(move,fade)",
                                        "ease back out(move)"};
    return names[kind];
}

/** A running scene of `count` nodes, each with its own endless action of the given kind. */
class ActionWorld
{
public:
    ActionWorld(int count, int kind)
    {
        e2d::Clock::install(&_clock);
        _director = e2d::Director::getInstance();
        _director->getEventDispatcher()->setEnabled(true);

        e2d::Scene* scene = e2d::Scene::create();
        for (int i = 0; i < count; ++i)
        {
            e2d::Node* node = e2d::Node::create();
            node->setPosition(static_cast<float>(i % 320), static_cast<float>(i % 568));
            scene->addChild(node);
            node->runAction(e2d::RepeatForever::create(makeAction(kind)));
        }
        _director->runWithScene(scene);
        for (int i = 0; i < kWarmUpFrames; ++i)
            frame();
    }

    ~ActionWorld()
    {
        _director->end();
        _director->mainLoop();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        e2d::Clock::install(nullptr);
    }

    void frame()
    {
        _clock.advance(kFrameMicroseconds);
        _director->mainLoop();
    }

    /** The action manager's share of a frame, without the rest of the frame. */
    void stepActions() { _director->getActionManager()->update(kFrameSeconds); }

    std::uint64_t calls() const { return _calls; }

private:
    e2d::ActionInterval* makeAction(int kind)
    {
        using namespace e2d;
        switch (kind)
        {
        case kSequence:
            return Sequence::create(MoveBy::create(0.5f, Vec2(8.0f, 0.0f)),
                                    FadeTo::create(0.25f, 100), DelayTime::create(0.25f),
                                    CallFunc::create([this] { ++_calls; }), nullptr);
        case kSpawn:
            return Spawn::create(MoveBy::create(1.0f, Vec2(0.0f, 8.0f)),
                                 FadeTo::create(0.5f, 100), nullptr);
        default:
            return EaseBackOut::create(MoveBy::create(1.0f, Vec2(8.0f, 8.0f)));
        }
    }

    e2d::VirtualClock _clock{1000000};
    e2d::Director* _director = nullptr;
    std::uint64_t _calls = 0;
};

void reportCounters(benchmark::State& state, int count, std::uint64_t allocated,
                    const char* perItem)
{
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    state.counters[perItem] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Runs `work` on a world of range(0) nodes of kind range(1) and reports its counters. */
template <class Work>
void runActionWorld(benchmark::State& state, const char* perItem, Work work)
{
    const int count = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    state.SetLabel(kindName(kind));
    ActionWorld world(count, kind);

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        work(world);
    reportCounters(state, count, e2d_bench::allocationCount() - before, perItem);
    benchmark::DoNotOptimize(world.calls());
}

/** Whole director frames: scheduler, action manager, visit and pool drain. */
void BM_ActionFrame(benchmark::State& state)
{
    runActionWorld(state, "s_per_node", [](ActionWorld& world) { world.frame(); });
}
BENCHMARK(BM_ActionFrame)
    ->ArgsProduct({{1000, 10000}, {kSequence, kSpawn, kEase}})
    ->Unit(benchmark::kMicrosecond);

/** The action manager's update alone: one step of every node's action. */
void BM_ActionStep(benchmark::State& state)
{
    runActionWorld(state, "s_per_step", [](ActionWorld& world) { world.stepActions(); });
}
BENCHMARK(BM_ActionStep)
    ->ArgsProduct({{1000, 10000}, {kSequence, kSpawn, kEase}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
