// Touch delivery at steady state: N one-by-one listeners on the nodes of a tree in the running
// scene, sorted once by the first delivery, and one all-at-once listener. Each iteration posts one
// finger's BEGAN, MOVED and ENDED with the same touch object and event, as a reused address would.
//   through:    every listener claims the touch and lets it go on, so every listener gets every
//               phase and the all-at-once listener gets it too.
//   swallowing: every listener swallows but only the back-most claims, so each phase walks every
//               listener before the touch is taken out of the all-at-once set.
// Counters: heap allocations per touch event (the target is none) and seconds per touch event
// per listener.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchAllAtOnce.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr int kFanOut = 4;
constexpr int kEventsPerIteration = 3;

enum Mode : int
{
    kThrough = 0,
    kSwallowing = 1,
};

class TouchWorld
{
public:
    TouchWorld(int count, int mode)
    {
        e2d::Clock::install(&_clock);
        _director = e2d::Director::getInstance();
        _dispatcher = _director->getEventDispatcher();
        _dispatcher->setEnabled(true);

        // A tree of `count` nodes, some drawn behind their parent, each with a listener.
        e2d::Scene* scene = e2d::Scene::create();
        std::vector<e2d::Node*> nodes;
        nodes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            e2d::Node* node = e2d::Node::create();
            e2d::Node* parent = i == 0 ? scene : nodes[static_cast<size_t>((i - 1) / kFanOut)];
            parent->addChild(node, i % 3 - 1);
            nodes.push_back(node);

            auto* listener = e2d::EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(mode == kSwallowing);
            listener->onTouchBegan = [this, listener, mode](e2d::Touch*, e2d::Event*) {
                ++_calls;
                _lastOffered = listener;
                return mode == kThrough || listener == _claimer;
            };
            listener->onTouchMoved = [this](e2d::Touch*, e2d::Event*) { ++_calls; };
            listener->onTouchEnded = [this](e2d::Touch*, e2d::Event*) { ++_calls; };
            _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        }

        auto* all = e2d::EventListenerTouchAllAtOnce::create();
        auto countTouches = [this](const std::vector<e2d::Touch*>& touches, e2d::Event*) {
            _calls += touches.size();
        };
        all->onTouchesBegan = countTouches;
        all->onTouchesMoved = countTouches;
        all->onTouchesEnded = countTouches;
        _dispatcher->addEventListenerWithSceneGraphPriority(all, scene);

        _director->runWithScene(scene);
        for (int i = 0; i < 10; ++i)
            frame();

        _touch = new e2d::Touch();
        _touch->setTouchInfo(0, 100.0f, 200.0f);
        _event = new e2d::EventTouch();
        _event->addTouch(_touch);

        if (mode == kSwallowing)
        {
            // Nobody claims yet: the listener offered the touch last is the back-most one.
            post(e2d::EventTouch::EventCode::BEGAN);
            post(e2d::EventTouch::EventCode::ENDED);
            _claimer = _lastOffered;
        }
        cycle();
    }

    ~TouchWorld()
    {
        _director->end();
        _director->mainLoop();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        _event->release();
        _touch->release();
        e2d::Clock::install(nullptr);
    }

    /** One finger down, moved and up. */
    void cycle()
    {
        post(e2d::EventTouch::EventCode::BEGAN);
        _touch->setTouchInfo(0, 101.0f, 201.0f);
        post(e2d::EventTouch::EventCode::MOVED);
        post(e2d::EventTouch::EventCode::ENDED);
    }

    std::uint64_t calls() const { return _calls; }

private:
    void frame()
    {
        _clock.advance(kFrameMicroseconds);
        _director->mainLoop();
    }

    void post(e2d::EventTouch::EventCode code)
    {
        _event->setEventCode(code);
        _dispatcher->dispatchEvent(_event);
    }

    e2d::VirtualClock _clock{1000000};
    e2d::Director* _director = nullptr;
    e2d::EventDispatcher* _dispatcher = nullptr;
    e2d::EventListenerTouchOneByOne* _claimer = nullptr;
    e2d::EventListenerTouchOneByOne* _lastOffered = nullptr;
    e2d::Touch* _touch = nullptr;
    e2d::EventTouch* _event = nullptr;
    std::uint64_t _calls = 0;
};

void BM_TouchDispatch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    state.SetLabel(mode == kSwallowing ? "swallowing" : "through");
    TouchWorld world(count, mode);

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.cycle();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    state.counters["allocs_per_event"] =
        benchmark::Counter(static_cast<double>(allocations) / kEventsPerIteration,
                           benchmark::Counter::kAvgIterations);
    // Seconds per touch event and listener: the rate of event-listeners, inverted.
    state.counters["s_per_listener"] = benchmark::Counter(
        static_cast<double>(count) * kEventsPerIteration,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(world.calls());
}
BENCHMARK(BM_TouchDispatch)
    ->ArgsProduct({{10, 100, 1000}, {kThrough, kSwallowing}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
