// The whole game played from a new game to Anubis's first ending (19 acts) with the play brain:
// in-process on the generated pack (frames stepped without drawing, the brain reading the scene
// graph every frame), and through the velmor executable and its debug console (every frame
// drawn headless at 640 x 1136). One iteration each, timed by hand. Counters: wall time, frames
// per second (in-process; the executable reports no frame count), the data folder's atomic
// writes (renames into place) and their bytes per act, and resident memory (now and peak) with
// the texture cache's count and size when act 2 ends and when act 19 ends.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchHome.h"
#include "director/Director.h"
#include "renderer/TextureCache.h"
#include "screens/TitleLayer.h"
#include "story/TimersManager.h"
#include "support/game/AnswerPlans.h"
#include "support/game/BrainPlayer.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameWorld.h"
#include "support/game/PlayBrain.h"
#include "support/game/RecordingAudio.h"
#include "support/game/ScopedRecordingBridge.h"
#include "support/game/VelmorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kEnding = "anubis-19b";

/** The plan of the benchmark's ending; null (with the bench skipped) when the pack has none. */
bool findPlan(benchmark::State& state, e2d_test::AnswerPlan* plan)
{
    std::vector<e2d_test::AnswerPlan> plans;
    std::string error;
    if (!e2d_test::loadAnswerPlans(&plans, &error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    for (const e2d_test::AnswerPlan& p : plans)
    {
        if (p.ending == kEnding)
        {
            *plan = p;
            return true;
        }
    }
    state.SkipWithError("the pack has no plan for the ending");
    return false;
}

/** "VmRSS" or "VmHWM" of a process ("self" or a pid), in KiB (0 when unknown). */
long statusKiB(const std::string& process, const std::string& field)
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

/**
 * The atomic writes into the data folder, counted per act: each file renamed into place is one
 * write of the size the file has when the event is read (the folder is read after every frame
 * or poll, so a file replaced again before that counts its newer size). Memory is taken when an
 * act ends.
 */
class PlayMeter
{
public:
    /** `textures` gives the texture cache's report (the console's `texture` answer). */
    PlayMeter(const std::string& folder, std::string process,
              std::function<std::string()> textures)
        : _folder(folder), _process(std::move(process)), _textures(std::move(textures))
    {
        _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0)
            ::inotify_add_watch(_fd, folder.c_str(), IN_MOVED_TO);
    }
    ~PlayMeter()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool ok() const { return _fd >= 0; }

    /** Reads what happened since the last call; `act` is the act being played. */
    void observe(int act)
    {
        if (act != _act)
        {
            actEnded(_act);
            _act = act;
        }
        alignas(inotify_event) char buffer[16384];
        for (;;)
        {
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                {
                    struct stat st;
                    const std::string path = _folder + "/" + event->name;
                    Act& counts = _acts[_act];
                    ++counts.writes;
                    if (::stat(path.c_str(), &st) == 0)
                        counts.bytes += st.st_size;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    /** The counters; the acts up to `lastAct` have ended (observe was called with an act after
     *  it). */
    void report(benchmark::State& state, int lastAct)
    {
        long writes = 0;
        long long bytes = 0;
        long mostWrites = 0;
        for (int act = 1; act <= lastAct; ++act)
        {
            writes += _acts[act].writes;
            bytes += _acts[act].bytes;
            mostWrites = std::max(mostWrites, _acts[act].writes);
        }
        state.counters["writes_per_act"] = double(writes) / lastAct;
        state.counters["KiB_written_per_act"] = double(bytes) / 1024.0 / lastAct;
        state.counters["most_writes_in_an_act"] = double(mostWrites);
        state.counters["act1_writes"] = double(_acts[1].writes);
        for (int act : {2, lastAct})
        {
            const std::string name = "act" + std::to_string(act);
            state.counters[name + "_rss_MiB"] = _acts[act].rssKiB / 1024.0;
            state.counters[name + "_peak_MiB"] = _acts[act].peakKiB / 1024.0;
            state.counters[name + "_textures"] = double(_acts[act].textures);
            state.counters[name + "_texture_MiB"] = _acts[act].textureKiB / 1024.0;
            state.counters[name + "_cache_only_texture_MiB"] = _acts[act].cacheOnlyKiB / 1024.0;
        }
    }

private:
    struct Act
    {
        long writes = 0;
        long long bytes = 0;
        long rssKiB = 0;
        long peakKiB = 0;
        long textures = 0;
        long textureKiB = 0;
        /** Textures only the cache holds (reference count 1): kept, not in use. */
        long cacheOnlyKiB = 0;
    };

    void actEnded(int act)
    {
        _acts[act].rssKiB = statusKiB(_process, "VmRSS");
        _acts[act].peakKiB = statusKiB(_process, "VmHWM");
        const std::string report = _textures();
        const char* const total = "TextureCache dumpDebugInfo: ";
        const size_t at = report.rfind(total);
        if (at != std::string::npos)
            std::sscanf(report.c_str() + at + std::strlen(total), "%ld textures, for %ld KB",
                        &_acts[act].textures, &_acts[act].textureKiB);
        // Rows: "\"key\" rc=1 id=… w x h @ bpp bpp => N KB".
        for (size_t row = report.find(" rc=1 "); row != std::string::npos;
             row = report.find(" rc=1 ", row + 1))
        {
            const size_t arrow = report.find("=> ", row);
            if (arrow != std::string::npos)
                _acts[act].cacheOnlyKiB += std::strtol(report.c_str() + arrow + 3, nullptr, 10);
        }
    }

    std::string _folder;
    std::string _process;
    std::function<std::string()> _textures;
    int _fd = -1;
    int _act = 1;
    std::map<int, Act> _acts;
};

/** The act being played; after the run's chapter end, the one after the last. */
int playedAct(const e2d_test::PlayBrain& brain, const e2d_test::AnswerPlan& plan)
{
    return brain.runEnded() ? plan.act + 1 : 1 + brain.nextStories();
}

void BM_FullPlayInProcess(benchmark::State& state)
{
    e2d_test::AnswerPlan plan;
    if (!findPlan(state, &plan))
        return;
    for (auto _ : state)
    {
        e2d_test::GameDataHome home;
        e2d_test::RecordingAudio audio;
        e2d_test::ScopedRecordingBridge bridge;
        e2d_test::GameWorld::Options options;
        options.resources = VELMOR_PACK_DIR;
        e2d_test::GameWorld world(options);
        if (!world.ready())
        {
            state.SkipWithError(world.error().c_str());
            return;
        }
        TimersManager* timers = TimersManager::getInstance();
        timers->addSlots(TimersManager::kHearts, 40 - timers->getSlots(TimersManager::kHearts));
        world.runScene(TitleLayer::createScene());

        e2d_test::PlayBrain::Options brainOptions;
        brainOptions.newGame = true;
        brainOptions.answers = plan.answers;
        e2d_test::PlayBrain brain(brainOptions);
        PlayMeter meter(home.dataFolder(), "self", []() {
            return e2d::Director::getInstance()->getTextureCache()->getCachedTextureInfo();
        });
        e2d_test::BrainPlayer player(world, brain);
        player.onFrame = [&]() { meter.observe(playedAct(brain, plan)); };
        std::string failure;
        const Clock::time_point start = Clock::now();
        const bool done = player.play(3600.0, &failure);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        if (!done || !meter.ok())
        {
            state.SkipWithError(done ? "no inotify" : failure.c_str());
            return;
        }
        meter.report(state, plan.act);
        state.counters["frames"] = double(player.frames());
        state.counters["frames_per_s"] = player.frames() / wall;
        state.counters["game_s"] = world.elapsed();
        state.counters["taps"] = double(player.taps());
    }
}
BENCHMARK(BM_FullPlayInProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FullPlayThroughTheExecutable(benchmark::State& state)
{
    e2d_test::AnswerPlan plan;
    if (!findPlan(state, &plan))
        return;
    for (auto _ : state)
    {
        e2d_bench::BenchHome home;
        if (!home.ok() || !e2d_test::writeStoreWithHearts(home.path()))
        {
            state.SkipWithError("no data folder");
            return;
        }
        const Clock::time_point start = Clock::now();
        e2d_test::VelmorProcess velmor;
        std::string error;
        const std::map<std::string, const char*> env = {
            {"E2D_RESOURCES", VELMOR_PACK_DIR}, {"VELMOR_CONFIG_HOST", nullptr},
            {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"E2D_CONSOLE_PORT", nullptr}};
        if (!velmor.start(VELMOR_PROGRAM,
                          {"--headless", "--window-size", "640x1136", "--frames", "1000000",
                           "--console-port", "0"},
                          env, home.path() + "/velmor.log", &error) ||
            !velmor.connectConsole(60.0, &error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        e2d_test::PlayBrain::Options brainOptions;
        brainOptions.newGame = true;
        brainOptions.answers = plan.answers;
        e2d_test::PlayBrain brain(brainOptions);
        PlayMeter meter(home.path() + "/velmor", std::to_string(velmor.pid()), [&velmor]() {
            std::string report;
            velmor.command("texture", "TextureCache dumpDebugInfo: ", &report, 60.0, nullptr);
            return report;
        });
        e2d_test::ConsolePlay play;
        play.onPoll = [&]() { meter.observe(playedAct(brain, plan)); };
        const bool done = e2d_test::playThroughConsole(velmor, brain, 2.0f, 568.0f, &play, &error);
        if (done)
            meter.report(state, plan.act);
        const int status = velmor.wait(60.0);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        if (!done || status != 0 || !meter.ok())
        {
            state.SkipWithError(!done ? error.c_str() : "velmor did not end cleanly");
            return;
        }
        state.counters["polls"] = double(play.polls);
        state.counters["polls_per_s"] = play.polls / wall;
        state.counters["console_wait_s"] = play.consoleSeconds;
        state.counters["taps"] = double(play.taps);
    }
}
BENCHMARK(BM_FullPlayThroughTheExecutable)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
