// The story played in-process on the generated pack: one drawn frame of the play screen while a
// line types and while it waits (draw calls and heap allocations per frame), loading an act, the
// advance of one line at line 200 of the backlog (its writes included; run once with TMPDIR on a
// tmpfs and once on a disk), and the launch up to the first drawn title frame.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <chrono>
#include <string>

#include "chapters/ChapterScripts.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Value.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "screens/TitleLayer.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/LabelRPG.h"
#include "story/SaveDataManager.h"
#include "story/StageFactory.h"
#include "story/StageLayer.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameWorld.h"
#include "support/game/PackOverlay.h"
#include "support/game/RecordingAudio.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using e2d_test::GameWorld;

GameWorld::Options packOptions(const std::string& resources = VELMOR_PACK_DIR)
{
    GameWorld::Options options;
    options.frameWidth = 640;
    options.frameHeight = 1136;
    options.resources = resources;
    return options;
}

/** The play of act 1 on the generated pack, its first chapter played from its own table. */
struct StoryPlay
{
    e2d_test::GameDataHome home;
    e2d_test::RecordingAudio audio;
    GameWorld world;

    explicit StoryPlay(const GameWorld::Options& options, const ChapterScript& chapter)
        : world(options)
    {
        if (!world.ready())
            return;
        e2d_test::ScriptedTestStage::install("Stage1Layer", chapter);
        SaveDataManager::writeNewGame("奈奈", "郁田");
        world.runScene(GameScene::create(0));
    }
    ~StoryPlay() { StageFactory::forgetCreatorsForTesting(); }

    GameLayer* gameLayer() const { return world.find<GameLayer>("1"); }
    ConversationLayer* window() const { return world.find<ConversationLayer>("1/3"); }
};

void BM_StoryFrame(benchmark::State& state)
{
    const bool typing = state.range(0) == 0;
    StoryPlay play(packOptions(), stage1Script());
    if (!play.world.ready() || !play.window())
    {
        state.SkipWithError("the play did not start");
        return;
    }
    // The frame measured: the first line with a speaker's picture and name plate.
    for (int i = 0; i < 40; ++i)
    {
        StageLayer* stage = play.gameLayer()->getStageLayer();
        ConversationLayer* window = play.window();
        if (stage && stage->getChildByTag(StageLayer::kTagCharacter) && window &&
            window->getChildByTag(ConversationLayer::kTagNamePlate))
            break;
        play.world.playLine();
        play.world.advanceUntil([&play]() { return play.window() != nullptr; }, 3.0f);
    }
    // The slowest speed keeps the line typing for the whole run.
    SaveDataManager::setSettingTextSpeed(0);
    auto* label = dynamic_cast<LabelRPG*>(play.window()->getMessageLabel());
    if (!label)
    {
        state.SkipWithError("no typing label");
        return;
    }
    // The line's letters in the font's atlas first, as after the first line of a play; then the
    // line types again, slowly enough to last the whole run (0.3 s a letter).
    label->finishRunText();
    for (int i = 0; i < 3; ++i)
        play.world.drawFrame();
    label->setStringWithRunText(label->getRunText(), 0.3f);
    if (!typing)
        label->finishRunText();
    for (int i = 0; i < 10; ++i)
        play.world.drawFrame();

    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        play.world.drawFrame();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(renderer->getDrawnBatches()));
    state.counters["typing"] = benchmark::Counter(label->isFinished() ? 0 : 1);
}
BENCHMARK(BM_StoryFrame)->Arg(0)->Arg(1)->Iterations(240)->Unit(benchmark::kMicrosecond);

