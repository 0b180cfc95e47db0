/*
 * Generates one-channel sine samples and writes interleaved float samples to a sound file through
 * libsndfile. Failures are reported as text.
 */
#include "ToneWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace content {

std::vector<float> ToneWriter::sine(long frames, int sampleRate, double frequency, double amplitude)
{
    constexpr double kPi = 3.14159265358979323846;
    // A negative frame count gives an empty vector. The time comes from the sample index: at 48000
    // Hz, sample 24000 falls at t = 0.5 s.
    std::vector<float> samples(static_cast<size_t>(std::max(frames, 0L)));
    for (size_t f = 0; f < samples.size(); ++f)
    {
        const double t = static_cast<double>(f) / sampleRate;
        samples[f] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * t));
    }
    return samples;
}

bool ToneWriter::write(const std::string& path, int format, int channels, int sampleRate,
                       const std::vector<float>& interleaved, std::string* error)
{
    if (channels <= 0 || sampleRate <= 0)
    {
        if (error)
            *error = "no channels or no rate";
        return false;
    }
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        if (error)
            *error = sf_strerror(nullptr);
        return false;
    }
    // A trailing partial frame is not written: 7 samples over 2 channels give 3 frames.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / size_t(channels));
    // The write counts as done only if every frame was accepted.
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    if (!written && error)
        *error = sf_strerror(file);
    // The file is closed even after a failed write. A write error keeps its own message rather
    // than the close error's.
    const bool closed = sf_close(file) == 0;
    if (written && !closed && error)
        *error = "the file could not be closed";
    return written && closed;
}

} // namespace content
