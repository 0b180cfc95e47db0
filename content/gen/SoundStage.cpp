// The sounds: effects, seamless loops and music, synthesised and written as MP3.
#include <algorithm>
#include <cmath>

#include <sndfile.h>

#include "PackLayout.h"
#include "Stages.h"
#include "ToneWriter.h"

namespace contentgen {

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
/** Every sound is scaled to this peak (about -8 dBFS), leaving the encoder room below -6 dBFS. */
constexpr double kPeak = 0.4;

/** A small generator of its own, seeded from the sound's name, so noise is the same everywhere. */
struct Noise
{
    std::uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

void normalise(std::vector<float>& samples)
{
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, double(std::fabs(s)));
    if (peak <= 0.0)
        return;
    for (float& s : samples)
        s = float(s * kPeak / peak);
}

/** A frequency moved to the nearest one with a whole number of periods in `frames` samples. */
double wholePeriods(double frequency, long frames)
{
    const double cycles = std::max(1.0, std::round(frequency * double(frames) / kRate));
    return cycles * kRate / double(frames);
}

std::vector<float> effect(const std::string& voice, long frames, std::uint32_t hash)
{
    std::vector<float> out(size_t(frames), 0.0f);
    Noise noise{hash | 1u};
    const double base = 300.0 + double(hash % 400);
    double lowPass = 0.0;
    const double smoothing = 0.15 + double((hash >> 9) % 50) / 100.0;
    for (long i = 0; i < frames; ++i)
    {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        double v = 0.0;
        if (voice == "click")
            v = std::exp(-t * 60.0) * (0.6 * std::sin(2 * kPi * (base * 4.0) * t) + 0.4 * noise.next());
        else if (voice == "chime")
            v = std::exp(-t * 7.0) * (std::sin(2 * kPi * base * 2.0 * t) + 0.5 * std::sin(2 * kPi * base * 3.0 * t) +
                                      0.25 * std::sin(2 * kPi * base * 4.0 * t));
        else if (voice == "bell")
        {
            static const double ratios[] = {1.0, 2.76, 5.40, 8.93};
            for (int k = 0; k < 4; ++k)
                v += std::exp(-t * (3.0 + 2.0 * k)) * std::sin(2 * kPi * base * ratios[k] * t) / (1 + k);
        }
        else
        {
            lowPass += smoothing * (noise.next() - lowPass);
            v = std::exp(-t * 9.0) * lowPass;
        }
        // A short fade at both ends, so no effect starts or stops with a click of its own.
        const double release = std::min(1.0, double(frames - 1 - i) / (0.005 * kRate));
        out[size_t(i)] = float(v * attack * release);
    }
    normalise(out);
    return out;
}

/** A loop of exactly `frames` samples whose end runs into its start: every partial has a whole
 *  number of periods, and what is not periodic by itself is laid circularly. */
std::vector<float> loop(const std::string& voice, long frames, std::uint32_t hash)
{
    std::vector<double> sum(size_t(frames), 0.0);
    Noise noise{hash | 1u};
    if (voice == "hum")
    {
        const double base = 80.0 + double(hash % 60);
        for (int k = 1; k <= 5; ++k)
        {
            const double f = wholePeriods(base * k, frames);
            const double wobble = wholePeriods(1.0 + k, frames);
            for (long i = 0; i < frames; ++i)
            {
                const double t = double(i) / kRate;
                sum[size_t(i)] += (0.7 + 0.3 * std::sin(2 * kPi * wobble * t)) * std::sin(2 * kPi * f * t) / k;
            }
        }
    }
    else if (voice == "crowd")
    {
        // Murmur: many partials of random phase between 150 and 1200 Hz, swelling with the loop.
        for (int k = 0; k < 160; ++k)
        {
            const double f = wholePeriods(150.0 + 1050.0 * (noise.next() * 0.5 + 0.5), frames);
            const double phase = kPi * noise.next();
            const double swell = wholePeriods(1.0 + double(k % 4), frames);
            for (long i = 0; i < frames; ++i)
            {
                const double t = double(i) / kRate;
                sum[size_t(i)] += (0.6 + 0.4 * std::sin(2 * kPi * swell * t + phase)) * std::sin(2 * kPi * f * t + phase);
            }
        }
    }
    else
    {
        // Steps: the same thud at equal distances, tails wrapping round to the start.
        const int steps = 6;
        const long length = std::min<long>(frames / steps, long(0.12 * kRate));
        std::vector<double> thud(static_cast<size_t>(length));
        for (long i = 0; i < length; ++i)
        {
            const double t = double(i) / kRate;
            thud[size_t(i)] = std::exp(-t * 40.0) * (std::sin(2 * kPi * 90.0 * t) + 0.3 * noise.next());
        }
        for (int s = 0; s < steps; ++s)
        {
            const long start = frames * s / steps;
            for (long i = 0; i < length; ++i)
                sum[size_t((start + i) % frames)] += thud[size_t(i)];
        }
    }
    std::vector<float> out(sum.begin(), sum.end());
    normalise(out);
    return out;
}

/** Semitones above C of a chord name ("Am", "F") and whether it is minor. */
bool parseChord(const std::string& name, int* root, bool* minor)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        return false;
    *root = semitones[name[0] - 'A'];
    *minor = name.size() > 1 && name[1] == 'm';
    return true;
}

