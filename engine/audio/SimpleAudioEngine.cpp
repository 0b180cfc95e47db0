/*
 * Passes each call of the game-facing sound interface to the platform engine, after resolving file
 * names through FileUtils and clamping volumes. The facade keeps no state of its own and fetches
 * the platform singleton through back() on every call. Ids and results come back from the platform
 * engine unchanged.
 */
#include "audio/SimpleAudioEngine.h"

#include <cmath>
#include <string>

#include "audio/platform/SimpleAudioEngine.h"
#include "foundation/io/FileUtils.h"

namespace e2d::audio {

namespace {

platform::SimpleAudioEngine* back()
{
    return platform::SimpleAudioEngine::sharedEngine();
}

/** A null name counts as empty rather than being read. */
std::string fullPath(const char* filePath)
{
    std::string name = filePath ? filePath : "";
    FileUtils* fileUtils = FileUtils::getInstance();
    // With no FileUtils instance, the name is passed on unresolved rather than failing.
    return fileUtils ? fileUtils->fullPathForFilename(name) : name;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    // A function-local static is initialised once even when threads race on the first call, and it
    // is never deleted, so it stays usable during static destruction at exit.
    static SimpleAudioEngine* instance = new SimpleAudioEngine();
    return instance;
}

SimpleAudioEngine::SimpleAudioEngine() = default;

SimpleAudioEngine::~SimpleAudioEngine() = default;

float SimpleAudioEngine::clampVolume(float volume)
{
    // NaN is tested first because every comparison with NaN is false: without this test, NaN would
    // pass both checks and be stored. For example, 1.5 gives 1, -0.2 gives 0 and 0.4 stays 0.4.
    if (std::isnan(volume) || volume >= 1.0f)
        return 1.0f;
    if (volume <= 0.0f)
        return 0.0f;
    return volume;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    back()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    back()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    back()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    back()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    back()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    back()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return back()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return back()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return back()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    back()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    return back()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    back()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain)
{
    // Pitch, pan and gain go through unclamped, unlike the volume setters.
    return back()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    back()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    back()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    back()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    back()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    back()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    back()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    back()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Resolves the name the same way preloadEffect does, so the platform engine gets the same path
    // for both calls.
    back()->unloadEffect(fullPath(filePath));
}

} // namespace e2d::audio
