// The chapters' script calls, on act 3's chapter class over the pack the build made, the game
// running in-process as the screen tests run it:
// - endConversation of a conversation whose next starts at once (30 → 40) and of one whose next
//   waits 1.25 s (60 → 61), a delegate that plays nothing standing in for the game layer;
// - showCharacter of one line, of a conversation without a rule of the chapter (10) and of the
//   one whose classmate brings a second figure (20).
// Each call is measured twice: whole, with the engine's sprites and actions it makes, and the
// script table's share alone (the same interpreter over a stage that does nothing). Both report
// heap allocations per call; the table's share allocates none.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>

#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"
#include "chapters/Stage3Layer.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/__String.h"
#include "scene/Scene.h"
#include "story/ConversationDelegate.h"
#include "story/DictionaryObject.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameWorld.h"
#include "support/game/RecordingAudio.h"
#include "support/game/SilentStage.h"

namespace {

/** Every so many calls the actions and objects they left behind go, outside the timing. */
constexpr int kCleanEvery = 256;

/** Act 3 on the generated pack, as the game runs in-process: its chapter in a running scene,
 *  with a delegate that plays nothing and sound that is only written down. */
class ChapterWorld
{
public:
    ChapterWorld() : _world(options())
    {
        if (!_world.ready())
            return;
        e2d::Scene* scene = e2d::Scene::create();
        _world.runScene(scene);
        _chapter = Stage3Layer::create(false);
        if (!_chapter)
            return;
        _chapter->setConversationDelegate(&_delegate);
        scene->addChild(_chapter, 1, 1);
        _chapter->setBackImage(7, 1);
        _world.step(2);
        _ready = true;
    }

    bool ready() const { return _ready; }
    Stage3Layer* chapter() const { return _chapter; }

    /** The actions the calls left on the chapter and the objects they let go. */
    void clean()
    {
        _chapter->stopAllActions();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }

private:
    static e2d_test::GameWorld::Options options()
    {
        e2d_test::GameWorld::Options options;
        options.resources = VELMOR_PACK_DIR;
        return options;
    }

    e2d_test::GameDataHome _home;
    e2d_test::RecordingAudio _audio;
    e2d_test::GameWorld _world;
    ConversationDelegate _delegate;
    Stage3Layer* _chapter = nullptr;
    bool _ready = false;
};

/** A line of the classmate with her first picture, as the scenario reader hands it over. */
DictionaryObject* classmateLine()
{
    DictionaryObject* line = DictionaryObject::create();
    line->setObject(e2d::__String::create("同学"), "CHARA");
    line->setObject(e2d::__String::create("……"), "MESSAGE");
    line->setObject(e2d::__String::create("1"), "IMAGE1");
    return line;
}

/** Times `call` on every iteration and counts its heap allocations; with a world, what the
 *  calls left behind goes every so often, outside the timing. */
template <typename Call>
void measure(benchmark::State& state, const Call& call, ChapterWorld* world = nullptr)
{
    std::uint64_t allocations = 0;
    int calls = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = e2d_bench::allocationCount();
        call();
        allocations += e2d_bench::allocationCount() - before;
        if (world && ++calls % kCleanEvery == 0)
        {
            state.PauseTiming();
            world->clean();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

/** Arg 0: 30, whose next starts at once; arg 1: 60, whose next waits 1.25 s. */
int endedConversation(benchmark::State& state)
{
    const int ended = state.range(0) == 0 ? 30 : 60;
    state.SetLabel(ended == 30 ? "next at once" : "next after 1.25 s");
    return ended;
}

/** Arg: the conversation, 10 (no rule of the chapter) or 20 (the figure behind). */
int lineConversation(benchmark::State& state)
{
    const int conversation = static_cast<int>(state.range(0));
    state.SetLabel(conversation == 20 ? "with the figure behind" : "the base's picture only");
    return conversation;
}

void BM_EndConversation(benchmark::State& state)
{
    const int ended = endedConversation(state);
    ChapterWorld world;
    if (!world.ready())
        return state.SkipWithError("the chapter could not be set up on the pack");
    Stage3Layer* chapter = world.chapter();
    measure(state, [&]() { chapter->endConversation(ended); }, &world);
}
BENCHMARK(BM_EndConversation)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

/** The same ends through the interpreter alone. */
void BM_EndConversationTableOnly(benchmark::State& state)
{
    const int ended = endedConversation(state);
    e2d_test::SilentStage stage;
    measure(state, [&]() { ChapterScriptRunner(stage3Script(), stage).endConversation(ended); });
    benchmark::DoNotOptimize(stage.played);
}
BENCHMARK(BM_EndConversationTableOnly)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void BM_ShowCharacter(benchmark::State& state)
{
    const int conversation = lineConversation(state);
    ChapterWorld world;
    if (!world.ready())
        return state.SkipWithError("the chapter could not be set up on the pack");
    Stage3Layer* chapter = world.chapter();
    DictionaryObject* line = classmateLine();
    line->retain();
    measure(state, [&]() { chapter->showCharacter(conversation, 0, 4, line); }, &world);
    line->release();
}
BENCHMARK(BM_ShowCharacter)->Arg(10)->Arg(20)->Unit(benchmark::kNanosecond);

void BM_ShowCharacterTableOnly(benchmark::State& state)
{
    const int conversation = lineConversation(state);
    e2d_test::SilentStage stage;
    measure(state,
            [&]() { ChapterScriptRunner(stage3Script(), stage).showCharacter(conversation, 0, 4, nullptr); });
}
BENCHMARK(BM_ShowCharacterTableOnly)->Arg(10)->Arg(20)->Unit(benchmark::kNanosecond);

} // namespace
