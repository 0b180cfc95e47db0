// The option and energy screens in-process on the generated pack, headless at 640 × 1136:
// - building each screen over an empty scene once its sheets and pictures are cached (time and
//   heap allocations per screen);
// - steady drawn frames with the loading screen climbing and the mascot walking, with the
//   settings screen open and with an album still up: heap allocations per frame, draw calls, and
//   the texture runs of the visible tree in drawing order (sprites of one texture in a row make
//   one run; labels, colour layers and the gauge's bar draw on their own).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdint>
#include <string>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/LayerColor.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "screens/AlbumLayer.h"
#include "screens/EnergyLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/HelpLayer.h"
#include "screens/ItemLayer.h"
#include "screens/LoadingLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/StoreLayer.h"
#include "story/SaveDataManager.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameWorld.h"
#include "support/game/RecordingAudio.h"
#include "support/game/ScopedRecordingBridge.h"
#include "text/Label.h"

namespace {

using e2d_test::GameWorld;

// Each value doubles as the benchmark argument: DenseRange(kLoading, kHelp) runs 0 to 7, and
// screenName indexes its table by the same number, so the two orders must match.
enum Screen
{
    kLoading,
    kSettingsFourRows,
    kSettingsFiveRows,
    kAlbum,
    kItems,
    kOffer,
    kProfile,
    kHelp,
};

const char* screenName(int screen)
{
    // One entry per Screen value in enum order; for example, argument 4 (kItems) labels the run
    // "item screen".
    static const char* const names[] = {"loading",  "settings, 4 rows", "settings, 5 rows",
                                        "album",    "item screen",      "video offer",
                                        "profile",  "help"};
    return names[screen];
}

/** The generated pack with every still unlocked and an item held. */
struct ScreensWorld
{
    // Members are built in declaration order, so the data home, the recording audio and the bridge
    // exist before GameWorld is constructed and are destroyed after it.
    e2d_test::GameDataHome home;
    e2d_test::RecordingAudio audio;
    e2d_test::ScopedRecordingBridge bridge;
    GameWorld world;
    e2d::Scene* scene = nullptr;

    // options() is static because it runs in the initializer list, before any member of this
    // object may be used.
    ScreensWorld() : world(options())
    {
        if (!world.ready())
            return;
        // Sets the still flag for 4 pages × 7 indexes, 28 pairs in all, before any screen is made.
        for (int page = 1; page <= 4; ++page)
        {
            for (int index = 1; index <= 7; ++index)
                SaveDataManager::setStillRemoval(page, index, true);
        }
        SaveDataManager::setEnergyItem(3);
        scene = e2d::Scene::create();
        // Constructed only when the world is ready; otherwise scene stays null, and callers must
        // check world.ready() before touching it.
        world.runScene(scene);
    }

    static GameWorld::Options options()
    {
        GameWorld::Options options;
        options.frameWidth = 640;
        options.frameHeight = 1136;
        options.resources = VELMOR_PACK_DIR;
        return options;
    }

    /** The screen, autoreleased. */
    e2d::Node* make(int screen)
    {
        // Any value outside kLoading to kItems, kOffer and kProfile falls to the default and
        // builds the help screen.
        switch (screen)
        {
        case kLoading:
            return LoadingLayer::create(nullptr);
        case kSettingsFourRows:
        case kSettingsFiveRows:
            // The two settings variants differ only in the clear count saved before creation: 1
            // gives the five-row screen, 0 the four-row one.
            SaveDataManager::setClearCount(screen == kSettingsFiveRows ? 1 : 0);
            return GameSettingLayer::create();
        case kAlbum:
            return AlbumLayer::create();
        case kItems:
            return ItemLayer::create(nullptr);
        case kOffer:
            return StoreLayer::create();
        case kProfile:
            return ProfileLayer::create();
        default:
            return HelpLayer::create();
        }
    }
};

/** Texture runs of the visible tree in drawing order. */
class RunCounter
{
public:
    // The window size bounds onWindow's test and is in the same units as the world-space corners
    // it is compared with.
    explicit RunCounter(const e2d::Size& window) : _window(window) {}

    int count(e2d::Node* root)
    {
        // _last starts at 0 so that the first textured sprite always opens a new run.
        _runs = 0;
        _last = 0;
        walk(root);
        return _runs;
    }

private:
    void apart()
    {
        // A node that draws on its own is one run and also breaks the current texture run: sprite
        // of texture 5, colour layer, sprite of texture 5 gives 3 runs.
        ++_runs;
        _last = 0;
    }

    void texture(unsigned int name)
    {
        // Consecutive sprites of one texture share a run: names 5, 5, 7, 5 give 3 runs.
        if (name != _last)
            ++_runs;
        _last = name;
    }

    bool onWindow(e2d::Node* node) const
    {
        const e2d::Size size = node->getContentSize();
        // Only the two corners (0, 0) and (width, height) are mapped; the node counts as on the
        // window when their box overlaps it, with the edges themselves treated as off.
        const e2d::Vec2 a = node->convertToWorldSpace(e2d::Vec2::ZERO);
        const e2d::Vec2 b = node->convertToWorldSpace(e2d::Vec2(size.width, size.height));
        return std::max(a.x, b.x) > 0 && std::min(a.x, b.x) < _window.width &&
               std::max(a.y, b.y) > 0 && std::min(a.y, b.y) < _window.height;
    }

