#pragma once

// Shared set-up for the audio tests: a loopback output rendered by hand, tone files written with
// libsndfile, a Goertzel bin to measure one tone in a render, and scripted time.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/linux/AudioOutput.h"

namespace e2d_test {

constexpr int kAudioRate = 44100;
/** The music tones are at 220 Hz, the effect tones at 1 kHz; each is measured as one bin. */
constexpr double kMusicHz = 220.0;
constexpr double kEffectHz = 1000.0;
/** −12 dBFS: loud enough to measure, low enough that a few tones mixed never clip. */
constexpr double kToneAmplitude = 0.25;
/** About 20 ms of render before a measurement, so gain changes have settled. */
constexpr int kSettleFrames = 882;
/** 0.1 s: a whole number of periods of both tones. */
constexpr int kMeasureFrames = 4410;

/**
 * While it lives, every audio output opens as a by-hand loopback device (float32 stereo at
 * 44100 Hz), so nothing needs a sound server or card. Construct it before the engine or the
 * players; the previous factory (the default) comes back on destruction.
 */
class LoopbackOutput
{
public:
    LoopbackOutput();
    ~LoopbackOutput();
    LoopbackOutput(const LoopbackOutput&) = delete;
    LoopbackOutput& operator=(const LoopbackOutput&) = delete;

    /** The open output, or null while nothing holds one. */
    std::shared_ptr<e2d::audio::AudioOutput> output() const;

    /** Pumps the music streams and renders `frames` frames, in slices of at most 1024 frames
     *  with a pump before each. Interleaved stereo; zeros when no output is open. */
    std::vector<float> step(int frames);
    /** Renders about 20 ms and throws it away. */
    void settle();
    /** Settles, then measures the bin of `frequency` over `frames` frames (both channels). */
    double measure(double frequency, int frames = kMeasureFrames);
};

/** The amplitude of `frequency` in an interleaved render (channels averaged), as one Goertzel
 *  bin: a full-scale sine gives 1. */
double goertzel(const std::vector<float>& interleaved, int channels, double frequency,
                int sampleRate = kAudioRate);
/** level / reference; 0 when the reference is silent. */
double levelRatio(double level, double reference);
/** The largest absolute sample. */
float peak(const std::vector<float>& interleaved);

/** The file kinds the tests write. */
enum class ToneFile
{
    Wav16,    // little-endian 16-bit PCM
    WavU8,    // unsigned 8-bit PCM
    Rifx16,   // big-endian 16-bit PCM in a ".wav" (RIFX)
    Caf16,    // Core Audio Format, 16-bit
    Mp3,      // MPEG layer III
    Ogg,      // Ogg Vorbis
    WavFloat, // 32-bit float PCM in a ".wav"
};

/** A tone to write. `frames` < 0 means seconds × rate. */
struct Tone
{
    ToneFile kind = ToneFile::Wav16;
    int channels = 1;
    int sampleRate = kAudioRate;
    double seconds = 1.0;
    double frequency = kEffectHz;
    double amplitude = kToneAmplitude;
    long frames = -1;
    /** The second channel's frequency; < 0: every channel the same sine. */
    double rightFrequency = -1.0;
};

/** A stereo tone whose channels differ: the music tone on the left, the effect tone on the
 *  right, so that swapped, lost or doubled frames show. */
inline Tone twoToneStereo(ToneFile kind, double seconds)
{
    Tone tone;
    tone.kind = kind;
    tone.channels = 2;
    tone.seconds = seconds;
    tone.frequency = kMusicHz;
    tone.rightFrequency = kEffectHz;
    return tone;
}

/** The libsndfile major|subtype format of a kind. */
int sndfileFormat(ToneFile kind);
/** Writes the tone (every channel the same sine) with libsndfile; false when libsndfile refuses. */
bool writeTone(const std::string& path, const Tone& tone);
/** Every frame of the file as libsndfile decodes it to 16-bit samples, interleaved; empty when
 *  it cannot be opened. */
std::vector<short> decodeShorts(const std::string& path, int* channels = nullptr);
/** Writes `bytes` as they are (garbage, truncated copies, empty files). */
void writeBytes(const std::string& path, const std::string& bytes);

/** Collects the log lines written while it lives (without the "e2d: " prefix and newline). */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    /** How many lines contain `text`. */
    int count(const std::string& text) const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

/** A sleep that only records what it was asked to sleep (seconds). */
class ScriptedSleep
{
public:
    std::function<void(double)> function();
    const std::vector<double>& calls() const { return _calls; }

private:
    std::vector<double> _calls;
};

/** A clock that moves only when told. */
class ScriptedClock
{
public:
    double now() const { return _now; }
    void advance(double seconds) { _now += seconds; }
    std::function<double()> function() const;

private:
    double _now = 0.0;
};

/** Polls `condition` every millisecond until it holds, or until the hang guard passes; for
 *  behaviour that runs in real time (the no-device output). Answers the last poll. */
bool waitFor(const std::function<bool()>& condition);

/** Releases what the current autorelease pool holds. */
void drainAutoreleasePool();

} // namespace e2d_test
