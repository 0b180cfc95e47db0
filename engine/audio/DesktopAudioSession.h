#pragma once

#include "audio/AudioSession.h"

namespace e2d::audio {

/** The desktop has no session to negotiate: requests succeed and change nothing, no other
 *  application's audio is ever counted as playing (so music is allowed in the default mode), the
 *  route always has a name and nothing interrupts. */
class DesktopAudioSession : public AudioSession
{
public:
    static constexpr const char* kRouteName = "default output";

    bool setCategory(Category category) override;
    bool setActive(bool active) override;
    std::uint32_t otherAudioIsPlaying() override;
    bool audioRoute(std::string& route) override;
};

} // namespace e2d::audio
