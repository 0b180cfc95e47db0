#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/AudioSession.h"
#include "audio/CDAudioInterruptProtocol.h"
#include "audio/CDLongAudioSource.h"
#include "foundation/base/Ref.h"

namespace e2d {
class Scheduler;
}

namespace e2d::audio {

class CDSoundEngine;

/** How the game's sound stands towards other audio; any other value acts as
 *  soloAmbientUnlessOtherAudio (and is stored as given). */
enum CDAudioManagerMode : int
{
    ambientNoMusic = 0,
    soloAmbient = 1,
    soloAmbientUnlessOtherAudio = 2,
    playback = 3,
    playAndRecord = 4,
};

/** What happens to the long-audio channels when the application resigns active. */
enum CDAudioManagerResignBehavior : int
{
    resignKeepsPlaying = 0,
    resignPausesAndResumes = 1,
    resignStops = 2,
};

/**
 * The audio engine's manager: owns the effects engine and two long-audio channels (0 is the
 * background music), chooses the session category from a mode, and answers interruptions and the
 * application's resign and become-active events.
 *
 * A singleton; everything but the creation runs on the frame thread.
 */
class CDAudioManager : public Ref,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public AudioSessionDelegate
{
public:
    static constexpr int kChannelCount = 2;
    /** Activation attempts after an interruption: one, then this many retries. */
    static constexpr int kSessionRetries = 10;
    static constexpr double kSessionRetrySeconds = 0.5;

    /** The manager, made on first use with the configured mode (else
     *  soloAmbientUnlessOtherAudio); kCDN_AudioManagerInitialised is posted once it exists. */
    static CDAudioManager* sharedManager();
    /** 0 no manager, 1 being made on a worker thread, 2 made. */
    static int sharedManagerState();
    /** The mode the manager will be made with. */
    static void configure(int mode);
    /** Makes the manager on a worker thread (joined by end) unless one exists or is being made. */
    static void initAsynchronously(int mode);
    /** Joins the worker, then releases the manager; the next sharedManager makes a new one. */
    static void end();

    void setMode(int mode);
    int mode() const { return _mode; }
    AudioSession::Category audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetCategory(AudioSession::Category category);
    /** True and remembered when the session took it. */
    bool audioSessionSetActive(bool active);
    bool audioSessionActive() const { return _audioSessionActive; }
    bool isOtherAudioPlaying();
    /** True when the session names no output route. */
    bool isDeviceMuted();

    /** Channel 0 or 1; none for any other index. */
    CDLongAudioSource* audioSourceForChannel(int index) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    /** Loads, sets the loops, and starts only when music may play and the manager is not muted. */
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    /** Only a paused channel, only when music may play and the manager is not muted. */
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    /** `selector` is sent to `listener` (not retained) when the background music finishes. */
    void setBackgroundMusicCompletionListener(Ref* listener, SEL_CallFunc selector);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    /** With autoHandle, the application events are observed from then on. */
    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    /** Reactivates the session (retrying with sleeps), then gives the effects engine its context
     *  back when none is current. */
    void audioSessionResumed();
    void badAlContextHandler();

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    /** The queue that music completions are posted to, retained; by default the director's
     *  scheduler, taken on the frame thread when music is first loaded. */
    void setScheduler(Scheduler* scheduler);
    Scheduler* scheduler() const { return _scheduler; }
    /** The sleep between activation retries; empty restores the real one. */
    void setRetrySleep(std::function<void(double seconds)> sleep);
    AudioSession* audioSession() const { return _session.get(); }

protected:
    CDAudioManager();
    ~CDAudioManager() override;
    bool init(int mode);

private:
    void captureScheduler();
    void observeApplicationEvents();
    void sleepBeforeRetry(double seconds);

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    CDLongAudioSource* _audioSourceChannels[kChannelCount] = {};
    std::shared_ptr<AudioSession> _session;
    AudioSession::Category _audioSessionCategory = AudioSession::Category::SoloAmbient;
    int _mode = soloAmbientUnlessOtherAudio;
    SEL_CallFunc _backgroundMusicCompletionSelector = nullptr;
    Ref* _backgroundMusicCompletionListener = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = resignKeepsPlaying;

    Scheduler* _scheduler = nullptr;
    std::function<void(double)> _retrySleep;
};

} // namespace e2d::audio
