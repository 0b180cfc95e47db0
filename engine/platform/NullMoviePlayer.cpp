/*
 * Runs a movie player's state machine without decoding. Every state change goes through setState,
 * which posts a state-change notice only when the state really differs; stop and endPlayback also
 * post a finish notice. Each notice is queued on the director's scheduler and holds the observer
 * channel weakly, so a destroyed player's notices are dropped. Observers are looked up again at
 * delivery.
 */
#include "platform/NullMoviePlayer.h"

#include <algorithm>

#include "foundation/base/Log.h"
#include "platform/PlatformDirector.h"
#include "foundation/time/Scheduler.h"

namespace e2d {

NullMoviePlayer* NullMoviePlayer::create(const std::string& content, SourceType sourceType)
{
    NullMoviePlayer* player = new NullMoviePlayer(content, sourceType);
    player->autorelease();
    return player;
}

NullMoviePlayer::NullMoviePlayer(const std::string& content, SourceType sourceType)
    : _content(content), _sourceType(sourceType), _channel(std::make_shared<Channel>())
{
}

NullMoviePlayer::~NullMoviePlayer() {}

void NullMoviePlayer::play()
{
    // The missing-decoder message is logged at most once per player.
    if (!_toldNotDecoded)
    {
        _toldNotDecoded = true;
        log("NullMoviePlayer: video is not decoded here; \"%s\" plays as a stand-in",
            _content.c_str());
    }
    setState(PlaybackState::PLAYING);
}

void NullMoviePlayer::pause()
{
    if (_state != PlaybackState::STOPPED)
        setState(PlaybackState::PAUSED);
}

void NullMoviePlayer::stop()
{
    if (_state == PlaybackState::STOPPED)
        return;
    // The state is set before posting, so the finish notice carries STOPPED and is posted after
    // the state change.
    setState(PlaybackState::STOPPED);
    post(Notification::Kind::PLAYBACK_DID_FINISH);
}

void NullMoviePlayer::endPlayback()
{
    if (_state == PlaybackState::STOPPED)
        return;
    // Paused rather than stopped, so a later stop still posts its own finish notice.
    setState(PlaybackState::PAUSED);
    post(Notification::Kind::PLAYBACK_DID_FINISH);
}

void NullMoviePlayer::interrupt()
{
    if (_state != PlaybackState::STOPPED)
        setState(PlaybackState::INTERRUPTED);
}

void NullMoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/)
{
    _fullscreen = fullscreen;
}

void NullMoviePlayer::addToView(E2DEAGLView* parent)
{
    _inView = true;
    _parentView = parent;
}

void NullMoviePlayer::removeFromSuperview()
{
    _inView = false;
    _parentView = nullptr;
}

void NullMoviePlayer::addObserver(const void* owner, Observer observer)
{
    // Removing first keeps one entry per owner; the replacement moves to the end of the delivery
    // order.
    removeObserver(owner);
    _channel->observers.emplace_back(owner, std::move(observer));
}

void NullMoviePlayer::removeObserver(const void* owner)
{
    auto& observers = _channel->observers;
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [owner](const auto& entry) { return entry.first == owner; }),
                    observers.end());
}

void NullMoviePlayer::setState(PlaybackState state)
{
    if (state == _state)
        return;
    _state = state;
    post(Notification::Kind::PLAYBACK_STATE_DID_CHANGE);
}

void NullMoviePlayer::post(Notification::Kind kind)
{
    PlatformDirector* director = PlatformDirector::peekInstance();
    // With no director there is no scheduler, and the notice is dropped rather than kept.
    if (director == nullptr)
        return;
    // The state is captured now, so a notice shows the state at posting even if it changes before
    // delivery.
    const Notification notification{kind, _state};
    std::weak_ptr<Channel> weakChannel = _channel;
    director->getScheduler()->performFunctionInEngineThread([weakChannel, notification] {
        std::shared_ptr<Channel> channel = weakChannel.lock();
        if (channel == nullptr)
            return;
        // An observer may remove others (or itself) while being told: each owner is looked up
        // again before its call.
        std::vector<const void*> owners;
        for (const auto& entry : channel->observers)
            owners.push_back(entry.first);
        for (const void* owner : owners)
        {
            auto found = std::find_if(channel->observers.begin(), channel->observers.end(),
                                      [owner](const auto& entry) { return entry.first == owner; });
            if (found != channel->observers.end())
            {
                // Copied because the call may erase its own entry, which would destroy the
                // function while it runs.
                Observer observer = found->second;
                observer(notification);
            }
        }
    });
}

} // namespace e2d
