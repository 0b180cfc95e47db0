// The audio facade on a loopback output that nobody renders: heap allocations per effect play,
// through the facade and below its path lookup, and the launch preload of 21 effects and 5 music
// files (a fresh engine each time). Sound files are written once into a temporary folder.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/CDAudioManager.h"
#include "audio/CDBufferManager.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioOutput.h"
#include "audio/linux/LongAudioPlayer.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/io/FileUtils.h"

namespace {

using e2d::audio::AudioOutput;
using e2d::audio::OutputRender;

constexpr int kRate = 44100;
constexpr int kLaunchEffects = 21;
constexpr int kLaunchMusic = 5;

bool writeTone(const std::string& path, int format, int channels, double seconds, double hz)
{
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const long frames = static_cast<long>(seconds * kRate);
    std::vector<short> block(static_cast<std::size_t>(kRate) * channels);
    for (long done = 0; done < frames;)
    {
        long count = std::min<long>(kRate, frames - done);
        for (long i = 0; i < count; ++i)
        {
            short v = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * hz * (done + i) / kRate));
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i * channels + c)] = v;
        }
        sf_writef_short(file, block.data(), count);
        done += count;
    }
    sf_close(file);
    return true;
}

/** The sound files of a launch, written once: effects as short MP3s, music as long MP3s. */
class LaunchSounds
{
public:
    static LaunchSounds& get()
    {
        static LaunchSounds sounds;
        return sounds;
    }

    std::string folder;
    std::vector<std::string> effects;
    std::vector<std::string> music;
    bool ok = true;

private:
    LaunchSounds()
    {
        char pattern[] = "/tmp/e2d-audio-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        for (int i = 0; i < kLaunchEffects; ++i)
        {
            effects.push_back(folder + "/SE_" + std::to_string(i) + ".mp3");
            ok = ok && writeTone(effects.back(), mp3, 1, 0.4 + 0.05 * i, 1000.0);
        }
        for (int i = 0; i < kLaunchMusic; ++i)
        {
            music.push_back(folder + "/BGM_" + std::to_string(i) + ".mp3");
            ok = ok && writeTone(music.back(), mp3, 2, 90.0, 220.0);
        }
    }
    ~LaunchSounds()
    {
        for (const std::string& path : effects)
            unlink(path.c_str());
        for (const std::string& path : music)
            unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

/** Every output opens as a loopback device that only mixes when asked, for the life of the
 *  object; the engine is ended on both sides. */
class LoopbackEngine
{
public:
    LoopbackEngine()
    {
        AudioOutput::setDeviceFactory(
            [](int) { return AudioOutput::openLoopbackDevice(OutputRender::ByHand); });
    }
    ~LoopbackEngine()
    {
        e2d::audio::platform::SimpleAudioEngine::end();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        AudioOutput::setDeviceFactory(nullptr);
    }
};

void reportAllocations(benchmark::State& state, std::uint64_t before)
{
    const double allocations = static_cast<double>(e2d_bench::allocationCount() - before);
    state.counters["allocs_per_play"] =
        benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}

// Through the facade with a short name found on a search path. Allocations left: the full path
// that FileUtils::fullPathForFilename returns by value (one per play; the name itself fits the
// string's inline buffer).
void BM_PlayEffectThroughFacade(benchmark::State& state)
{
    LaunchSounds& sounds = LaunchSounds::get();
    if (!sounds.ok)
    {
        state.SkipWithError("libsndfile could not write the sounds");
        return;
    }
    LoopbackEngine engine;
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({sounds.folder});
    e2d::audio::SimpleAudioEngine* facade = e2d::audio::SimpleAudioEngine::getInstance();
    facade->preloadEffect("SE_0.mp3");
    facade->playEffect("SE_0.mp3");

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(facade->playEffect("SE_0.mp3"));
    reportAllocations(state, before);
    files->setSearchPaths(saved);
}
BENCHMARK(BM_PlayEffectThroughFacade);

// Below the path lookup: the platform engine with the resolved path (buffer lookup and play).
// The target is zero.
void BM_PlayEffectBelowPathLookup(benchmark::State& state)
{
    LaunchSounds& sounds = LaunchSounds::get();
    if (!sounds.ok)
    {
        state.SkipWithError("libsndfile could not write the sounds");
        return;
    }
    LoopbackEngine engine;
    e2d::audio::platform::SimpleAudioEngine* platform =
        e2d::audio::platform::SimpleAudioEngine::sharedEngine();
    const std::string& path = sounds.effects[0];
    platform->preloadEffect(path);

    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform->playEffect(path, false, 1.0f, 0.0f, 1.0f));
    reportAllocations(state, before);
}
BENCHMARK(BM_PlayEffectBelowPathLookup);

// The application's launch: a fresh engine, 21 effects decoded into buffers, 5 music files
// preloaded in turn (each opened and its first second queued; the last one stays).
void BM_LaunchPreload(benchmark::State& state)
{
    LaunchSounds& sounds = LaunchSounds::get();
    if (!sounds.ok)
    {
        state.SkipWithError("libsndfile could not write the sounds");
        return;
    }
    LoopbackEngine engine;
    e2d::audio::SimpleAudioEngine* facade = e2d::audio::SimpleAudioEngine::getInstance();
    std::size_t musicBytes = 0;
    for (auto _ : state)
    {
        for (const std::string& path : sounds.music)
            facade->preloadBackgroundMusic(path.c_str());
        for (const std::string& path : sounds.effects)
            facade->preloadEffect(path.c_str());
        state.PauseTiming();
        e2d::audio::CDAudioManager* manager = e2d::audio::CDAudioManager::sharedManager();
        if (e2d::audio::LongAudioPlayer* player = manager->backgroundMusic()->audioSourcePlayer())
            musicBytes = player->chunkBytes();
        else
            state.SkipWithError("the music did not load");
        e2d::audio::CDBufferManager* buffers =
            e2d::audio::platform::SimpleAudioEngine::sharedEngine()->bufferManager();
        for (const std::string& path : sounds.effects)
            if (buffers->bufferForFile(path, false) == -1)
                state.SkipWithError("an effect did not load");
        e2d::audio::platform::SimpleAudioEngine::end();
        state.ResumeTiming();
    }
    // What the music keeps of a 90-second file: its one decode chunk (OpenAL holds the queued
    // buffers).
    state.counters["music_chunk_bytes"] = benchmark::Counter(static_cast<double>(musicBytes));
}
BENCHMARK(BM_LaunchPreload)->Unit(benchmark::kMillisecond);

} // namespace
