#pragma once

#include <string>

#include "audio/CDAudioInterruptProtocol.h"

namespace e2d::audio {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

namespace platform {

/**
 * The facade's back: splits the work between the audio manager (music, session), its effects
 * engine and a buffer manager that maps effect paths to buffer ids. Paths arrive already resolved.
 *
 * A singleton made on first use; `end` tears it down with the manager, the engine's threads and
 * the sound output, so that the next use starts afresh. Frame thread only, creation aside.
 */
class SimpleAudioEngine : public CDAudioInterruptProtocol
{
public:
    static SimpleAudioEngine* sharedEngine();
    /** Joins the audio threads and closes the output (once nothing else holds it). */
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    /** Loops for ever. */
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    /** The music channel's volume, unclamped. */
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    /** The effects engine's master gain, unclamped. */
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    /** Pitch 1, pan 0, gain 1. */
    unsigned int playEffect(const std::string& filePath, bool loop);
    /** The OpenAL source name, or CDResultMuted (the file did not load, or the engine refused)
     *  or CDResultNoSource. */
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                            float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    /** A handle on a source of group 0 holding the file's buffer (autoreleased), or null. */
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    CDAudioManager* audioManager() const { return _audioManager; }
    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDBufferManager* bufferManager() const { return _bufferManager; }

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    /** Opens the file preloaded last, when it is still waiting. */
    void openPendingMusic() const;

    CDAudioManager* _audioManager;
    CDSoundEngine* _soundEngine;
    CDBufferManager* _bufferManager;
    // The music file preloaded last, not opened yet.
    mutable std::string _pendingMusic;
    mutable bool _musicPending = false;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace platform
} // namespace e2d::audio
