/*
 * Each request succeeds and changes nothing, no other audio is reported, and the route is always
 * `kRouteName`.
 */
#include "audio/DesktopAudioSession.h"

namespace e2d::audio {

bool DesktopAudioSession::setCategory(Category)
{
    return true;
}

bool DesktopAudioSession::setActive(bool)
{
    return true;
}

std::uint32_t DesktopAudioSession::otherAudioIsPlaying()
{
    return 0;
}

bool DesktopAudioSession::audioRoute(std::string& route)
{
    route = kRouteName;
    return true;
}

} // namespace e2d::audio
