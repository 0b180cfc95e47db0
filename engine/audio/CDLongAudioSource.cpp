#include "audio/CDLongAudioSource.h"

#include <mutex>
#include <new>

#include "audio/CDUtilities.h"
#include "audio/linux/LongAudioPlayer.h"
#include "foundation/time/Scheduler.h"

namespace e2d::audio {

void CDLongAudioSourceDelegate::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}

void CDLongAudioSourceDelegate::cdAudioSourceFileDidChange(CDLongAudioSource*) {}

/** What a completion in flight knows of its channel. The streaming thread reads the scheduler
 *  under the lock; the owner is read and cleared on the frame thread only. */
struct CDLongAudioSource::CompletionChannel
{
    std::mutex mutex;
    Scheduler* scheduler = nullptr;
    CDLongAudioSource* owner = nullptr;
};

CDLongAudioSource* CDLongAudioSource::create()
{
    CDLongAudioSource* source = new (std::nothrow) CDLongAudioSource();
    if (source)
        source->autorelease();
    return source;
}

CDLongAudioSource::CDLongAudioSource() : _completion(std::make_shared<CompletionChannel>())
{
    _completion->owner = this;
}

CDLongAudioSource::~CDLongAudioSource()
{
    // The player first: once it is gone no refill can post a completion.
    _player.reset();
    _completion->owner = nullptr;
    setCompletionScheduler(nullptr);
}

void CDLongAudioSource::setCompletionScheduler(Scheduler* scheduler)
{
    if (scheduler)
        scheduler->retain();
    Scheduler* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(_completion->mutex);
        previous = _completion->scheduler;
        _completion->scheduler = scheduler;
    }
    _completionScheduler = scheduler;
    if (previous)
        previous->release();
}

void CDLongAudioSource::attachCompletion()
{
    std::uint64_t token = ++_playerToken;
    if (!_player)
        return;
    std::shared_ptr<CompletionChannel> channel = _completion;
    _player->setFinishedCallback([channel, token] {
        std::lock_guard<std::mutex> lock(channel->mutex);
        if (!channel->scheduler)
            return;
        channel->scheduler->performFunctionInEngineThread([channel, token] {
            if (channel->owner)
                channel->owner->audioPlayerDidFinishPlaying(token);
        });
    });
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(std::uint64_t token)
{
    // A completion of a player that has since been replaced or restarted.
    if (token != _playerToken)
        return;
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::load(const std::string& path)
{
    if (_state == 1 && path == _audioSourceFilePath)
    {
        // The loaded file again: back to its start, playing only if it was (a preload or a
        // replay must not start the music by itself).
        _paused = false;
        _stopped = false;
        if (_player)
            _player->setCurrentTime(0.0);
        attachCompletion();
    }
    else
    {
        _player.reset();
        _audioSourceFilePath = path;
        _player = LongAudioPlayer::create(CDUtilities::fullPathFromRelativePath(path));
        attachCompletion();
        if (_player && _delegate)
            _delegate->cdAudioSourceFileDidChange(this);
    }
    if (_player)
    {
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

void CDLongAudioSource::play()
{
    if (!_enabled)
        return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player)
        _player->play();
}

void CDLongAudioSource::stop()
{
    _paused = false;
    _stopped = true;
    if (_player)
        _player->stop();
}

void CDLongAudioSource::pause()
{
    _paused = true;
    if (_player)
        _player->pause();
}

void CDLongAudioSource::rewind()
{
    _paused = false;
    if (_player)
    {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume()
{
    if (_stopped)
        return;
    _paused = false;
    if (_player)
        _player->play();
}

bool CDLongAudioSource::isPlaying() const
{
    return _state != 0 && _player && _player->isPlaying();
}

void CDLongAudioSource::setVolume(float volume)
{
    _volume = volume;
    if (_player && !_mute)
        _player->setVolume(volume);
}

void CDLongAudioSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    if (_player)
        _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (!enabled)
    {
        // Silent at the start, and not started again by the disabling itself.
        _paused = false;
        _stopped = true;
        if (_player)
        {
            _player->stop();
            _player->setCurrentTime(0.0);
        }
    }
}

void CDLongAudioSource::setNumberOfLoops(std::int64_t numberOfLoops)
{
    if (_player)
        _player->setNumberOfLoops(numberOfLoops);
    _numberOfLoops = numberOfLoops;
}

} // namespace e2d::audio
