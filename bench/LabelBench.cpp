// Labels, headless at 640 × 1136 pixels with the story's 320 × 568 design and content scale 2
// (LP_NUM_THREADS=2 unless set), WenQuanYi Micro Hei 16 (32-pixel glyphs):
// - the story screen: a message of about 200 characters of Chinese and Latin (width 280, left and
//   top aligned) and a name label, redrawn every frame: their visit and commands with
//   glDrawElements answered by nothing (CPU), and a whole director frame with real draws (wall);
//   draw calls (at most 2, one page, else the run is an error) and heap allocations per frame;
// - a full layout of a 50-, 200- and 800-character text whose letters are known: time per
//   character;
// - typing one character per update through a 50-, 200- and 800-character text after
//   reserveText: mean time per update, heap allocations per update (the first, a full layout
//   of one character, left out), and how many updates took the appended path;
// - the director's statistics display on and off over the story screen: frame cost and draw
//   calls.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/TestFonts.h"
#include "support/Utf8.h"
#include "text/Label.h"

namespace {

using e2d::Label;

constexpr std::int64_t kFrameMicroseconds = 16667;

/** Code points of mixed Chinese and Latin, cut to `count`. */
std::u32string storyText(size_t count)
{
    const std::u32string pieces =
        U"夜色渐深，王宫的长廊里只剩下烛火。Horus 停下脚步，回头看着你。"
        U"\"You came all this way,\" he said. 你点了点头，心里却有说不出的不安。"
        U"风从窗外吹进来，带着尼罗河的气息。The night was long, and the stars were low. ";
    std::u32string text;
    while (text.size() < count)
        text += pieces;
    text.resize(count);
    return text;
}

/** The story design on a 640 × 1136 headless view, and a running scene. */
class LabelWorld
{
public:
    LabelWorld()
    {
        if (!_world.ready())
            return;
        _font = e2d_test::testFontPath(e2d_test::TestFont::WenQuanYiMicroHei);
        if (_font.empty())
            return;
        e2d::Director* director = e2d::Director::getInstance();
        director->setContentScaleFactor(2.0f);
        director->getOpenGLView()->setDesignResolutionSize(320, 568,
                                                           e2d::ResolutionPolicy::FIXED_HEIGHT);
        _scene = e2d::Scene::create();
        director->runWithScene(_scene);
        frame();
        frame();
        _ready = true;
    }

    bool ready() const { return _ready; }
    e2d::Scene* scene() const { return _scene; }
    const std::string& font() const { return _font; }

    /** A message label as the story's window makes it. */
    Label* message(const std::string& text)
    {
        Label* label = Label::createWithTTF(text, _font, 16, e2d::Size(280, 0));
        if (label == nullptr)
            return nullptr;
        label->setAnchorPoint(e2d::Vec2(0, 1));
        label->setPosition(e2d::Vec2(20, 160));
        label->setTextColor(e2d::Color4B::BLACK);
        return label;
    }

    void frame()
    {
        _world.clock().advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
    }

private:
    e2d_bench::HeadlessWorld _world{640, 1136};
    std::string _font;
    e2d::Scene* _scene = nullptr;
    bool _ready = false;
};

enum Measure : int
{
    kVisitAndCommands = 0,
    kDirectorFrame = 1,
};

void BM_StoryScreen(benchmark::State& state)
{
    const bool wholeFrame = state.range(0) == kDirectorFrame;
    state.SetLabel(wholeFrame ? "director frame, real draws (wall)"
                              : "visit + commands, draws answered by nothing (CPU)");
    LabelWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view or no WenQuanYi Micro Hei");
        return;
    }
    Label* message = world.message(e2d_test::utf8Of(storyText(200)));
    Label* name = Label::createWithTTF("荷鲁斯", world.font(), 16);
    if (message == nullptr || name == nullptr)
    {
        state.SkipWithError("the labels cannot be made");
        return;
    }
    name->setPosition(e2d::Vec2(60, 190));
    name->setTextColor(e2d::Color4B::BLACK);
    world.scene()->addChild(message);
    world.scene()->addChild(name);
    world.frame();
    world.frame();
    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    if (renderer->getDrawnBatches() > 2 || message->getBatchNodes().size() != 1)
    {
        state.SkipWithError("the story screen takes more than one page or two draw calls");
        return;
    }

