/*
 * Implements the audio test helpers. LoopbackOutput swaps the output factory so any output opens
 * as a by-hand loopback device, then renders it in alternating pump and render slices. goertzel,
 * levelRatio and peak read levels from those renders. writeTone and decodeShorts go through
 * libsndfile, LogCapture hooks the engine's log observer, and ScriptedSleep and ScriptedClock hand
 * out functions that stand in for real time.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "support/HangGuard.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "ToneWriter.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Log.h"

namespace e2d_test {

using e2d::audio::AudioOutput;
using e2d::audio::OutputRender;

namespace {

// step pumps before each slice, so streams are refilled at least every 1024 frames; step(2500)
// pumps three times and renders 1024, 1024 and 452 frames.
constexpr int kSliceFrames = 1024;
constexpr double kPi = 3.14159265358979323846;

} // namespace

LoopbackOutput::LoopbackOutput()
{
    // The mixer rate is set first so the loopback device runs at kAudioRate, which goertzel
    // assumes by default.
    AudioOutput::setMixerSampleRate(kAudioRate);
    AudioOutput::setDeviceFactory(
        [](int) { return AudioOutput::openLoopbackDevice(OutputRender::ByHand); });
}

LoopbackOutput::~LoopbackOutput()
{
    AudioOutput::setDeviceFactory(nullptr);
}

std::shared_ptr<AudioOutput> LoopbackOutput::output() const
{
    return AudioOutput::current();
}

std::vector<float> LoopbackOutput::step(int frames)
{
    // Two floats per stereo frame, zero-filled, so with no output the caller gets silence of the
    // asked length; a negative count gives an empty render and the loop below never runs.
    std::vector<float> mix(static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
    std::shared_ptr<AudioOutput> out = output();
    if (!out)
        return mix;
    for (int done = 0; done < frames; done += kSliceFrames)
    {
        out->pump();
        const int count = std::min(kSliceFrames, frames - done);
        // The slice starts at float offset done × 2 because the buffer is interleaved stereo.
        out->render(mix.data() + static_cast<size_t>(done) * 2, count);
    }
    return mix;
}

void LoopbackOutput::settle()
{
    step(kSettleFrames);
}

double LoopbackOutput::measure(double frequency, int frames)
{
    settle();
    return goertzel(step(frames), 2, frequency);
}

double goertzel(const std::vector<float>& interleaved, int channels, double frequency,
                int sampleRate)
{
    // With no channels or less than one frame the answer is 0, which also keeps frames at least 1
    // for the division at the end.
    if (channels <= 0 || interleaved.size() < static_cast<size_t>(channels))
        return 0.0;
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    // For 220 Hz at 44100 Hz the angle is about 0.03134 rad and the coefficient about 1.99902.
    const double coefficient = 2.0 * std::cos(2.0 * kPi * frequency / sampleRate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t f = 0; f < frames; ++f)
    {
        double sample = 0.0;
        for (int c = 0; c < channels; ++c)
            sample += interleaved[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        // Channels are averaged before filtering, so a tone present only in one stereo channel
        // reads at half its amplitude.
        sample /= channels;
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the bin; max drops a negative left by rounding. Scaling by 2/frames
    // turns it into amplitude: 4410 frames of a 0.25 sine give a magnitude near 0.25 × 4410 / 2,
    // so the result is about 0.25.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames);
}

double levelRatio(double level, double reference)
{
    // A reference of zero or below gives 0 instead of dividing.
    return reference > 0.0 ? level / reference : 0.0;
}

float peak(const std::vector<float>& interleaved)
{
    float result = 0.0f;
    for (float sample : interleaved)
        result = std::max(result, std::fabs(sample));
    return result;
}

int sndfileFormat(ToneFile kind)
{
    switch (kind)
    {
    case ToneFile::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ToneFile::WavU8:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    case ToneFile::Rifx16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
    case ToneFile::Caf16:
        return SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    case ToneFile::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case ToneFile::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case ToneFile::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    }
    // A value outside the enum returns 0.
    return 0;
}

bool writeTone(const std::string& path, const Tone& tone)
{
    // An explicit frame count wins; otherwise seconds × rate rounded, so 0.4 s at 44100 Hz gives
    // 17640 frames.
    const long frames =
        tone.frames >= 0 ? tone.frames : std::lround(tone.seconds * tone.sampleRate);
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < tone.channels; ++c)
    {
        // Only channel index 1 takes rightFrequency; every other channel uses frequency.
        const double frequency =
            c == 1 && tone.rightFrequency >= 0.0 ? tone.rightFrequency : tone.frequency;
        channels.push_back(
            content::ToneWriter::sine(frames, tone.sampleRate, frequency, tone.amplitude));
    }
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<size_t>(frames) * static_cast<size_t>(tone.channels));
    // Frame-major interleave: first sample of every channel, then the second of every channel, and
    // so on.
    for (long f = 0; f < frames; ++f)
        for (const std::vector<float>& channel : channels)
            interleaved.push_back(channel[static_cast<size_t>(f)]);
    return content::ToneWriter::write(path, sndfileFormat(tone.kind), tone.channels,
                                      tone.sampleRate, interleaved);
}

std::vector<short> decodeShorts(const std::string& path, int* channels)
{
    // Zeroed before opening for reading, as libsndfile expects of a non-raw file.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<short> samples;
    // The block holds 4096 frames of every channel; sf_readf_short counts frames, so each copy
    // takes got × channels samples.
    std::vector<short> block(static_cast<size_t>(4096) * static_cast<size_t>(info.channels));
    for (sf_count_t got; (got = sf_readf_short(file, block.data(), 4096)) > 0;)
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
    sf_close(file);
    // The channel count is written only after a successful open; on failure *channels is left as
    // it was.
    if (channels != nullptr)
        *channels = info.channels;
    return samples;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion here returns only from this helper, so the calling test continues after a
    // failed write.
    ASSERT_TRUE(out.good()) << path;
}

LogCapture::LogCapture()
{
    // The observer strips the prefix and trailing line ends, then appends under the mutex, since
    // lines() and count() may read while another thread logs.
    e2d::setLogLineObserver([this](const char* line) {
        std::string text(line);
        const std::string prefix = "e2d: ";
        if (text.compare(0, prefix.size(), prefix) == 0)
            text.erase(0, prefix.size());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(text);
    });
}

LogCapture::~LogCapture()
{
    // Unhooked so the lambda holding this is never called after destruction.
    e2d::setLogLineObserver(nullptr);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy taken under the lock.
    return _lines;
}

int LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(
        std::count_if(_lines.begin(), _lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
}

std::function<void(double)> ScriptedSleep::function()
{
    // The lambda captures this, so the ScriptedSleep has to outlive every copy of the returned
    // function.
    return [this](double seconds) { _calls.push_back(seconds); };
}

std::function<double()> ScriptedClock::function() const
{
    // _now is read at each call, so an advance after the function was handed out is seen.
    return [this] { return _now; };
}

bool waitFor(const std::function<bool()>& condition)
{
    return eventually(condition);
}

void drainAutoreleasePool()
{
    // Only the current pool is cleared.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace e2d_test
