#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {
namespace audio {

/** One file to load into one buffer id by `CDSoundEngine::loadBuffersAsynchronously`. */
class CDBufferLoadRequest : public Ref
{
public:
    /** Autoreleased. */
    static CDBufferLoadRequest* create(int soundId, const std::string& filePath);

    CDBufferLoadRequest(int soundId, const std::string& filePath);

    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId;
};

} // namespace audio
} // namespace e2d
