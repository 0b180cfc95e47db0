/*
 * Wraps one engine source: each property and transport call goes to OpenAL on `_sourceId`, and
 * `noteError` then stores `alGetError` in `_lastError`. Mute is kept on the handle rather than in
 * OpenAL. Muting saves the current gain and writes 0; while muted, `gain` and `setGain` only touch
 * the saved value, and unmuting writes it back. The constructor retains the engine and the
 * destructor gives the source back before releasing it, so the engine is alive for that call.
 */
#include "audio/CDSoundSource.h"

#include <AL/alc.h>

#include "audio/CDSoundEngine.h"
#include "audio/NotificationCenter.h"

namespace e2d {
namespace audio {

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId)
    , _sourceIndex(sourceIndex)
    , _engine(engine)
{
    _engine->retain();
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    noteError();
}

CDSoundSource::~CDSoundSource()
{
    // Unlock the source first: the `release` after it may drop the last reference to the engine.
    _engine->_soundSourcePreRelease(this);
    _engine->release();
}

void CDSoundSource::noteError() const
{
    _lastError = alGetError();
}

float CDSoundSource::pitch() const
{
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    noteError();
    return value;
}

void CDSoundSource::setPitch(float pitch)
{
    alSourcef(_sourceId, AL_PITCH, pitch);
    noteError();
}

float CDSoundSource::gain() const
{
    // The OpenAL gain is 0 while muted, so the saved gain is what callers see.
    if (_mute)
        return _preMuteGain;
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    noteError();
    return value;
}

void CDSoundSource::setGain(float gain)
{
    if (_mute)
    {
        // For example, while muted `setGain(0.5)` writes nothing, and `setMute(false)` later sets
        // 0.5.
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    noteError();
}

float CDSoundSource::pan() const
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    noteError();
    // `setPan` always writes y and z as 0, so x alone carries the pan.
    return x;
}

void CDSoundSource::setPan(float pan)
{
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    noteError();
}

bool CDSoundSource::looping() const
{
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    noteError();
    return value != 0;
}

void CDSoundSource::setLooping(bool looping)
{
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    noteError();
}

bool CDSoundSource::isPlaying() const
{
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    noteError();
    return state == AL_PLAYING;
}

void CDSoundSource::setSoundId(int soundId)
{
    // The engine keeps the id in `_soundId` only when the attach works, so a failed call leaves
    // the old id.
    _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const
{
    return _engine->bufferDurationInSeconds(_soundId);
}

bool CDSoundSource::play()
{
    if (!_enabled)
        return false;
    alSourcePlay(_sourceId);
    noteError();
    if (_lastError == AL_NO_ERROR)
        return true;
    // A refusal with no current context is announced; any other refusal just returns false.
    if (!alcGetCurrentContext())
        NotificationCenter::getInstance().post(kCDN_BadAlContext);
    return false;
}

bool CDSoundSource::pause()
{
    alSourcePause(_sourceId);
    noteError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::stop()
{
    alSourceStop(_sourceId);
    noteError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind()
{
    alSourceRewind(_sourceId);
    noteError();
    return _lastError == AL_NO_ERROR;
}

void CDSoundSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    if (mute)
    {
        // Saving before writing 0 lets unmuting restore the gain. OpenAL keeps the first error
        // until it is read, so the single `noteError` catches a failure in either call.
        alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        noteError();
        _mute = true;
    }
    else
    {
        _mute = false;
        alSourcef(_sourceId, AL_GAIN, _preMuteGain);
        noteError();
    }
}

void CDSoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    // Enabling again does not restart the source; `play` refuses only while disabled.
    if (!_enabled)
        stop();
}

} // namespace audio
} // namespace e2d
