/*
 * Holds the process-wide audio session behind a mutex. It is created on first use as a desktop
 * session, and tests can replace it.
 */
#include "audio/AudioSession.h"

#include <mutex>
#include <utility>

#include "audio/DesktopAudioSession.h"

namespace e2d::audio {

namespace {

std::mutex& sessionMutex()
{
    // Function-local statics are initialised on the first call, and since C++11 that
    // initialisation is thread-safe.
    static std::mutex m;
    return m;
}

std::shared_ptr<AudioSession>& sessionSlot()
{
    static std::shared_ptr<AudioSession> session;
    return session;
}

} // namespace

std::shared_ptr<AudioSession> AudioSession::sharedInstance()
{
    std::lock_guard<std::mutex> lock(sessionMutex());
    std::shared_ptr<AudioSession>& slot = sessionSlot();
    // An empty slot, whether at first use or after setSharedInstance(nullptr), gets a fresh
    // desktop session.
    if (!slot)
        slot = std::make_shared<DesktopAudioSession>();
    return slot;
}

void AudioSession::setSharedInstance(std::shared_ptr<AudioSession> session)
{
    std::lock_guard<std::mutex> lock(sessionMutex());
    sessionSlot() = std::move(session);
}

} // namespace e2d::audio
