#pragma once

namespace e2d::audio {

/**
 * The game's one entry to sound: background music (one long sound at a time) and short effects.
 * File names are resolved through the file layer; everything else is passed to the platform
 * engine, which is made on the first call.
 *
 * Effect ids are OpenAL source names, or the refusals 0xFEEDBAB (not played) and 0xFEEDFAC (no
 * source free); either may be passed back to stop, pause and resume without effect. Frame thread
 * only.
 */
class SimpleAudioEngine
{
public:
    /** Made on first use, never destroyed. */
    static SimpleAudioEngine* getInstance();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    /** The music stays loaded whatever `releaseData` says. */
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    /** Clamped to 0..1; not a number gives 1. */
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    /** Clamped to 0..1; not a number gives 1. */
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    /** The volume the setters store: 1 at or above 1 and for NaN, 0 at or below 0. */
    static float clampVolume(float volume);

protected:
    SimpleAudioEngine();

private:
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;
};

} // namespace e2d::audio
