// The story's data on the paths the game takes while it plays: loading an act's scenario,
// copying a save slot with its backlog, logging a line, and the energy panel's per-frame question.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "AllocationCounter.h"
#include "BenchHome.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Value.h"
#include "foundation/time/Clock.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/Plist.h"
#include "foundation/io/XdgPaths.h"
#include "platform/linux/FileUtilsLinux.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/StageList.h"
#include "story/TimersManager.h"
#include "story/WallClock.h"

using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;
using e2d_bench::BenchHome;

namespace {

// Empties the current autorelease pool, so the objects that create() autoreleased during one
// iteration are freed there instead of piling up until the benchmark ends.
void drainPool()
{
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

/** An act the size of the largest the story has: 40 conversations of 8 lines. */
Value largeAct()
{
    ValueMap conversations;
    for (int c = 0; c < 40; ++c)
    {
        ValueVector lines;
        for (int l = 0; l < 8; ++l)
        {
            lines.push_back(Value(ValueMap{
                {"CHARA", Value(l % 2 ? "荷鲁斯" : "主人公")},
                {"MESSAGE", Value("*苗字*さん、今日は第" + std::to_string(c) + "話の" + std::to_string(l) +
                                  "行目。長めの台詞が二行ほど続きます。")},
                {"SE", Value(l == 0 ? "SE_Door.mp3" : "")},
                {"SHADOW", Value(l == 3 ? "1" : "0")},
                {"IMAGE1", Value(std::to_string(l + 1))},
                {"IMAGE2", Value("2")}}));
        }
        // Keys are 10 × (c + 1) as strings: c = 0 gives "10" and c = 39 gives "400", the last key,
        // which BM_LoadScenarioAct looks up.
        conversations[std::to_string(10 * (c + 1))] = Value(lines);
    }
    // The act is one map whose only key, CONVERSATION, holds the 40 conversations.
    return Value(ValueMap{{"CONVERSATION", Value(conversations)}});
}

/** A resource root holding the act, for the life of the object. */
class ActPack
{
public:
    // Writes the act as XML to <home>/resources/act5.plist, then points the resource root there.
    // The old root is kept in _previous and put back by the destructor, so later benchmarks see
    // the root they had before.
    explicit ActPack(const BenchHome& home)
    {
        const std::string root = home.path() + "/resources";
        std::filesystem::create_directories(root);
        e2d::writeFileAtomically(root + "/act5.plist", e2d::plist::writeXml(largeAct()));
        _previous = e2d::FileUtilsLinux::getResourceRoot();
        e2d::FileUtilsLinux::setResourceRoot(root);
    }
    ~ActPack() { e2d::FileUtilsLinux::setResourceRoot(_previous); }

private:
    std::string _previous;
};

void BM_LoadScenarioAct(benchmark::State& state)
{
    BenchHome home;
    ActPack pack(home);
    for (auto _ : state)
    {
        // A fresh reader on every iteration, so the measure covers building it from the act each
        // time. The lookup of "400" keeps the result in use, and drainPool releases what create()
        // left in the pool.
        StageList::PlistRoot* reader = StageList::PlistRoot::create(5);
        if (!reader)
        {
            state.SkipWithError("the act did not load");
            return;
        }
        benchmark::DoNotOptimize(reader->getConversation("400"));
        drainPool();
    }
}
BENCHMARK(BM_LoadScenarioAct)->Unit(benchmark::kMillisecond);

/** Slot 0 mid-story with a backlog of 200 entries. */
void fillSlotZero()
{
    // Starts a new game in slot 0 and sets its conversation position before the backlog is
    // written.
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setConversationPosition(0, 1030, 4);
    ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(0);
    for (int i = 0; i < 200; ++i)
        ConversationLogPlist::PlistRoot::appendMessage(log->getLogArray(), 1, 10 * (i / 8 + 1), i % 8, "荷鲁斯",
                                                       "第" + std::to_string(i) + "行：这是一句不太短的台词。");
    // Saved before release, since the log root is not touched after it is released.
    log->save();
    log->release();
}

void copyWithBacklog(benchmark::State& state, const std::string& base)
{
    // The data folder is made under base, so the same copy runs on /dev/shm and in the system's
    // temporary directory. A home that cannot be made skips the run.
    BenchHome home(base);
    if (!home.ok())
    {
        state.SkipWithError("no folder for the data");
        return;
    }
    fillSlotZero();
    int slot = 1;
    for (auto _ : state)
    {
        if (!SaveSlots::copy(0, slot))
        {
            state.SkipWithError("the copy failed");
            return;
        }
        // The target cycles 1, 2, 3, 1 …, because slot % 3 + 1 maps 1→2, 2→3 and 3→1. Slot 0, the
        // source, is never overwritten.
        slot = slot % 3 + 1;
    }
}

void BM_SaveSlotsCopy200Tmpfs(benchmark::State& state)
{
    // Skipped where /dev/shm is missing, rather than falling back to a disk folder.
    if (!std::filesystem::exists("/dev/shm"))
    {
        state.SkipWithError("no /dev/shm");
        return;
    }
    copyWithBacklog(state, "/dev/shm");
}
BENCHMARK(BM_SaveSlotsCopy200Tmpfs)->Unit(benchmark::kMicrosecond);

void BM_SaveSlotsCopy200Disk(benchmark::State& state)
{
    copyWithBacklog(state, std::filesystem::temp_directory_path().string());
}
BENCHMARK(BM_SaveSlotsCopy200Disk)->Unit(benchmark::kMicrosecond);

void logLineInto200(benchmark::State& state, const std::string& base)
{
    BenchHome home(base);
    fillSlotZero();
    // Claimed as the game claims its folder: every write then goes through the held folder.
    e2d::FolderClaim claim;
    // range(0) is 0 or 1 ("claimed"). Only with 1 is the data directory claimed, and a failed
    // claim skips the run. With 0 the && stops before claim() is called.
    if (state.range(0) != 0 && claim.claim(e2d::xdg::dataDirectory()) != e2d::FolderClaim::Result::Claimed)
    {
        state.SkipWithError("the data folder cannot be claimed");
        return;
    }
    // The log file's bytes, holding exactly the 200 entries, read once after fillSlotZero.
    const std::string path = ConversationLogPlist::PlistRoot::getFilePath(0);
    std::string full;
    e2d::readRegularFile(path, full);
    // Line ids start at 100000 and rise by one per call, so no two logged lines share an id.
    int id = 100000;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The file is restored outside the timing, so every measured logLine appends to a backlog
        // of exactly 200 entries rather than one that grows each iteration.
        e2d::writeFileAtomically(path, full);
        state.ResumeTiming();
        if (!ConversationLogPlist::logLine(id++, 0, "梅杰德", "新的一行台词，写进两百条的回顾里。"))
        {
            state.SkipWithError("the line was not logged");
            return;
        }
    }
}

void BM_LogLineInto200Tmpfs(benchmark::State& state)
{
    logLineInto200(state, "/dev/shm");
}
BENCHMARK(BM_LogLineInto200Tmpfs)->Arg(0)->Arg(1)->ArgName("claimed")->Unit(benchmark::kMicrosecond);

void BM_LogLineInto200Disk(benchmark::State& state)
{
    logLineInto200(state, std::filesystem::temp_directory_path().string());
}
BENCHMARK(BM_LogLineInto200Disk)->Arg(0)->Arg(1)->ArgName("claimed")->Unit(benchmark::kMicrosecond);

void BM_SecondsToNextHeart(benchmark::State& state)
{
    BenchHome home;
    // WallClock is pointed at a virtual clock that starts at 0, so time moves only when the
    // benchmark advances it.
    e2d::VirtualClock clock(0);
    WallClock::useVirtual(&clock, 1893456000);
    // Forgetting the instance first makes getInstance() build a manager now, under the virtual
    // clock and this home, rather than reuse one from an earlier benchmark.
    TimersManager::forgetInstanceForTesting();
    TimersManager* timers = TimersManager::getInstance();
    timers->useSlot(TimersManager::kHearts);
    // Moves the clock 600 × 1,000,000 microseconds, which is 600 s, past the moment the heart was
    // used.
    clock.advance(600 * 1000000LL);
    // Converted to std::string once, outside the loop, so the measure holds only the call. The
    // call before the loop is a warm-up, and its allocations are not counted.
    const std::string hearts = TimersManager::kHearts;
    benchmark::DoNotOptimize(timers->getSecondsToNextSlot(hearts));

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(timers->getSecondsToNextSlot(hearts));
    // The allocation total across all iterations is divided by the iteration count; for example, 0
    // allocations over 10,000,000 calls reports 0.
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(e2d_bench::allocationCount() - before) /
                           static_cast<double>(state.iterations()));
    // Back to the system clock with no manager, so later benchmarks start from real time and a
    // fresh instance.
    WallClock::useSystem();
    TimersManager::forgetInstanceForTesting();
}
BENCHMARK(BM_SecondsToNextHeart)->Unit(benchmark::kNanosecond);

} // namespace