    e2d_bench::GLHooks hooks(!wholeFrame);
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
    {
        if (wholeFrame)
        {
            world.frame();
        }
        else
        {
            world.scene()->visit(renderer, e2d::Mat4::IDENTITY, 0);
            renderer->render();
        }
    }
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(renderer->getDrawnBatches()));
    state.counters["letters"] = benchmark::Counter(message->getShownLetterCount());
}
BENCHMARK(BM_StoryScreen)->Arg(kVisitAndCommands)->Arg(kDirectorFrame)->Unit(benchmark::kMicrosecond);

void BM_FullLayout(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    LabelWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view or no WenQuanYi Micro Hei");
        return;
    }
    // Two texts that are not extensions of each other: every update is a full layout.
    const std::u32string text = storyText(count);
    std::u32string other = text;
    other[0] = U'晨';
    const std::string texts[2] = {e2d_test::utf8Of(text), e2d_test::utf8Of(other)};
    Label* label = world.message(texts[1]);
    label->retain();
    label->getContentSize();
    label->setString(texts[0]);
    label->getContentSize();
    int which = 1;
    for (auto _ : state)
    {
        label->setString(texts[which]);
        label->getContentSize();
        which ^= 1;
    }
    state.counters["s_per_char"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["appended"] = benchmark::Counter(label->getAppendLayoutCount());
    label->release();
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_FullLayout)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_TypeText(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    LabelWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view or no WenQuanYi Micro Hei");
        return;
    }
    const std::u32string text = storyText(count);
    std::vector<std::string> prefixes;
    for (size_t k = 1; k <= count; ++k)
        prefixes.push_back(e2d_test::utf8Of(text.substr(0, k)));
    Label* label = world.message("");
    label->retain();
    label->reserveText(count);
    // Every letter in the atlas first.
    label->setString(prefixes.back());
    label->getContentSize();

    std::uint64_t allocations = 0;
    unsigned int appendedBefore = label->getAppendLayoutCount();
    for (auto _ : state)
    {
        label->setString(std::string());
        label->getContentSize();
        label->setString(prefixes[0]);
        label->getContentSize();
        const std::uint64_t before = e2d_bench::allocationCount();
        for (size_t k = 1; k < count; ++k)
        {
            label->setString(prefixes[k]);
            label->getContentSize();
        }
        allocations += e2d_bench::allocationCount() - before;
    }
    state.counters["s_per_update"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_update"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(count - 1),
        benchmark::Counter::kAvgIterations);
    state.counters["appended_share"] = benchmark::Counter(
        static_cast<double>(label->getAppendLayoutCount() - appendedBefore)
            / static_cast<double>(count),
        benchmark::Counter::kAvgIterations);
    label->release();
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TypeText)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_StatsDisplay(benchmark::State& state)
{
    const bool on = state.range(0) != 0;
    state.SetLabel(on ? "statistics on" : "statistics off");
    LabelWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view or no WenQuanYi Micro Hei");
        return;
    }
    Label* message = world.message(e2d_test::utf8Of(storyText(200)));
    world.scene()->addChild(message);
    e2d::Director::getInstance()->setDisplayStats(on);
    e2d_bench::GLHooks hooks(true);
    for (int i = 0; i < 3; ++i)
        world.frame();
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        world.frame();
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] = benchmark::Counter(
        static_cast<double>(e2d::Director::getInstance()->getRenderer()->getDrawnBatches()));
    e2d::Director::getInstance()->setDisplayStats(false);
}
BENCHMARK(BM_StatsDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
