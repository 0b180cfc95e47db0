/*
 * Keeps one process-wide audio manager, built lazily under a resettable once flag, either on the
 * calling thread or on a worker, and torn down by end. Each manager holds the audio session, an
 * effects engine and two long-audio channels, with channel 0 acting as background music. The mode
 * picks the session category and whether music may play, while mute and enable fan out to the
 * engine and both channels. Resign and become-active events stop or system-pause the channels and
 * later restore them. Session interruptions detach the OpenAL context and reattach it once the
 * session is active again.
 */
#include "audio/CDAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "audio/CDSoundEngine.h"
#include "audio/NotificationCenter.h"
#include "audio/linux/LongAudioPlayer.h"
#include "platform/PlatformDirector.h"
#include "foundation/time/Scheduler.h"

namespace e2d::audio {

namespace {

/** The class-wide state. Made once and never destroyed, so that a worker still being joined at
 *  exit never meets a destroyed lock. */
struct ManagerClass
{
    // Guards once, instance, configuredMode, configured and initialiser; state is atomic so
    // sharedManagerState can read it without taking the lock.
    std::mutex lock;
    // Replaced by end(), so that the next sharedManager makes a new manager.
    std::unique_ptr<std::once_flag> once = std::make_unique<std::once_flag>();
    CDAudioManager* instance = nullptr;
    std::atomic<int> state{0};
    int configuredMode = soloAmbientUnlessOtherAudio;
    bool configured = false;
    std::thread initialiser;
};

ManagerClass& managerClass()
{
    static ManagerClass* shared = new ManagerClass();
    return *shared;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The singleton

CDAudioManager* CDAudioManager::sharedManager()
{
    ManagerClass& shared = managerClass();
    std::once_flag* once = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        // The flag pointer is copied under the lock because end swaps in a new flag. call_once
        // itself runs unlocked, because the lambda takes this same lock.
        once = shared.once.get();
    }
    bool made = false;
    // When two threads race here, one builds the manager and the other blocks until it is done.
    // Only the builder sees made as true, so the notification below fires once per manager.
    std::call_once(*once, [&shared, &made] {
        // A mode from an earlier configure or initAsynchronously call wins; otherwise
        // soloAmbientUnlessOtherAudio is used.
        int mode = soloAmbientUnlessOtherAudio;
        {
            std::lock_guard<std::mutex> lock(shared.lock);
            if (shared.configured)
                mode = shared.configuredMode;
        }
        CDAudioManager* manager = new CDAudioManager();
        manager->init(mode);
        std::lock_guard<std::mutex> lock(shared.lock);
        shared.instance = manager;
        shared.state = 2;
        made = true;
    });
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        manager = shared.instance;
    }
    // Outside the once, so that an observer may ask for the manager.
    if (made)
        NotificationCenter::getInstance().post(kCDN_AudioManagerInitialised);
    return manager;
}

int CDAudioManager::sharedManagerState()
{
    return managerClass().state.load();
}

void CDAudioManager::configure(int mode)
{
    ManagerClass& shared = managerClass();
    std::lock_guard<std::mutex> lock(shared.lock);
    shared.configuredMode = mode;
    shared.configured = true;
}

void CDAudioManager::initAsynchronously(int mode)
{
    ManagerClass& shared = managerClass();
    std::lock_guard<std::mutex> lock(shared.lock);
    // A call made while a worker is running, or after the manager exists, is ignored, and its mode
    // is dropped.
    if (shared.state != 0)
        return;
    shared.state = 1;
    shared.configuredMode = mode;
    shared.configured = true;
    // The worker only calls sharedManager, so the initialised notification is posted from the
    // worker's thread.
    shared.initialiser = std::thread([] { CDAudioManager::sharedManager(); });
}

void CDAudioManager::end()
{
    ManagerClass& shared = managerClass();
    std::thread initialiser;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        // The thread is moved out under the lock and joined without it, because the worker's
        // sharedManager takes the same lock and would otherwise deadlock.
        initialiser = std::move(shared.initialiser);
    }
    if (initialiser.joinable())
        initialiser.join();
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        manager = shared.instance;
        shared.instance = nullptr;
        shared.state = 0;
        // A fresh flag lets the next sharedManager build a new manager. configuredMode and
        // configured are kept, so that new manager uses the same mode.
        shared.once = std::make_unique<std::once_flag>();
    }
    if (manager)
        manager->release();
}

// ---------------------------------------------------------------------------------------------
// Life

CDAudioManager::CDAudioManager() = default;

