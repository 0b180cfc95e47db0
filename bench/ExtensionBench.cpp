// Scrolling lists, nine-slice sprites and the edit box through whole director frames, headless
// at 256 × 256 pixels (run a Release tree; LP_NUM_THREADS=2 unless set).
//   BM_TableScroll/N: a vertical table of N rows 4 points high in a 240 × 240 window (60 rows in
//     sight), each cell one sprite of one texture, scrolled one row a frame back and forth between
//     its ends. Counters: heap allocations per frame once warm (target 0), draw calls (target 1:
//     the cells share one), time per frame (the 10,000-row figure within 10 % of the 100-row one).
//   BM_TableReload/N: reloadData of that table; time per row.
//   BM_TableGlide: the frames of a glide after a fling (the fling's own touches not counted):
//     allocations per frame (target 0).
//   BM_Scale9Frame/{0 without the draws, 1 drawn}: 1,000 nine-slice sprites of one texture,
//     20 × 15 points each: time per sprite, allocations per frame (target 0), draw calls (target 1).
//   BM_Scale9Resize: all 1,000 resized, then a frame: layouts per sprite (target 1), sprites
//     made (target 0) and allocations per resize.
//   BM_EditBoxKeystroke/{0 ASCII, 1 CJK}: a character typed and a frame drawn, then Backspace
//     and a frame: time per keystroke.
//   BM_EditBoxIdle: frames of a box being edited with no key pressed: allocations per frame
//     (target 0).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/EditBoxImpl.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/controls/TableView.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace {

using e2d::extension::EditBox;
using e2d::extension::Scale9Sprite;
using e2d::extension::TableView;
using e2d::extension::TableViewCell;

constexpr int kSide = 256;
constexpr std::int64_t kFrameMicroseconds = 16667;
constexpr float kRowHeight = 4.0f;
constexpr float kWindow = 240.0f;

void frame(e2d_bench::HeadlessWorld& world)
{
    world.clock().advance(kFrameMicroseconds);
    e2d::Director::getInstance()->mainLoop();
}

e2d::E2DEAGLView* eaglView()
{
    return e2d::Director::getInstance()->getOpenGLView()->getEAGLView();
}

/** One-sprite rows of one texture, reused from the table's free list. */
class SpriteRows : public e2d::extension::TableViewDataSource
{
public:
    SpriteRows(int rows, e2d::Texture2D* texture) : _rows(rows), _texture(texture) {}

    e2d::Size tableCellSizeForIndex(TableView*, ssize_t) override
    {
        return e2d::Size(kWindow, kRowHeight);
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr)
        {
            cell = TableViewCell::create();
            e2d::Sprite* sprite = e2d::Sprite::createWithTexture(_texture, e2d::Rect(0, 0, 2, 2));
            sprite->setAnchorPoint(e2d::Vec2::ZERO);
            sprite->setScale(kWindow / 2, kRowHeight / 2 - 0.5f);
            cell->addChild(sprite, 0, 1);
        }
        const auto shade = static_cast<std::uint8_t>(64 + idx % 192);
        cell->getChildByTag(1)->setColor(e2d::Color3B(shade, 255 - shade, 128));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return _rows; }

private:
    int _rows;
    e2d::Texture2D* _texture;
};

/** A table of `rows` sprite rows in the middle of the view, scrolled by `step`. */
class TableWorld
{
public:
    explicit TableWorld(int rows)
    {
        if (!_world.ready())
            return;
        e2d::Texture2D* texture = e2d_bench::solidTexture("bench_rows", 2);
        if (texture == nullptr)
            return;
        _rows.reset(new SpriteRows(rows, texture));
        e2d::Scene* scene = e2d::Scene::create();
        _table = TableView::create(_rows.get(), e2d::Size(kWindow, kWindow));
        _table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        _table->reloadData();
        _table->setPosition(e2d::Vec2(8, 8));
        scene->addChild(_table);
        e2d::Director::getInstance()->runWithScene(scene);
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < 3; ++i)
            frame(_world);
    }

    bool ready() const { return _table != nullptr; }
    TableView* table() const { return _table; }
    e2d_bench::HeadlessWorld& world() { return _world; }

    /** One row further, turning back at either end. */
    void scrollOneRow()
    {
        const float top = _table->minContainerOffset().y;
        float y = _table->getContentOffset().y + _direction * kRowHeight;
        if (y > 0 || y < top)
        {
            _direction = -_direction;
            y = _table->getContentOffset().y + _direction * kRowHeight;
        }
        _table->setContentOffset(e2d::Vec2(0, y));
        frame(_world);
    }

