// The story's message window and overlays, headless at 640 × 1136 pixels with the story's
// 320 × 568 design and content scale 2 (set up by the launch's own display function), on a
// fixture pack of flat-colour frames and WenQuanYi Micro Hei under the game's font names:
// - a window typing a 60-character Chinese line over an empty scene, whole director frames with
//   glDrawElements answered by nothing: draw calls and heap allocations per frame, at the
//   normal speed (one character every sixth frame) and at the fastest (one every frame);
// - building one window, as every line (and every few frames in skip mode) does: time and heap
//   allocations;
// - opening the backlog view over 200 entries, and the choice screen over a question of three.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchHome.h"
#include "GLHooks.h"
#include "HeadlessWorld.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PackLayout.h"
#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "screens/AlternativeLayer.h"
#include "screens/LogViewLayer.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/LabelRPG.h"
#include "story/SaveDataManager.h"
#include "support/SheetWriter.h"
#include "support/TestFonts.h"
#include "support/game/StoryFrames.h"

namespace {

using e2d_test::Bytes;
using e2d_test::SheetPicture;
using e2d_test::SheetWriter;

constexpr std::int64_t kFrameMicroseconds = 16667;

/** 60 characters of the story's Chinese. */
const char* const kLine =
    "夜色渐深，王宫的长廊里只剩下烛火。荷鲁斯停下脚步，回头看着你。你点了点头，心里却有说不出的不安。风从窗外吹进来，带着尼罗河";

bool copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? SheetWriter::writeBytes(to, bytes) : false;
}

/** The pack, the display as the launch sets it up, and a running scene. */
class StoryWorld
{
public:
    StoryWorld()
    {
        if (!_world.ready() || !_home.ok())
            return;
        _root = _home.path() + "/pack/";
        const std::string& root = _root;
        const std::string font = e2d_test::testFontPath(e2d_test::TestFont::WenQuanYiMicroHei);
        if (font.empty())
            return;
        for (const char* name : {"M+1P+IPAG.ttf", "dflgs9.ttf"})
        {
            if (!copyFile(font, root + content::layout::font(name)))
                return;
        }
        // The frames at two pixels a point, in the first of the launch's four sheets.
        SheetWriter writer;
        writer.setTrimming(false);
        for (const e2d_test::FlatFrame& frame : e2d_test::storyFrames())
        {
            SheetPicture picture;
            picture.name = frame.name;
            picture.width = frame.width * 2;
            picture.height = frame.height * 2;
            const unsigned char rgba[4] = {frame.colour.r, frame.colour.g, frame.colour.b,
                                           frame.colour.a};
            for (int i = 0; i < picture.width * picture.height; ++i)
                picture.rgba.insert(picture.rgba.end(), rgba, rgba + 4);
            writer.add(picture);
        }
        for (const char* sheet : AppDelegate::spriteSheets())
        {
            if (!writer.write(root + content::layout::sheetList(sheet),
                              root + content::layout::sheetTexture(sheet), 2,
                              content::layout::sheetTextureName(sheet)))
                return;
            // The other sheets hold one frame of their own.
            writer = SheetWriter();
            writer.setTrimming(false);
            SheetPicture dot;
            dot.name = std::string("dot_") + sheet + ".png";
            dot.width = dot.height = 2;
            dot.rgba.assign(16, 255);
            writer.add(dot);
        }
        _oldRoot = e2d::FileUtilsLinux::getResourceRoot();
        e2d::FileUtilsLinux::setResourceRoot(root);
        _rootSet = true;
        if (!AppDelegate::setUpDisplayAndResources())
            return;
        _scene = e2d::Scene::create();
        e2d::Director::getInstance()->runWithScene(_scene);
        frame();
        frame();
        _ready = true;
    }

    ~StoryWorld()
    {
        if (_rootSet)
            e2d::FileUtilsLinux::setResourceRoot(_oldRoot);
    }

    bool ready() const { return _ready; }
    e2d::Scene* scene() const { return _scene; }
    /** The pack's folder, ending in '/'. */
    const std::string& packRoot() const { return _root; }

    void frame()
    {
        _world.clock().advance(kFrameMicroseconds);
        e2d::Director::getInstance()->mainLoop();
    }

    ConversationLayer* window()
    {
        return ConversationLayer::create([] {}, [] {}, kLine, "荷鲁斯", 3, 0.0f);
    }

private:
    e2d_bench::HeadlessWorld _world{640, 1136};
    e2d_bench::BenchHome _home;
    std::string _root;
    std::string _oldRoot;
    bool _rootSet = false;
    e2d::Scene* _scene = nullptr;
    bool _ready = false;
};

