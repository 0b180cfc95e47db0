/*
 * Keeps one lazily built engine for the process, which forwards music calls to the audio manager
 * and effect calls to that manager's sound engine and to a buffer manager it owns. sharedEngine
 * builds the instance once per once-flag; end deletes it, installs a fresh flag and ends the audio
 * manager, so a later sharedEngine builds anew. Music preloads are deferred: the path is stored
 * and handed to the manager only when a transport or query call needs the music channel, while a
 * play replaces it without opening it.
 */
#include "audio/platform/SimpleAudioEngine.h"

#include <memory>
#include <mutex>

#include "audio/CDAudioManager.h"
#include "audio/CDBufferManager.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"

namespace e2d::audio::platform {

namespace {

/** Made once and never destroyed; end() swaps in a fresh once-flag so that the next
 *  sharedEngine builds a new engine. */
struct EngineClass
{
    std::mutex lock;
    std::unique_ptr<std::once_flag> once = std::make_unique<std::once_flag>();
    SimpleAudioEngine* instance = nullptr;
};

EngineClass& engineClass()
{
    // Never freed, so it stays usable even while static objects are being destroyed.
    static EngineClass* shared = new EngineClass();
    return *shared;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    EngineClass& shared = engineClass();
    std::once_flag* once = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        once = shared.once.get();
    }
    // call_once runs outside the lock because the lambda takes the same non-recursive mutex to
    // publish the instance.
    std::call_once(*once, [&shared] {
        SimpleAudioEngine* engine = new SimpleAudioEngine();
        std::lock_guard<std::mutex> lock(shared.lock);
        shared.instance = engine;
    });
    std::lock_guard<std::mutex> lock(shared.lock);
    return shared.instance;
}

void SimpleAudioEngine::end()
{
    EngineClass& shared = engineClass();
    SimpleAudioEngine* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        engine = shared.instance;
        // The instance and flag are replaced under the lock, while deletion happens after it is
        // released.
        shared.instance = nullptr;
        shared.once = std::make_unique<std::once_flag>();
    }
    // The engine and its buffer manager go before the audio manager whose sound engine they use.
    delete engine;
    CDAudioManager::end();
}

// _soundEngine is read from _audioManager, which works only because _audioManager is declared
// first.
SimpleAudioEngine::SimpleAudioEngine()
    : _audioManager(CDAudioManager::sharedManager()),
      _soundEngine(_audioManager->soundEngine()),
      _bufferManager(new CDBufferManager(_soundEngine))
{
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    // Only the buffer manager is owned here; the audio manager is ended by end.
    delete _bufferManager;
}

// ---------------------------------------------------------------------------------------------
// Music

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    // The one music channel keeps only the file preloaded last, and a launch preloads several:
    // the channel opens it when something first needs it. A play opens its own file anyway.
    _pendingMusic = filePath;
    _musicPending = true;
}

void SimpleAudioEngine::openPendingMusic() const
{
    if (!_musicPending)
        return;
    // Cleared before the call, so a second caller never opens the same file twice.
    _musicPending = false;
    _audioManager->preloadBackgroundMusic(_pendingMusic);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    // What a preload left is replaced, or (the same file) played from its start: no need to
    // open it first.
    _musicPending = false;
    _audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    openPendingMusic();
    _audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    openPendingMusic();
    _audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    openPendingMusic();
    _audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    openPendingMusic();
    _audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const
{
    openPendingMusic();
    return _audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const
{
    // Unlike isBackgroundMusicPlaying, this does not open a pending preload.
    return _audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() const
{
    return _audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    _audioManager->backgroundMusic()->setVolume(volume);
}

// ---------------------------------------------------------------------------------------------
// Effects

float SimpleAudioEngine::effectsVolume() const
{
    return _soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    _soundEngine->setMasterGain(volume);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch,
                                           float pan, float gain)
{
    int soundId = _bufferManager->bufferForFile(filePath, true);
    // A -1 id means the file gave no buffer, reported as CDResultMuted without reaching the sound
    // engine.
    if (soundId == -1)
        return CDResultMuted;
    // Plays in source group 0.
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    _soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    _soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    _soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    _soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    _soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // Read and decoded in the background: a launch preloads many effects before its first frame.
    _bufferManager->preloadBufferForFile(filePath);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    int soundId = _bufferManager->bufferForFile(filePath, true);
    // The same -1 check as playEffect, giving null instead.
    if (soundId == -1)
        return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

// ---------------------------------------------------------------------------------------------
// Mute and enable

void SimpleAudioEngine::setMute(bool mute)
{
    // Repeated values are filtered out here and never reach the manager.
    if (mute == _mute)
        return;
    _mute = mute;
    _audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _audioManager->setEnabled(enabled);
}

} // namespace e2d::audio::platform