private:
    e2d_bench::HeadlessWorld _world{kSide, kSide};
    std::unique_ptr<SpriteRows> _rows;
    TableView* _table = nullptr;
    float _direction = 1.0f;
};

void allocationsPerIteration(benchmark::State& state, std::uint64_t allocations,
                             const char* name = "allocs_per_frame")
{
    state.counters[name] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_TableScroll(benchmark::State& state)
{
    TableWorld world(static_cast<int>(state.range(0)));
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    // Warm: the free list and every container have reached their size.
    for (int i = 0; i < 200; ++i)
        world.scrollOneRow();

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.scrollOneRow();
    allocationsPerIteration(state, e2d_bench::allocationCount() - before);
    state.counters["draws_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d::Director::getInstance()->getRenderer()->getDrawnBatches()));
    state.counters["cells"] =
        benchmark::Counter(static_cast<double>(world.table()->getUsedCells().size()));
}
BENCHMARK(BM_TableScroll)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TableReload(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    TableWorld world(rows);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    for (auto _ : state)
        world.table()->reloadData();
    state.counters["s_per_row"] = benchmark::Counter(
        static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableReload)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TableGlide(benchmark::State& state)
{
    TableWorld world(10000);
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    constexpr int kGlideFrames = 30;
    e2d::E2DEAGLView* view = eaglView();
    const std::intptr_t id[] = {1};
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.table()->setContentOffset(e2d::Vec2(0, -20000));
        // A fling upwards: past the threshold, then 40 points in one step, then release.
        float x[] = {100};
        float y[] = {200};
        view->touchesBegan(1, id, x, y);
        y[0] = 170;
        view->touchesMoved(1, id, x, y);
        y[0] = 130;
        view->touchesMoved(1, id, x, y);
        view->touchesEnded(1, id, x, y);
        frame(world.world()); // the glide's timer starts counting
        state.ResumeTiming();

        const std::uint64_t before = e2d_bench::allocationCount();
        for (int i = 0; i < kGlideFrames; ++i)
            frame(world.world());
        allocations += e2d_bench::allocationCount() - before;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / kGlideFrames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TableGlide)->Unit(benchmark::kMicrosecond);

/** Counts its layouts. */
class CountingScale9Sprite : public Scale9Sprite
{
public:
    static CountingScale9Sprite* create(e2d::SpriteFrame* frame)
    {
        auto* sprite = new CountingScale9Sprite();
        sprite->initWithSpriteFrame(frame);
        sprite->autorelease();
        return sprite;
    }
    static int layouts;

protected:
    void updatePositions() override
    {
        ++layouts;
        Scale9Sprite::updatePositions();
    }
};
int CountingScale9Sprite::layouts = 0;

class Scale9World
{
public:
    Scale9World()
    {
        if (!_world.ready())
            return;
        e2d::Texture2D* texture = e2d_bench::solidTexture("bench_nine", 6);
        if (texture == nullptr)
            return;
        e2d::SpriteFrame* frameOf =
            e2d::SpriteFrame::createWithTexture(texture, e2d::Rect(0, 0, 6, 6));
        e2d::Scene* scene = e2d::Scene::create();
        for (int i = 0; i < kCount; ++i)
        {
            auto* sprite = CountingScale9Sprite::create(frameOf);
            sprite->setPosition(e2d::Vec2(static_cast<float>(20 + (i * 7) % 200),
                                          static_cast<float>(20 + (i * 13) % 200)));
            sprite->setContentSize(e2d::Size(20, 15));
            scene->addChild(sprite);
            _sprites.push_back(sprite);
        }
        e2d::Director::getInstance()->runWithScene(scene);
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < 3; ++i)
            frame(_world);
    }

    static constexpr int kCount = 1000;
    bool ready() const { return !_sprites.empty(); }
    e2d_bench::HeadlessWorld& world() { return _world; }
    const std::vector<Scale9Sprite*>& sprites() const { return _sprites; }

private:
    e2d_bench::HeadlessWorld _world{kSide, kSide};
    std::vector<Scale9Sprite*> _sprites;
};

void BM_Scale9Frame(benchmark::State& state)
{
    const bool rendererOnly = state.range(0) == e2d_bench::kRendererOnly;
    state.SetLabel(rendererOnly ? "without the draws" : "drawn");
    Scale9World world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d_bench::GLHooks hooks(rendererOnly);
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        frame(world.world());
    allocationsPerIteration(state, e2d_bench::allocationCount() - before);
    state.counters["draws_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d::Director::getInstance()->getRenderer()->getDrawnBatches()));
    state.counters["s_per_sprite"] = benchmark::Counter(
        Scale9World::kCount,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Scale9Frame)
    ->Arg(e2d_bench::kRendererOnly)
    ->Arg(e2d_bench::kDriverDraws)
    ->Unit(benchmark::kMicrosecond);

void BM_Scale9Resize(benchmark::State& state)
{
    Scale9World world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    CountingScale9Sprite::layouts = 0;
    std::int64_t resizes = 0;
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        const float width = 20.0f + static_cast<float>(resizes % 2) * 10;
        for (Scale9Sprite* sprite : world.sprites())
            sprite->setContentSize(e2d::Size(width, 15));
        frame(world.world());
        ++resizes;
    }
    allocationsPerIteration(state, e2d_bench::allocationCount() - before, "allocs_per_resize");
    state.counters["layouts_per_sprite"] = benchmark::Counter(
        static_cast<double>(CountingScale9Sprite::layouts) / Scale9World::kCount,
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Scale9Resize)->Unit(benchmark::kMicrosecond);

/** A box being edited in the middle of the view. */
class EditWorld
{
public:
    EditWorld()
    {
        if (!_world.ready())
            return;
        e2d::Texture2D* texture = e2d_bench::solidTexture("bench_box", 30);
        if (texture == nullptr)
            return;
        e2d::Scene* scene = e2d::Scene::create();
        Scale9Sprite* background = Scale9Sprite::createWithSpriteFrame(
            e2d::SpriteFrame::createWithTexture(texture, e2d::Rect(0, 0, 30, 30)));
        _box = EditBox::create(e2d::Size(135, 25), background);
        _box->setPosition(e2d::Vec2(128, 128));
        _box->setFont("", 16);
        _box->setFontColor(e2d::Color3B::BLACK);
        _box->setText("郁田");
        scene->addChild(_box);
        e2d::Director::getInstance()->runWithScene(scene);
        for (int i = 0; i < 3; ++i)
            frame(_world);
        _box->getEditBoxImpl()->openKeyboard();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < 3; ++i)
            frame(_world);
    }

    bool ready() const { return _box != nullptr; }
    e2d_bench::HeadlessWorld& world() { return _world; }

private:
    e2d_bench::HeadlessWorld _world{kSide, kSide};
    EditBox* _box = nullptr;
};

void BM_EditBoxKeystroke(benchmark::State& state)
{
    const bool cjk = state.range(0) == 1;
    state.SetLabel(cjk ? "CJK" : "ASCII");
    EditWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    e2d::E2DEAGLView* view = eaglView();
    const std::uint32_t character = cjk ? 0x5948 : 'a'; // 奈
    for (auto _ : state)
    {
        view->onCharacter(character);
        frame(world.world());
        view->onKey(e2d::ViewKey::Backspace);
        frame(world.world());
    }
    state.counters["s_per_keystroke"] = benchmark::Counter(
        2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EditBoxKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EditBoxIdle(benchmark::State& state)
{
    EditWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view");
        return;
    }
    // Over a whole blink or more, so both caret phases are in it.
    for (int i = 0; i < 90; ++i)
        frame(world.world());
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        frame(world.world());
    allocationsPerIteration(state, e2d_bench::allocationCount() - before);
}
BENCHMARK(BM_EditBoxIdle)->Unit(benchmark::kMicrosecond);

} // namespace