void BM_ActLoad(benchmark::State& state)
{
    const bool decode = state.range(0) != 0;
    e2d_test::GameDataHome home;
    e2d_test::RecordingAudio audio;
    GameWorld world(packOptions());
    if (!world.ready())
    {
        state.SkipWithError("no headless world");
        return;
    }
    e2d_test::ScriptedTestStage::install("Stage1Layer", stage1Script());
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world.runScene(e2d::Scene::create());
    e2d::TextureCache* textures = e2d::Director::getInstance()->getTextureCache();
    const std::string back = e2d::FileUtils::getInstance()->fullPathForFilename("main_back_3_1.png");
    for (auto _ : state)
    {
        if (decode)
        {
            state.PauseTiming();
            textures->removeTextureForKey(back);
            state.ResumeTiming();
        }
        GameLayer* layer = GameLayer::create();
        layer->getStageLayer()->setBackImage(3, 1);
        benchmark::DoNotOptimize(layer);
        state.PauseTiming();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    StageFactory::forgetCreatorsForTesting();
}
BENCHMARK(BM_ActLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/** What of a line's advance is measured: all of it, or one of its three parts. */
enum class Part
{
    kWhole,
    kBacklog,
    kPosition,
    kWindow,
};
const char* const kPartNames[] = {"whole advance", "backlog line only", "position batch only",
                                  "next window only"};

void BM_LineAdvanceAtLine200(benchmark::State& state)
{
    e2d_test::PackOverlay overlay(VELMOR_PACK_DIR);
    e2d::ValueVector lines;
    for (int i = 0; i < 1200; ++i)
        lines.push_back(e2d::Value(e2d::ValueMap{
            {"CHARA", e2d::Value("荷鲁斯")},
            {"MESSAGE", e2d::Value("（第" + std::to_string(i + 1) + "句）*苗字*同学，早上好……")}}));
    overlay.writePlist("plist/act1.plist",
                       e2d::Value(e2d::ValueMap{{"CONVERSATION",
                                                 e2d::Value(e2d::ValueMap{{"10", e2d::Value(lines)}})}}));
    StoryPlay play(packOptions(overlay.root()), e2d_test::ScriptedTestStage::fixtureAct1());
    if (!play.world.ready() || !play.gameLayer())
    {
        state.SkipWithError("the play did not start");
        return;
    }
    GameLayer* layer = play.gameLayer();
    // The backlog holds 200 lines before every measured advance.
    for (int i = 0; i < 200; ++i)
        layer->nextMessage();
    std::string backlog;
    if (!ConversationLogPlist::PlistRoot::readFileText(0, backlog))
    {
        state.SkipWithError("no backlog was written");
        return;
    }
    const Part part = static_cast<Part>(state.range(0));
    int line = layer->getMessageIndex();
    for (auto _ : state)
    {
        state.PauseTiming();
        ConversationLogPlist::PlistRoot::replaceFile(0, backlog);
        // The window's frames run between advances, as in play.
        play.world.step();
        ++line;
        state.ResumeTiming();
        switch (part)
        {
        case Part::kWhole:
            layer->nextMessage();
            break;
        case Part::kBacklog:
            ConversationLogPlist::logLine(10, line, "荷鲁斯", "（第几句）王同学，早上好……");
            break;
        case Part::kPosition:
            SaveDataManager::setConversationPosition(0, 10, line);
            break;
        case Part::kWindow:
            layer->removeChildByTag(GameLayer::kTagConversation);
            layer->showMessage(layer->getMessageIndex());
            break;
        }
    }
    state.SetLabel(kPartNames[state.range(0)]);
}
BENCHMARK(BM_LineAdvanceAtLine200)
    ->Arg(int(Part::kWhole))
    ->Arg(int(Part::kBacklog))
    ->Arg(int(Part::kPosition))
    ->Arg(int(Part::kWindow))
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

void BM_LaunchToFirstTitleFrame(benchmark::State& state)
{
    e2d_test::GameDataHome home;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            GameWorld world(packOptions());
            if (!world.ready())
            {
                state.SkipWithError("no headless world");
                return;
            }
            AppDelegate app;
            app.applicationDidFinishLaunching();
            world.advanceUntil([&world]() { return world.find<TitleLayer>("") != nullptr; }, 1.0f);
            world.drawFrame();
            const auto drawn = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
        }
        home.restart();
    }
}
BENCHMARK(BM_LaunchToFirstTitleFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
