#pragma once

#include <string>
#include <vector>

#include "audio/SimpleAudioEngine.h"

namespace e2d_test {

/**
 * An audio facade that plays nothing and writes down every call ("playEffect SE_Enter.mp3
 * loop=0 -> 1", "stopEffect 1", "pauseBackgroundMusic", ...). While it lives it is the facade of
 * the game's sound manager, whose instance is made again so that it reads the store's switches
 * anew. Effect ids count up from 1.
 */
class RecordingAudio : public e2d::audio::SimpleAudioEngine
{
public:
    RecordingAudio();
    ~RecordingAudio() override;

    const std::vector<std::string>& calls() const { return _calls; }
    void clear() { _calls.clear(); }
    /** How many calls start with the text. */
    int count(const std::string& prefix) const;

    void preloadBackgroundMusic(const char* filePath) override;
    void playBackgroundMusic(const char* filePath, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    bool willPlayBackgroundMusic() override;
    bool isBackgroundMusicPlaying() override;
    float getBackgroundMusicVolume() override;
    void setBackgroundMusicVolume(float volume) override;
    float getEffectsVolume() override;
    void setEffectsVolume(float volume) override;
    unsigned int playEffect(const char* filePath, bool loop, float pitch, float pan,
                            float gain) override;
    void pauseEffect(unsigned int soundId) override;
    void pauseAllEffects() override;
    void resumeEffect(unsigned int soundId) override;
    void resumeAllEffects() override;
    void stopEffect(unsigned int soundId) override;
    void stopAllEffects() override;
    void preloadEffect(const char* filePath) override;
    void unloadEffect(const char* filePath) override;

private:
    void record(const std::string& call) { _calls.push_back(call); }

    std::vector<std::string> _calls;
    unsigned int _nextId = 1;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
};

} // namespace e2d_test