/** One chord per bar; each note swells and dies within its bar, so the loop's seam lies in
 *  silence between two bars, and every partial has a whole number of periods over the loop. */
std::vector<float> music(const std::string& pattern, long frames, std::uint32_t hash, std::string* error)
{
    std::vector<std::string> chords;
    size_t start = 0;
    while (start <= pattern.size())
    {
        const size_t dash = pattern.find('-', start);
        chords.push_back(pattern.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    std::vector<double> sum(size_t(frames), 0.0);
    const long bar = frames / long(chords.size());
    const int arpeggio = 4 + int(hash % 3); // notes per bar
    for (size_t b = 0; b < chords.size(); ++b)
    {
        int root = 0;
        bool minor = false;
        if (!parseChord(chords[b], &root, &minor))
        {
            *error = "'" + chords[b] + "' is not a chord";
            return {};
        }
        const int third = minor ? 3 : 4;
        const int notes[] = {root, root + third, root + 7};
        const long begin = long(b) * bar;
        auto note = [&](double semitone, long from, long length, double gain) {
            const double f = wholePeriods(261.63 * std::pow(2.0, semitone / 12.0), frames);
            for (long i = 0; i < length; ++i)
            {
                const double x = double(i) / double(length);
                const double envelope = std::sin(kPi * x) * std::exp(-2.0 * x);
                const double t = double(from + i) / kRate;
                sum[size_t(from + i)] += gain * envelope * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
            }
        };
        for (int n : notes)
            note(n, begin, bar, 0.5);
        note(root - 12, begin, bar, 0.6);
        const long step = bar / arpeggio;
        for (int k = 0; k < arpeggio; ++k)
            note(notes[k % 3] + 12, begin + k * step, step, 0.35);
    }
    std::vector<float> out(sum.begin(), sum.end());
    normalise(out);
    return out;
}

} // namespace

bool writeSounds(const StageInput& in, PackWriter& out)
{
    const std::vector<content::SoundSpec>& sounds = in.manifests.sounds;
    parallelFor(int(sounds.size()), in.threads, [&](int index, int) {
        const content::SoundSpec& s = sounds[size_t(index)];
        const long frames = long(s.milliseconds) * kRate / 1000;
        const std::uint32_t hash = content::hashOf(s.file);
        std::vector<float> samples;
        std::string error;
        if (s.kind == "effect")
            samples = effect(s.voice, frames, hash);
        else if (s.kind == "loop")
            samples = loop(s.voice, frames, hash);
        else
            samples = music(s.voice, frames, hash, &error);
        if (samples.empty())
        {
            out.fail(s.file + ": " + (error.empty() ? "no samples" : error));
            return;
        }
        const std::string relative = content::layout::sound(s.file);
        const std::string path = out.prepare(relative);
        if (!content::ToneWriter::write(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, kRate, samples, &error))
        {
            out.fail(path + ": " + error);
            return;
        }
        out.recordWritten(relative);
    });
    return !out.failed();
}

} // namespace contentgen