bool CDAudioManager::init(int mode)
{
    // The session must be set before setMode runs, because setMode writes the category to it.
    _session = AudioSession::sharedInstance();
    _session->setDelegate(this);
    _mode = mode;
    _backgroundMusicCompletionSelector = nullptr;
    _backgroundMusicCompletionListener = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _enabled = true;
    // With mode 2, setMode asks the session whether other audio is playing, so music can be
    // disallowed from the start.
    setMode(mode);

    _soundEngine = new CDSoundEngine();

    // Only channel 0 is marked as background music and only it gets this manager as delegate, so
    // finish callbacks arrive only for music.
    for (int i = 0; i < kChannelCount; ++i)
    {
        CDLongAudioSource* channel = new CDLongAudioSource();
        channel->setBackgroundMusic(i == 0);
        _audioSourceChannels[i] = channel;
    }
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);

    // The handler acts only during an interruption with no current context.
    NotificationCenter::getInstance().addObserver(
        this, kCDN_BadAlContext, [this](const std::string&, Ref*) { badAlContextHandler(); });
    return true;
}

CDAudioManager::~CDAudioManager()
{
    // Music is stopped while the channels still exist. Observers are removed before the session is
    // deactivated and its delegate is cleared.
    stopBackgroundMusic();
    if (_soundEngine)
        _soundEngine->release();
    _soundEngine = nullptr;
    NotificationCenter::getInstance().removeObserver(this);
    audioSessionSetActive(false);
    if (_session && _session->delegate() == this)
        _session->setDelegate(nullptr);
    for (CDLongAudioSource*& channel : _audioSourceChannels)
    {
        // A delegate is cleared only when it still points here, so a delegate set elsewhere is
        // left alone.
        if (channel->delegate() == this)
            channel->setDelegate(nullptr);
        channel->release();
        channel = nullptr;
    }
    _backgroundMusic = nullptr;
    if (_scheduler)
        _scheduler->release();
}

void CDAudioManager::setScheduler(Scheduler* scheduler)
{
    retainInto(_scheduler, scheduler);
    // Each channel gets the same scheduler for posting its completion.
    for (CDLongAudioSource* channel : _audioSourceChannels)
        channel->setCompletionScheduler(scheduler);
}

void CDAudioManager::captureScheduler()
{
    // Captured once; a scheduler set explicitly is never replaced.
    if (_scheduler)
        return;
    // With no director yet, nothing is captured and the next load tries again.
    if (PlatformDirector* director = PlatformDirector::peekInstance())
        setScheduler(director->getScheduler());
}

void CDAudioManager::setRetrySleep(std::function<void(double)> sleep)
{
    _retrySleep = std::move(sleep);
}

