// Sprites through the whole director pass, headless at 16 × 16 pixels so that filling costs
// nothing (LP_NUM_THREADS=2 unless set): N sprites of one texture inside the view, standalone,
// in batch nodes of at most 16,384, or standalone over two textures alternating in runs of 64;
// static, moved (setPosition on each) or moved and turned (setPosition and setRotation on each)
// before every frame; with real draws, and with
// glDrawElements answered by nothing to show the engine's own cost. Counters: time per sprite,
// draw calls, bytes uploaded and heap allocations per frame.
// Also: the action manager's step over 10,000 sprites each repeating an 8-frame Animate, and
// loading a sprite sheet of 1,000 frames (format 2), first and repeated.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/actions/Actions.h"
#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/linux/GL.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/SheetWriter.h"

namespace {

// The values double as benchmark arguments and as indexes into layoutName's table, so they must
// stay 0 to 2.
enum Layout : int
{
    kStandalone = 0,
    kBatched = 1,
    kTwoTextures = 2,
};

// The values index the motions label table in BM_SpriteFrame, so they must stay 0 to 2.
enum Motion : int
{
    kStatic = 0,
    kMoving = 1,
    kRotating = 2,
};

using e2d_bench::kDriverDraws;
using e2d_bench::kRendererOnly;

// In the two-texture layout, i / kRun odd selects the second texture: sprites 0–63 use the first,
// 64–127 the second, 128–191 the first, and so on.
constexpr int kRun = 64;
constexpr std::int64_t kFrameMicroseconds = 16667;

/** A 2 × 2 texture of one colour, kept by the texture cache. */
e2d::Texture2D* solidTexture(const std::string& key, unsigned char red)
{
    // Each of the 4 pixels takes 4 bytes, giving 16 bytes for the 2 × 2 image.
    const unsigned char pixels[16] = {red, 255, 255, 255, red, 255, 255, 255,
                                      red, 255, 255, 255, red, 255, 255, 255};
    // The image is released whether or not it loaded. The function returns null if loading fails,
    // which SpriteWorld checks.
    auto* image = new e2d::Image();
    e2d::Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof pixels, 2, 2, 8, true))
        texture = e2d::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

/** A director drawing a scene of N sprites in the chosen layout into a 16 × 16 view. */
class SpriteWorld
{
public:
    // On any early return, _ready stays false and the benchmark skips.
    SpriteWorld(int count, int layout)
    {
        if (!_world.ready())
            return;
        e2d::Director* director = e2d::Director::getInstance();
        e2d::Texture2D* first = solidTexture("bench_first", 255);
        e2d::Texture2D* second = solidTexture("bench_second", 0);
        if (!first || !second)
            return;

        e2d::Scene* scene = e2d::Scene::create();
        e2d::SpriteBatchNode* batch = nullptr;
        for (int i = 0; i < count; ++i)
        {
            e2d::Texture2D* texture = layout == kTwoTextures && (i / kRun) % 2 == 1 ? second : first;
            e2d::Sprite* sprite = e2d::Sprite::createWithTexture(texture, e2d::Rect(0, 0, 2, 2));
            sprite->setPosition(place(i, 0));
            if (layout == kBatched)
            {
                // A new batch node starts when none exists or the current one holds MAX_CAPACITY
                // children. Batch nodes always take the first texture, which every sprite uses in
                // this layout.
                if (!batch || batch->getChildrenCount() == e2d::TextureAtlas::MAX_CAPACITY)
                {
                    batch = e2d::SpriteBatchNode::createWithTexture(first, 0);
                    scene->addChild(batch);
                    ++_batches;
                }
                batch->addChild(sprite);
            }
            else
            {
                scene->addChild(sprite);
            }
            // The scene owns the sprites; _sprites only holds pointers for moving them.
            _sprites.push_back(sprite);
        }
        director->runWithScene(scene);
        // Autoreleased setup objects are freed here rather than inside a measured frame.
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        _ready = true;
    }