void BM_TypingWindowFrame(benchmark::State& state)
{
    const int speed = static_cast<int>(state.range(0));
    state.SetLabel(speed == 3 ? "a character every frame" : "a character every sixth frame");
    StoryWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view, pack or WenQuanYi Micro Hei");
        return;
    }
    SaveDataManager::setSettingTextSpeed(speed);
    // Every letter of the line in the font's atlas first. The game makes each line's window
    // while the window before still holds the atlas (inside its advance), and so does this.
    ConversationLayer* window = world.window();
    world.scene()->addChild(window);
    static_cast<LabelRPG*>(window->getMessageLabel())->finishRunText();
    world.frame();

    e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
    e2d_bench::GLHooks hooks(true);
    LabelRPG* label = nullptr;
    std::uint64_t allocations = 0, typingAllocations = 0, typingFrames = 0, frames = 0;
    std::uint64_t mostDraws = 0;
    for (auto _ : state)
    {
        if (!label || label->isFinished())
        {
            state.PauseTiming();
            ConversationLayer* next = world.window();
            world.scene()->addChild(next);
            window->removeFromParent();
            window = next;
            label = static_cast<LabelRPG*>(window->getMessageLabel());
            // The window's own first frames (its creation is measured by BM_BuildWindow).
            world.frame();
            world.frame();
            state.ResumeTiming();
        }
        const int before = label->getRunIndex();
        const std::uint64_t counted = e2d_bench::allocationCount();
        world.frame();
        const std::uint64_t made = e2d_bench::allocationCount() - counted;
        allocations += made;
        ++frames;
        if (label->getRunIndex() != before)
        {
            typingAllocations += made;
            ++typingFrames;
        }
        mostDraws = std::max<std::uint64_t>(mostDraws, renderer->getDrawnBatches());
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(std::max<std::uint64_t>(frames, 1)));
    state.counters["allocs_per_typing_frame"] = benchmark::Counter(
        static_cast<double>(typingAllocations) / static_cast<double>(std::max<std::uint64_t>(typingFrames, 1)));
    state.counters["typing_frames"] = benchmark::Counter(static_cast<double>(typingFrames));
    state.counters["max_draws_per_frame"] = benchmark::Counter(static_cast<double>(mostDraws));
}
BENCHMARK(BM_TypingWindowFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_BuildWindow(benchmark::State& state)
{
    StoryWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view, pack or WenQuanYi Micro Hei");
        return;
    }
    // As in the game, the window before goes once the new one stands (its font atlas stays).
    ConversationLayer* previous = world.window();
    world.scene()->addChild(previous);
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = e2d_bench::allocationCount();
        ConversationLayer* window = world.window();
        world.scene()->addChild(window);
        allocations += e2d_bench::allocationCount() - before;
        state.PauseTiming();
        previous->removeFromParent();
        previous = window;
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["allocs_per_window"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildWindow)->Unit(benchmark::kMicrosecond);

void BM_OpenBacklog(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    StoryWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view, pack or WenQuanYi Micro Hei");
        return;
    }
    ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(0);
    for (int i = 0; i < entries; ++i)
        ConversationLogPlist::PlistRoot::appendMessage(log->getLogArray(), 1, 10, i,
                                                       i % 3 ? "荷鲁斯" : "",
                                                       std::string(kLine).substr(0, 3 * (10 + i % 40)));
    log->save();
    log->release();
    for (auto _ : state)
    {
        LogViewLayer* layer = LogViewLayer::create();
        world.scene()->addChild(layer);
        state.PauseTiming();
        layer->removeFromParent();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBacklog)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_OpenChoiceScreen(benchmark::State& state)
{
    StoryWorld world;
    if (!world.ready())
    {
        state.SkipWithError("no headless view, pack or WenQuanYi Micro Hei");
        return;
    }
    e2d::ValueVector answers;
    for (const char* text : {"去图书馆", "回家", "留下来"})
    {
        e2d::ValueMap answer;
        answer["TEXT"] = e2d::Value(text);
        answer["CHARACTER"] = e2d::Value("1");
        answer["POINT"] = e2d::Value("2");
        answers.push_back(e2d::Value(answer));
    }
    e2d::ValueMap question;
    question["1"] = e2d::Value(answers);
    e2d::ValueMap choices;
    choices["act3"] = e2d::Value(question);
    const std::string list = world.packRoot() + content::layout::plist("alternative.plist");
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(list).parent_path(), error);
    if (!SheetWriter::writeList(list, choices))
    {
        state.SkipWithError("the choice file cannot be written");
        return;
    }
    e2d::FileUtils::getInstance()->purgeCachedEntries();
    ConversationLogPlist::logLine(10, 0, "荷鲁斯", kLine);
    for (auto _ : state)
    {
        AlternativeLayer* layer = AlternativeLayer::create(3, 1);
        world.scene()->addChild(layer);
        state.PauseTiming();
        layer->removeFromParent();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenChoiceScreen)->Unit(benchmark::kMillisecond);

} // namespace