void CDAudioManager::sleepBeforeRetry(double seconds)
{
    // A set sleep replaces the real wait, so retries can run without blocking.
    if (_retrySleep)
        _retrySleep(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---------------------------------------------------------------------------------------------
// Mode and session

void CDAudioManager::setMode(int mode)
{
    _mode = mode;
    // Example: mode 7 falls to default. With other audio playing, the category becomes Ambient and
    // music is off; otherwise it becomes SoloAmbient and music is on.
    switch (mode)
    {
    case ambientNoMusic:
        _audioSessionCategory = AudioSession::Category::Ambient;
        _willPlayBackgroundMusic = false;
        break;
    case soloAmbient:
        _audioSessionCategory = AudioSession::Category::SoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case playback:
        _audioSessionCategory = AudioSession::Category::Playback;
        _willPlayBackgroundMusic = true;
        break;
    case playAndRecord:
        _audioSessionCategory = AudioSession::Category::PlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:
        if (isOtherAudioPlaying())
        {
            _audioSessionCategory = AudioSession::Category::Ambient;
            _willPlayBackgroundMusic = false;
        }
        else
        {
            _audioSessionCategory = AudioSession::Category::SoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    // The result is ignored, so _audioSessionCategory shows the requested category even when the
    // session refused it.
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::audioSessionSetCategory(AudioSession::Category category)
{
    return _session->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active)
{
    if (!_session->setActive(active))
        return false;
    // The flag changes only on success, so it tracks the last state the session accepted.
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::isOtherAudioPlaying()
{
    return _session->otherAudioIsPlaying() != 0;
}

bool CDAudioManager::isDeviceMuted()
{
    std::string route;
    // A failed query and an empty route both count as muted.
    return !_session->audioRoute(route) || route.empty();
}

// ---------------------------------------------------------------------------------------------
// Channels and background music

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int index) const
{
    // Example: index 2 or -1 gives null, and audioSourceLoad then loads nothing.
    if (index < 0 || index >= kChannelCount)
        return nullptr;
    return _audioSourceChannels[index];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source)
    {
        captureScheduler();
        source->load(filePath);
    }
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    captureScheduler();
    _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    captureScheduler();
    _backgroundMusic->load(filePath);
    // -1 loops without end; 0 plays once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // When the manager is muted, or music is not allowed, the file is still loaded but not
    // started.
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic()
{
    _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic()
{
    _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic()
{
    // A stopped channel is not restarted here, only one the player reports as paused.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused())
        _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic()
{
    _backgroundMusic->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(Ref* listener, SEL_CallFunc selector)
{
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*)
{
    // Both the listener and the selector must be set. The selector is then called as a member
    // function on the listener.
    if (_backgroundMusicCompletionSelector && _backgroundMusicCompletionListener)
        (_backgroundMusicCompletionListener->*_backgroundMusicCompletionSelector)();
}

// ---------------------------------------------------------------------------------------------
// Mute and enable

void CDAudioManager::setMute(bool mute)
{
    // An unchanged value returns early, so repeated calls leave the engine and channels untouched.
    if (mute == _mute)
        return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* channel : _audioSourceChannels)
        channel->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* channel : _audioSourceChannels)
        channel->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Application events

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // Observers are added only once; later calls with autoHandle only change the stored behaviour.
    if (autoHandle && !_isObservingAppEvents)
        observeApplicationEvents();
    _resignBehavior = resignBehavior;
}

void CDAudioManager::observeApplicationEvents()
{
    NotificationCenter& centre = NotificationCenter::getInstance();
    centre.addObserver(this, kApplicationWillResignActive,
                       [this](const std::string&, Ref*) { applicationWillResignActive(); });
    centre.addObserver(this, kApplicationDidBecomeActive,
                       [this](const std::string&, Ref*) { applicationDidBecomeActive(); });
    centre.addObserver(this, kApplicationWillTerminate,
                       [this](const std::string&, Ref*) { applicationWillTerminate(); });
    _isObservingAppEvents = true;
}

void CDAudioManager::applicationWillResignActive()
{
    _resigned = true;
    // Ambient is set whatever the behaviour; applicationDidBecomeActive puts the mode's category
    // back.
    audioSessionSetCategory(AudioSession::Category::Ambient);
    switch (_resignBehavior)
    {
    case resignStops:
        for (CDLongAudioSource* channel : _audioSourceChannels)
            channel->stop();
        break;
    // Each channel records whether it was playing, and where, before it is stopped.
    case resignPausesAndResumes:
        for (CDLongAudioSource* channel : _audioSourceChannels)
        {
            if (channel->isPlaying())
            {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            }
            else
            {
                channel->setSystemPaused(false);
            }
            channel->stop();
        }
        break;
    // resignKeepsPlaying and unknown values leave the channels alone.
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive()
{
    // Only a preceding resign is undone, so a become-active without one changes nothing.
    if (!_resigned)
        return;
    _resigned = false;
    // Re-running setMode restores the category. For mode 2 it also re-checks other audio, which
    // can turn music off before the check below.
    setMode(_mode);
    // Channels are restarted only under resignPausesAndResumes, and only when the mode allows
    // music.
    if (_resignBehavior != resignPausesAndResumes || !_willPlayBackgroundMusic)
        return;
    for (CDLongAudioSource* channel : _audioSourceChannels)
    {
        if (channel->systemPaused())
        {
            // The player kept its place when it was stopped.
            channel->play();
            channel->setSystemPaused(false);
        }
    }
}

void CDAudioManager::applicationWillTerminate()
{
    // Only the music channel is stopped; channel 1 is left as it is.
    stopBackgroundMusic();
}

// ---------------------------------------------------------------------------------------------
// Interruptions

void CDAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption()
{
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted()
{
    // Repeated interruptions are absorbed, so only the first one deactivates the session.
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext())
    {
        // Pending OpenAL errors are cleared before the context is detached.
        alGetError();
        alcMakeContextCurrent(nullptr);
    }
}

void CDAudioManager::audioSessionResumed()
{
    // Without a recorded interruption this call is ignored.
    if (!_interrupted)
        return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // In the worst case this makes 11 attempts with 10 sleeps of 0.5 s, about 5 s of waiting.
    for (int retry = 0; !active && retry < kSessionRetries; ++retry)
    {
        sleepBeforeRetry(kSessionRetrySeconds);
        active = audioSessionSetActive(true);
    }
    // The context is restored even if the session never reactivated, but only when no context is
    // current already.
    ALCcontext* context = _soundEngine->openALContext();
    if (!alcGetCurrentContext() && context)
    {
        alcMakeContextCurrent(context);
        // Clears any error left over from switching contexts.
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler()
{
    // Outside an interruption, or with a context already current, the notice is ignored.
    if (_interrupted && !alcGetCurrentContext())
        audioSessionResumed();
}

} // namespace e2d::audio