    bool ready() const { return _ready; }
    int batches() const { return _batches; }

    /** Inside the 16 × 16 view, a little different every frame. */
    static e2d::Vec2 place(int i, int frame)
    {
        return e2d::Vec2(static_cast<float>(1 + (i + frame) % 14),
                         static_cast<float>(1 + (i * 7 + frame) % 14));
    }

    // _frame is incremented first, so the first moved frame already differs from the constructor's
    // frame-0 placement. For example, i = 1 at frame 2 turns to (13 + 14) % 360 = 27 degrees.
    void frame(int motion)
    {
        ++_frame;
        if (motion != kStatic)
        {
            const int count = static_cast<int>(_sprites.size());
            for (int i = 0; i < count; ++i)
            {
                e2d::Sprite* sprite = _sprites[static_cast<size_t>(i)];
                sprite->setPosition(place(i, _frame));
                if (motion == kRotating)
                    sprite->setRotation(static_cast<float>((i * 13 + _frame * 7) % 360));
            }
        }
        _world.clock().advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
    }

private:
    // Declared first, the headless world is built before the constructor body runs and is
    // destroyed after everything else.
    e2d_bench::HeadlessWorld _world{16, 16};
    std::vector<e2d::Sprite*> _sprites;
    int _frame = 0;
    int _batches = 0;
    bool _ready = false;
};

const char* layoutName(int layout)
{
    static const char* const names[] = {"standalone", "batched", "two textures"};
    // The layout must be 0 to 2.
    return names[layout];
}

