#pragma once

#include <map>
#include <string>

namespace e2d { namespace audio {
class SimpleAudioEngine;
}} // namespace e2d::audio

/**
 * The game's one object for sound: music and effects go through it to the engine's audio
 * facade. Two switches read once from the store ("music_state", "sound_state"; true silences)
 * gate the starting operations, and the id of the effect last started from each file is kept,
 * so that a looping effect can be stopped by its file name. Main thread only.
 */
class SoundManager
{
public:
    /** Made on first use, never destroyed. */
    static SoundManager* getInstance();

    /** The facade every operation goes to: the engine's, unless a test installed another. The
     *  launch preloads through it. */
    static e2d::audio::SimpleAudioEngine* getAudioEngine();
    /** Test seam: installs a facade (a subclass; null goes back to the engine's). The caller
     *  keeps it alive while installed. */
    static void setAudioEngineForTesting(e2d::audio::SimpleAudioEngine* engine);
    /** Test seam: the next `getInstance` makes a new instance, reading the switches again. */
    static void forgetInstanceForTesting();

    virtual ~SoundManager();

    /** Sound off: 0 and nothing else. Otherwise plays the effect, forgets the file's earlier id
     *  and remembers this one. A null file is refused with a log line. */
    unsigned int playEffect(const char* file, bool loop, float pitch, float pan, float gain);
    /** A button's press: the click once, at pitch 1, pan 0 and gain 1 (as `playEffect`). */
    unsigned int playClick();
    /** The file of the click. */
    static const char* const kClickSound; // "SE_Enter.mp3"
    /** Sound on: stops the effect last started from the file and forgets it. */
    void stopEffect(const char* file);
    /** Stops every effect (sound off too); the remembered ids stay. */
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume();

    /** Music off: nothing. */
    void playBackgroundMusic(const char* file, bool loop);
    /** Pauses (music off too). */
    void pauseBackgroundMusic();
    /** Music off: nothing. */
    void resumeBackgroundMusic();
    /** Stops the music and keeps its data loaded. */
    void stopBackgroundMusic();
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume();

    /** The music and every effect. */
    void pauseAll();
    /** The effects when sound is on, then the music when music is on. */
    void resumeAll();

    bool isMusicOff() const { return _musicOff; }
    bool isSoundOff() const { return _soundOff; }
    /** The id remembered for the file, or 0. */
    unsigned int getRememberedEffect(const std::string& file) const;

protected:
    SoundManager() = default;
    bool init();

private:
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    bool _musicOff = false;
    bool _soundOff = false;
    std::multimap<std::string, unsigned int> _effects;
};
