/*
 * Stands in for the engine's audio facade and plays nothing: each override appends one line of
 * text with the call and its arguments to `_calls`, which tests read whole or count by prefix. The
 * constructor drops the sound manager's instance and installs this object, and the destructor
 * removes it and drops the instance again, so a sound manager made while this object lives uses
 * it.
 */
#include "support/game/RecordingAudio.h"

#include <charconv>

#include "story/SoundManager.h"

namespace e2d_test {

namespace {

std::string name(const char* file)
{
    // A null path is written as "(null)", so recording never reads through a null pointer.
    return file ? file : "(null)";
}

/** The shortest text of the number, whatever the locale. */
std::string number(float value)
{
    char text[32];
    // `to_chars` gives the shortest text that reads back to the same float, and 32 characters are
    // enough for any float; `ptr` marks where the text ends.
    return std::string(text, std::to_chars(text, text + sizeof(text), value).ptr);
}

} // namespace

RecordingAudio::RecordingAudio()
{
    // The old instance is dropped first, so the one made next picks up this facade and reads the
    // store's switches again.
    SoundManager::forgetInstanceForTesting();
    SoundManager::setAudioEngineForTesting(this);
}

RecordingAudio::~RecordingAudio()
{
    SoundManager::setAudioEngineForTesting(nullptr);
    SoundManager::forgetInstanceForTesting();
}

int RecordingAudio::count(const std::string& prefix) const
{
    int n = 0;
    // `compare(0, size, prefix) == 0` means the call starts with the prefix; an empty prefix
    // counts every call.
    for (const std::string& call : _calls)
        n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

void RecordingAudio::preloadBackgroundMusic(const char* filePath)
{
    record("preloadBackgroundMusic " + name(filePath));
}

void RecordingAudio::playBackgroundMusic(const char* filePath, bool loop)
{
    // `to_string` of a bool writes 1 or 0, as in "loop=1".
    record("playBackgroundMusic " + name(filePath) + " loop=" + std::to_string(loop));
}

void RecordingAudio::stopBackgroundMusic(bool releaseData)
{
    record("stopBackgroundMusic release=" + std::to_string(releaseData));
}

void RecordingAudio::pauseBackgroundMusic()
{
    record("pauseBackgroundMusic");
}

void RecordingAudio::resumeBackgroundMusic()
{
    record("resumeBackgroundMusic");
}

void RecordingAudio::rewindBackgroundMusic()
{
    record("rewindBackgroundMusic");
}

bool RecordingAudio::willPlayBackgroundMusic()
{
    // Both queries answer false whatever was played.
    return false;
}

bool RecordingAudio::isBackgroundMusicPlaying()
{
    return false;
}

float RecordingAudio::getBackgroundMusicVolume()
{
    return _musicVolume;
}

void RecordingAudio::setBackgroundMusicVolume(float volume)
{
    // The log keeps the volume as it was passed, while the getter returns what `clampVolume` gives
    // back.
    record("setBackgroundMusicVolume " + number(volume));
    _musicVolume = clampVolume(volume);
}

float RecordingAudio::getEffectsVolume()
{
    return _effectsVolume;
}

void RecordingAudio::setEffectsVolume(float volume)
{
    record("setEffectsVolume " + number(volume));
    _effectsVolume = clampVolume(volume);
}

unsigned int RecordingAudio::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                        float gain)
{
    // The post-increment hands out 1, 2, 3 and so on, and records the id after "->".
    const unsigned int id = _nextId++;
    record("playEffect " + name(filePath) + " loop=" + std::to_string(loop) + " pitch=" +
           number(pitch) + " pan=" + number(pan) + " gain=" + number(gain) + " -> " +
           std::to_string(id));
    return id;
}

void RecordingAudio::pauseEffect(unsigned int soundId)
{
    record("pauseEffect " + std::to_string(soundId));
}

void RecordingAudio::pauseAllEffects()
{
    record("pauseAllEffects");
}

void RecordingAudio::resumeEffect(unsigned int soundId)
{
    record("resumeEffect " + std::to_string(soundId));
}

void RecordingAudio::resumeAllEffects()
{
    record("resumeAllEffects");
}

void RecordingAudio::stopEffect(unsigned int soundId)
{
    record("stopEffect " + std::to_string(soundId));
}

void RecordingAudio::stopAllEffects()
{
    record("stopAllEffects");
}

void RecordingAudio::preloadEffect(const char* filePath)
{
    record("preloadEffect " + name(filePath));
}

void RecordingAudio::unloadEffect(const char* filePath)
{
    record("unloadEffect " + name(filePath));
}

} // namespace e2d_test
