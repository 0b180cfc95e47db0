// The effects side of the audio engine: how long decoding takes per second of audio (MP3 and
// 16-bit WAV, stereo at 44.1 kHz), and how many C++ allocations playing a preloaded effect makes
// (the target is none). Output is a by-hand loopback device, so no sound device is needed.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "audio/AudioFileLoader.h"
#include "audio/CDSoundEngine.h"
#include "audio/linux/AudioOutput.h"

namespace {

// Each tone file holds kSeconds × kRate = 10 × 44100 = 441000 stereo frames, and the rate counter
// counts kSeconds of audio per iteration.
constexpr int kRate = 44100;
constexpr int kSeconds = 10;

/** A stereo tone file written once per format for the whole run, removed at exit. */
class ToneFiles
{
public:
    // If mkdtemp fails, _dir stays empty and the destructor skips rmdir.
    ToneFiles()
    {
        char pattern[] = "/tmp/e2d-audiobench-XXXXXX";
        if (mkdtemp(pattern))
            _dir = pattern;
    }
    ~ToneFiles()
    {
        for (const std::string& path : _files)
            std::remove(path.c_str());
        if (!_dir.empty())
            ::rmdir(_dir.c_str());
    }

    // Writes each name once and returns the same path on later calls; the format of a later call
    // with an existing name is not checked. An empty string means libsndfile could not open the
    // file for writing, and such a path is not recorded, so a later call tries again.
    std::string file(const char* name, int format)
    {
        const std::string path = _dir + "/" + name;
        for (const std::string& existing : _files)
        {
            if (existing == path)
                return path;
        }
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = format;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!out)
            return std::string();
        // One second of interleaved frames, 44100 × 2 = 88200 floats, written kSeconds times.
        // Because f restarts each second and 440 Hz fills whole cycles in one second, the tone has
        // no break at the joins.
        std::vector<float> block(static_cast<size_t>(kRate) * 2);
        for (int s = 0; s < kSeconds; ++s)
        {
            for (int f = 0; f < kRate; ++f)
            {
                const float v =
                    0.25f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * f / kRate));
                block[static_cast<size_t>(f) * 2] = v;
                block[static_cast<size_t>(f) * 2 + 1] = v;
            }
            sf_writef_float(out, block.data(), kRate);
        }
        sf_close(out);
        _files.push_back(path);
        return path;
    }

private:
    std::string _dir;
    std::vector<std::string> _files;
};

// A function-local static is built on first use and destroyed at program exit, which removes every
// file it wrote.
ToneFiles& toneFiles()
{
    static ToneFiles files;
    return files;
}

// With kIsRate and kInvert, 50 iterations in 0.5 s count 500 audio seconds at 1000 per second,
// which is reported as 0.001 s per second of audio.
void decodePerSecondOfAudio(benchmark::State& state, const char* name, int format)
{
    const std::string path = toneFiles().file(name, format);
    if (path.empty())
    {
        state.SkipWithError("libsndfile cannot write this format");
        return;
    }
    for (auto _ : state)
    {
        ALsizei size = 0;
        ALenum alFormat = 0;
        ALsizei rate = 0;
        void* data = e2d::audio::CDLoadAudioData(path, &size, &alFormat, &rate);
        benchmark::DoNotOptimize(data);
        if (!data)
        {
            state.SkipWithError("decoding failed");
            return;
        }
        // CDLoadAudioData returns a buffer that the caller frees with std::free, once per decode.
        std::free(data);
    }
    // Seconds of wall time per second of audio.
    state.counters["time_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecodeMp3PerSecondOfAudio(benchmark::State& state)
{
    decodePerSecondOfAudio(state, "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}
BENCHMARK(BM_DecodeMp3PerSecondOfAudio)->Unit(benchmark::kMillisecond);

void BM_DecodeWav16PerSecondOfAudio(benchmark::State& state)
{
    decodePerSecondOfAudio(state, "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}
BENCHMARK(BM_DecodeWav16PerSecondOfAudio)->Unit(benchmark::kMillisecond);

// One play of a preloaded effect on the engine, its sources taken in turn.
void BM_PlaySoundOfAPreloadedEffect(benchmark::State& state)
{
    using e2d::audio::AudioOutput;
    // The factory must be installed before the engine is built, so that the engine's output opens
    // as a by-hand loopback device; it is cleared on both exits.
    AudioOutput::setDeviceFactory(
        [](int) { return AudioOutput::openLoopbackDevice(e2d::audio::OutputRender::ByHand); });
    // The engine is released through release(), never deleted.
    auto* engine = new e2d::audio::CDSoundEngine();
    const std::string path = toneFiles().file("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    if (!engine->functioning() || !engine->loadBuffer(0, path))
    {
        state.SkipWithError("no engine");
        engine->release();
        AudioOutput::setDeviceFactory(nullptr);
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        // Only playSound is counted, so the benchmark loop's own allocations stay out of the
        // figure; kAvgIterations divides the total by the number of iterations.
        const std::uint64_t before = e2d_bench::allocationCount();
        const unsigned int id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        allocations += e2d_bench::allocationCount() - before;
        benchmark::DoNotOptimize(id);
    }
    state.counters["allocations_per_play"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    engine->release();
    AudioOutput::setDeviceFactory(nullptr);
}
BENCHMARK(BM_PlaySoundOfAPreloadedEffect);

} // namespace
