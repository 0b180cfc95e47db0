#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace e2d::audio {

/** Told when another user of the sound hardware takes it away and gives it back. */
class AudioSessionDelegate
{
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

/**
 * The process's standing towards other audio on the machine: a category saying how the game's
 * sound mixes with others, activation, and two properties (whether other audio plays, the output
 * route). The audio manager talks to the shared instance; tests put a scripted one in its place.
 */
class AudioSession
{
public:
    enum class Category
    {
        Ambient,
        SoloAmbient,
        Playback,
        PlayAndRecord,
    };

    /** The session the next audio manager uses: a DesktopAudioSession unless one was set. */
    static std::shared_ptr<AudioSession> sharedInstance();
    /** Null puts the desktop session back. Managers already made keep theirs. */
    static void setSharedInstance(std::shared_ptr<AudioSession> session);

    virtual ~AudioSession() = default;

    /** Not owned; the manager sets itself while it lives. */
    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }

    /** Each answers whether the session took the request. */
    virtual bool setCategory(Category category) = 0;
    virtual bool setActive(bool active) = 0;
    /** The session's "other audio is playing" property, as the 32-bit value it is read as. */
    virtual std::uint32_t otherAudioIsPlaying() = 0;
    /** False when the route property is missing; otherwise the route's name. */
    virtual bool audioRoute(std::string& route) = 0;

private:
    AudioSessionDelegate* _delegate = nullptr;
};

} // namespace e2d::audio
