/*
 * Keeps one SoundManager, made lazily by getInstance, and sends each call to the audio facade that
 * getAudioEngine picks, which is the test facade when one is installed. The two off switches are
 * read from the user defaults once, in init. They gate only playEffect, stopEffect,
 * playBackgroundMusic, resumeBackgroundMusic and resumeAll. Pausing, stopping all and the volume
 * calls always reach the engine. The effect map is written only by playEffect and stopEffect.
 */
#include "story/SoundManager.h"

#include <new>

#include "audio/SimpleAudioEngine.h"
#include "foundation/base/Log.h"
#include "story/UserDefaultAccess.h"

using e2d::audio::SimpleAudioEngine;

namespace {

// s_instance owns the manager until forgetInstanceForTesting deletes it; s_testEngine is only
// borrowed and never deleted here.
SoundManager* s_instance = nullptr;
SimpleAudioEngine* s_testEngine = nullptr;

} // namespace

// Allocation uses nothrow: if it fails the result is null and the next call tries again. The
// result of init is not checked.
SoundManager* SoundManager::getInstance()
{
    if (!s_instance)
    {
        s_instance = new (std::nothrow) SoundManager();
        if (s_instance)
            s_instance->init();
    }
    return s_instance;
}

SimpleAudioEngine* SoundManager::getAudioEngine()
{
    // Looked up on every call, so installing or clearing a test facade takes effect at once, even
    // for a manager made earlier.
    return s_testEngine ? s_testEngine : SimpleAudioEngine::getInstance();
}

void SoundManager::setAudioEngineForTesting(SimpleAudioEngine* engine)
{
    s_testEngine = engine;
}

void SoundManager::forgetInstanceForTesting()
{
    // The switches and remembered ids go with the instance; an installed test facade stays
    // installed.
    delete s_instance;
    s_instance = nullptr;
}

SoundManager::~SoundManager() = default;

bool SoundManager::init()
{
    // Missing keys read as false, so a fresh install has music and sound on.
    _musicOff = UserDefaultAccess::getBool("music_state", false);
    _soundOff = UserDefaultAccess::getBool("sound_state", false);
    return true;
}

const char* const SoundManager::kClickSound = "SE_Enter.mp3";

unsigned int SoundManager::playEffect(const char* file, bool loop, float pitch, float pan, float gain)
{
    if (_soundOff)
        return 0;
    if (!file)
    {
        e2d::log("SoundManager: playEffect without a file; nothing played");
        return 0;
    }
    const unsigned int id = getAudioEngine()->playEffect(file, loop, pitch, pan, gain);
    // Erasing every entry of the key before emplacing keeps at most one id per file in the
    // multimap. A second play of the same file replaces the first id, and the first playback can
    // then no longer be stopped by name.
    _effects.erase(file);
    _effects.emplace(file, id);
    return id;
}

unsigned int SoundManager::playClick()
{
    return playEffect(kClickSound, false, 1.0f, 0.0f, 1.0f);
}

void SoundManager::stopEffect(const char* file)
{
    if (_soundOff || !file)
        return;
    // Only a remembered file is stopped; an unknown name, or sound switched off, leaves any
    // playing effect alone.
    const auto found = _effects.find(file);
    if (found == _effects.end())
        return;
    const unsigned int id = found->second;
    _effects.erase(file);
    getAudioEngine()->stopEffect(id);
}

void SoundManager::stopAllEffects()
{
    getAudioEngine()->stopAllEffects();
}

void SoundManager::setEffectsVolume(float volume)
{
    getAudioEngine()->setEffectsVolume(volume);
}

float SoundManager::getEffectsVolume()
{
    return getAudioEngine()->getEffectsVolume();
}

void SoundManager::playBackgroundMusic(const char* file, bool loop)
{
    if (_musicOff)
        return;
    getAudioEngine()->playBackgroundMusic(file, loop);
}

void SoundManager::pauseBackgroundMusic()
{
    getAudioEngine()->pauseBackgroundMusic();
}

void SoundManager::resumeBackgroundMusic()
{
    if (_musicOff)
        return;
    getAudioEngine()->resumeBackgroundMusic();
}

void SoundManager::stopBackgroundMusic()
{
    getAudioEngine()->stopBackgroundMusic(false);
}

void SoundManager::setBackgroundMusicVolume(float volume)
{
    getAudioEngine()->setBackgroundMusicVolume(volume);
}

float SoundManager::getBackgroundMusicVolume()
{
    return getAudioEngine()->getBackgroundMusicVolume();
}

void SoundManager::pauseAll()
{
    SimpleAudioEngine* engine = getAudioEngine();
    engine->pauseBackgroundMusic();
    engine->pauseAllEffects();
}

void SoundManager::resumeAll()
{
    SimpleAudioEngine* engine = getAudioEngine();
    if (!_soundOff)
        engine->resumeAllEffects();
    if (!_musicOff)
        engine->resumeBackgroundMusic();
}

unsigned int SoundManager::getRememberedEffect(const std::string& file) const
{
    const auto found = _effects.find(file);
    // 0 also stands for "nothing remembered", so an engine id of 0 cannot be told apart from a
    // missing file.
    return found == _effects.end() ? 0 : found->second;
}
