#pragma once

#include <AL/al.h>

#include "audio/CDAudioInterruptProtocol.h"
#include "audio/CDAudioTransportProtocol.h"
#include "foundation/base/Ref.h"

namespace e2d {
namespace audio {

class CDSoundEngine;

/**
 * A handle on one source of the sound engine, reserved (locked in its group) for as long as the
 * handle lives, with its own pitch, gain, pan, looping, mute and transport. It retains its engine
 * so that its destructor can always give the source back.
 *
 * Made by `CDSoundEngine::soundSourceForSound`. Every OpenAL call leaves its error in `lastError`.
 */
class CDSoundSource : public Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol
{
public:
    ~CDSoundSource() override;

    float pitch() const;
    void setPitch(float pitch);
    /** While muted, the gain unmuting will set. */
    float gain() const;
    /** While muted only remembered, and set on unmuting. */
    void setGain(float gain);
    /** The x of the source position. */
    float pan() const;
    void setPan(float pan);
    bool looping() const;
    void setLooping(bool looping);
    bool isPlaying() const;

    /** Stops the source when it plays and attaches that buffer; the id is kept only when the
     *  attach worked. */
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    /** The engine's duration of the stored buffer id; -1 when it names no loaded buffer. */
    float durationInSeconds() const;

    /** False while disabled or when OpenAL refuses; a refusal with no current context is
     *  announced with kCDN_BadAlContext. */
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    /** Disabling stops the source. */
    void setEnabled(bool enabled) override;

    ALenum lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }
    CDSoundEngine* engine() const { return _engine; }

private:
    friend class CDSoundEngine;

    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);

    void noteError() const;

    mutable ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId;
    int _sourceIndex;
    CDSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace audio
} // namespace e2d