void BM_SpriteFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int layout = static_cast<int>(state.range(1));
    const int motion = static_cast<int>(state.range(2));
    const bool rendererOnly = state.range(3) == kRendererOnly;
    static const char* const motions[] = {", static", ", moving", ", moving and turning"};
    state.SetLabel(std::string(layoutName(layout)) + motions[motion] +
                   (rendererOnly ? ", without the draws" : ""));

    SpriteWorld world(count, layout);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    // The hooks stay installed for this scope. In renderer-only runs the draws go nowhere, so only
    // the engine's own work is timed.
    e2d_bench::GLHooks hooks(rendererOnly);
    for (int i = 0; i < 3; ++i)
        world.frame(motion);

    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    // Upload bytes and allocations are counted from here, after three warm-up frames.
    e2d_bench::GLHooks::resetUploadedBytes();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame(motion);
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    // kAvgIterations divides the total by the iteration count, giving a per-frame figure.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(e2d_bench::GLHooks::uploadedBytes()),
                           benchmark::Counter::kAvgIterations);
    // This is the batch count of the last frame only.
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(renderer->getDrawnBatches()));
    if (layout == kBatched)
        state.counters["batch_nodes"] = benchmark::Counter(static_cast<double>(world.batches()));
    // The sprite count, multiplied by iterations, becomes a rate over elapsed time and is then
    // inverted. For example, 10,000 sprites at 2 ms a frame gives 2e-7 s per sprite.
    state.counters["s_per_sprite"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The product gives 3 × 3 × 3 × 2 = 54 runs.
BENCHMARK(BM_SpriteFrame)
    ->ArgsProduct({{1000, 10000, 50000},
                   {kStandalone, kBatched, kTwoTextures},
                   {kStatic, kMoving, kRotating},
                   {kRendererOnly, kDriverDraws}})
    ->Unit(benchmark::kMicrosecond);

/** The action manager's step over N sprites, each repeating an 8-frame Animate of 0.1 s a
 *  frame. */
void BM_AnimateStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    e2d_bench::HeadlessWorld world(16, 16);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::Texture2D* texture = solidTexture("bench_animate", 255);
    e2d::Vector<e2d::SpriteFrame*> frames;
    for (int i = 0; i < 8; ++i)
        frames.pushBack(e2d::SpriteFrame::createWithTexture(texture, e2d::Rect(0, 0, 1, 1 + i % 2)));
    e2d::Animation* animation = e2d::Animation::createWithSpriteFrames(frames, 0.1f);

    e2d::Scene* scene = e2d::Scene::create();
    for (int i = 0; i < count; ++i)
    {
        e2d::Sprite* sprite = e2d::Sprite::createWithSpriteFrame(frames.at(0));
        scene->addChild(sprite);
        sprite->runAction(e2d::RepeatForever::create(e2d::Animate::create(animation)));
    }
    e2d::Director* director = e2d::Director::getInstance();
    director->runWithScene(scene);
    // Two director frames let the scene start and its actions take hold. Three direct updates then
    // follow as warm-up.
    for (int i = 0; i < 2; ++i)
    {
        world.clock().advance(kFrameMicroseconds);
        director->mainLoop();
    }
    e2d::ActionManager* actions = director->getActionManager();
    for (int i = 0; i < 3; ++i)
        actions->update(1.0f / 60.0f);

    const std::uint64_t before = e2d_bench::allocationCount();
    // Only the action manager's update is timed, with no drawing. At 0.1 s a frame, one 8-frame
    // cycle spans 48 steps of 1/60 s.
    for (auto _ : state)
        actions->update(1.0f / 60.0f);
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;

    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["s_per_sprite"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimateStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

/** A 1,000-frame format-2 sheet in a temporary folder, removed afterwards. */
class SheetOnDisk
{
public:
    SheetOnDisk()
    {
        char pattern[] = "/tmp/e2d_sprite_bench_XXXXXX";
        // mkdtemp fills in the X's and creates the folder. On failure the folder stays empty and
        // ok stays false.
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        e2d_test::SheetWriter writer;
        for (int i = 0; i < 1000; ++i)
        {
            e2d_test::SheetPicture picture;
            picture.name = "frame_" + std::to_string(i) + ".png";
            picture.width = 3;
            picture.height = 2;
            // Every third picture is rotated: 334 of the 1,000.
            picture.rotated = i % 3 == 0;
            // Each picture is 3 × 2 pixels at 4 bytes each, giving 24 bytes of 255.
            picture.rgba.assign(static_cast<size_t>(picture.width * picture.height * 4), 255);
            writer.add(picture);
        }
        ok = writer.write(folder + "/sheet.plist", folder + "/sheet.png", 2);
    }
    // The error_code overload means a failed removal does not throw from the destructor.
    ~SheetOnDisk()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    SheetOnDisk(const SheetOnDisk&) = delete;
    SheetOnDisk& operator=(const SheetOnDisk&) = delete;

    std::string folder;
    bool ok = false;
};

void BM_LoadSheet(benchmark::State& state)
{
    // With argument 0, the frame cache is destroyed outside the timing, so every timed load reads
    // the list again. With argument 1, the list is added to a cache that already holds it.
    const bool repeat = state.range(0) == 1;
    state.SetLabel(repeat ? "list already loaded" : "list read, image cached");
    e2d_bench::HeadlessWorld world(16, 16);
    SheetOnDisk sheet;
    if (!world.ready() || !sheet.ok)
    {
        state.SkipWithError("no headless view or no sheet");
        return;
    }
    const std::string list = sheet.folder + "/sheet.plist";
    e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(list);
    // frame_999.png is the last name written, so finding it confirms the whole sheet was read.
    if (!e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName("frame_999.png"))
    {
        state.SkipWithError("the sheet did not load");
        return;
    }
    for (auto _ : state)
    {
        if (!repeat)
        {
            state.PauseTiming();
            e2d::SpriteFrameCache::destroyInstance();
            state.ResumeTiming();
        }
        e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(list);
    }
    // Each iteration loads 1,000 frames, so the inverted rate gives the seconds spent per frame.
    state.counters["s_per_frame"] = benchmark::Counter(
        1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