    void self(e2d::Node* node)
    {
        // Progress timers and colour layers are tested before the sprite branch, so either type is
        // always counted apart. An empty label adds nothing, and nodes of other types add nothing
        // either.
        if (dynamic_cast<e2d::ProgressTimer*>(node) || dynamic_cast<e2d::LayerColor*>(node))
            apart();
        else if (auto* label = dynamic_cast<e2d::Label*>(node))
        {
            if (!label->getString().empty())
                apart();
        }
        else if (auto* sprite = dynamic_cast<e2d::Sprite*>(node))
        {
            if (sprite->getTexture() && onWindow(sprite))
                texture(sprite->getTexture()->getName());
        }
    }

    // An invisible node hides its whole subtree. Children are sorted first, so that the walk
    // follows drawing order: children with negative local z come before the node itself, the rest
    // after it.
    void walk(e2d::Node* node)
    {
        if (!node->isVisible())
            return;
        node->sortAllChildren();
        const auto& children = node->getChildren();
        ptrdiff_t i = 0;
        // A label's own children are never walked; the label alone is counted in self.
        const bool leaf = dynamic_cast<e2d::Label*>(node) != nullptr;
        for (; !leaf && i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
            walk(children.at(i));
        self(node);
        for (; !leaf && i < children.size(); ++i)
            walk(children.at(i));
    }

    e2d::Size _window;
    int _runs = 0;
    unsigned int _last = 0;
};

void BM_BuildOptionScreen(benchmark::State& state)
{
    const int screen = static_cast<int>(state.range(0));
    state.SetLabel(screenName(screen));
    ScreensWorld w;
    if (!w.world.ready())
    {
        state.SkipWithError("no headless world");
        return;
    }
    // Once first: the sheets, pictures and font atlases are cached afterwards.
    e2d::Node* first = w.make(screen);
    w.scene->addChild(first);
    w.world.drawFrame();
    first->removeFromParent();
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();

    std::uint64_t allocations = 0;
    // Only creating the screen and adding it to the scene is timed and counted. Removing it and
    // clearing the autorelease pool happen with timing paused, so every pass starts from the same
    // cached state.
    for (auto _ : state)
    {
        const std::uint64_t before = e2d_bench::allocationCount();
        e2d::Node* node = w.make(screen);
        w.scene->addChild(node);
        allocations += e2d_bench::allocationCount() - before;
        state.PauseTiming();
        node->removeFromParent();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["allocs_per_build"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildOptionScreen)
    ->DenseRange(kLoading, kHelp)
    ->Unit(benchmark::kMillisecond);

void BM_OptionScreenFrame(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    // Indexed by the argument 0 to 2 from DenseRange(0, 2), in the same order as the branches
    // below.
    static const char* const labels[] = {"loading climbing, mascot walking", "settings open",
                                         "album still up"};
    state.SetLabel(labels[which]);
    ScreensWorld w;
    if (!w.world.ready())
    {
        state.SkipWithError("no headless world");
        return;
    }
    LoadingLayer* loading = nullptr;
    if (which == 0)
    {
        loading = LoadingLayer::create(nullptr);
        w.scene->addChild(loading);
        // Into the first climb: the gauge changes every frame.
        w.world.advance(loading->getPacing().durations[0] + 0.05f);
    }
    else if (which == 1)
    {
        w.scene->addChild(GameSettingLayer::create());
        w.world.advance(1.0f); // the share panel has slid in
    }
    else
    {
        AlbumLayer* album = AlbumLayer::create();
        w.scene->addChild(album);
        w.world.step(2);
        // Opens the first thumbnail through the menu found by tag, then advances long enough for
        // the still to be up.
        album->thumbnailTouched(album->getChildByTag(AlbumLayer::kTagMenu)
                                    ->getChildByTag(AlbumLayer::kTagThumbnail));
        w.world.advance(1.1f);
    }
    // Three frames before counting, so that work done once after setup falls outside the measured
    // frames.
    for (int i = 0; i < 3; ++i)
        w.world.drawFrame();

    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    // Measured against the design size, so that off-window sprites are left out of the texture
    // runs.
    RunCounter runs(w.world.designSize());
    const std::uint64_t before = e2d_bench::allocationCount();
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        w.world.drawFrame();
        ++frames;
    }
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(renderer->getDrawnBatches()));
    // The runs come from the tree as it stands after the last measured frame.
    state.counters["texture_runs"] = benchmark::Counter(static_cast<double>(runs.count(w.scene)));
    if (loading)
        state.counters["still_climbing"] =
            benchmark::Counter(frames / 60.0 < loading->getPacing().total ? 1 : 0);
}
// Fewer frames than the shortest loading lasts, so that the gauge climbs throughout.
BENCHMARK(BM_OptionScreenFrame)->DenseRange(0, 2)->Iterations(120)->Unit(benchmark::kMicrosecond);

} // namespace
