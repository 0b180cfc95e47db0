#pragma once

#include <string>
#include <vector>

namespace content {

/** Sound files through libsndfile: the pack's effects and music, and the audio tests' tones. */
class ToneWriter
{
public:
    /** One channel of a sine: `frames` samples at `sampleRate` of `frequency` Hz and `amplitude`
     *  (1 = full scale). */
    static std::vector<float> sine(long frames, int sampleRate, double frequency, double amplitude);

    /** Writes interleaved samples (frames × channels) in the libsndfile major|subtype `format`;
     *  false, with libsndfile's reason in `error`, when the file cannot be opened or written. */
    static bool write(const std::string& path, int format, int channels, int sampleRate,
                      const std::vector<float>& interleaved, std::string* error = nullptr);
};

} // namespace content
