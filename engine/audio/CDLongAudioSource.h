#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/CDAudioInterruptProtocol.h"
#include "foundation/base/Ref.h"

namespace e2d {
class Scheduler;
}

namespace e2d::audio {

class CDLongAudioSource;
class LongAudioPlayer;

/** Told when a long-audio channel changes its file or finishes playing; both are optional. */
class CDLongAudioSourceDelegate
{
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source);
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* source);
};

/**
 * One long-audio channel: a streamed music file with its transport, volume, mute and loop count.
 * The player is replaced when another file is loaded; the file's samples are never held whole.
 *
 * Frame thread only. The player's completion arrives from the streaming thread through the
 * scheduler queue given with setCompletionScheduler, and a completion of a player that has since
 * been replaced is dropped.
 */
class CDLongAudioSource : public Ref, public CDAudioInterruptProtocol
{
public:
    /** An empty channel (nothing loaded), autoreleased. */
    static CDLongAudioSource* create();
    ~CDLongAudioSource() override;

    /** Loads the file into the channel. The loaded file again goes back to its start and keeps
     *  playing only if it was playing; another file replaces the player. A file that cannot be
     *  played leaves the channel without a player. */
    void load(const std::string& path);

    /** Nothing while disabled; else starts (or continues) the player. */
    void play();
    /** Stops, keeping the position; resume then does nothing until play or rewind. */
    void stop();
    void pause();
    /** Back to the start and playing, also while disabled. */
    void rewind();
    /** Continues only a channel that was not stopped. */
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    /** Stored always; reaches the player only while not muted. */
    void setVolume(float volume);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    /** Disabling stops the channel at its start without starting it. */
    void setEnabled(bool enabled) override;

    /** -1 loops for ever, n plays n + 1 times. */
    std::int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(std::int64_t numberOfLoops);

    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    /** Not retained. */
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }

    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }

    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }
    /** 0 nothing loaded, 1 a file was loaded (also one that could not be opened). */
    int state() const { return _state; }

    /** Null while nothing is loaded or when the file could not be opened. */
    LongAudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }

    /** The queue that completions are posted to; retained. Without one they are dropped. */
    void setCompletionScheduler(Scheduler* scheduler);
    Scheduler* completionScheduler() const { return _completionScheduler; }

protected:
    // The manager owns its channels outright, so that ending it lets the output go at once.
    friend class CDAudioManager;
    CDLongAudioSource();

private:
    struct CompletionChannel;

    void audioPlayerDidFinishPlaying(std::uint64_t token);
    void attachCompletion();

    std::unique_ptr<LongAudioPlayer> _player;
    std::string _audioSourceFilePath;
    std::int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;

    Scheduler* _completionScheduler = nullptr;
    // Shared with completions in flight, so that one arriving after the channel is gone finds
    // no owner; the token names the player it came from.
    std::shared_ptr<CompletionChannel> _completion;
    std::uint64_t _playerToken = 0;
};

} // namespace e2d::audio
