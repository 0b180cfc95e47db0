/*
 * Keeps one retained movie player at a time for a video widget, builds and configures it from a
 * URL or resource file, and turns the player's notifications into the widget's PlayEvent numbers.
 * setURL lets any earlier player go, makes the new one, applies the keep-ratio flag, attaches it
 * to the GL view's native view when a director and view exist, and registers a lambda observer.
 * The frame passed to setFrame is stored and pushed to the player again on each play(). Requests
 * that need a player are ignored while none is held.
 */
#include "platform/UIVideoViewWrapperIos.h"

#include <sys/stat.h>

#include "platform/PlatformDirector.h"
#include "platform/GLView.h"
#include "platform/linux/FileUtilsLinux.h"

namespace e2d {

VideoEventReceiver::~VideoEventReceiver() {}

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoEventReceiver* receiver) : _videoPlayer(receiver)
{
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos()
{
    // Stops, detaches and releases the player so that its observer lambda, which captures this, is
    // unregistered before the wrapper is gone.
    if (_moviePlayer != nullptr)
        letPlayerGo();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height)
{
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    // The frame is stored even without a player; play() applies it later.
    if (_moviePlayer != nullptr)
        _moviePlayer->setViewFrame(Rect(static_cast<float>(left), static_cast<float>(top),
                                        static_cast<float>(width), static_cast<float>(height)));
}

void UIVideoViewWrapperIos::letPlayerGo()
{
    // Order: unobserve, stop, detach from the view, then drop the retained reference through
    // setMoviePlayer.
    _moviePlayer->removeObserver(this);
    _moviePlayer->stop();
    _moviePlayer->removeFromSuperview();
    setMoviePlayer(nullptr);
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& videoUrl)
{
    if (_moviePlayer != nullptr)
        letPlayerGo();

    // Source 1 streams the URL as given. For example, source 0 with "movies/intro.mp4" plays the
    // resource-root copy if it exists, else that relative path.
    NullMoviePlayer* player =
        source == 1
            ? NullMoviePlayer::create(videoUrl, NullMoviePlayer::SourceType::STREAMING)
            : NullMoviePlayer::create(fullPathFromRelativePath(videoUrl),
                                      NullMoviePlayer::SourceType::FILE);
    setMoviePlayer(player);

    player->setAllowsAirPlay(false);
    player->setControlStyle(NullMoviePlayer::ControlStyle::EMBEDDED);
    player->setUserInteractionEnabled(true);
    player->setClearBackground(true);
    // Uses the stored flag, so a setKeepRatioEnabled call made before setURL still applies.
    player->setScalingMode(_keepRatioEnabled ? NullMoviePlayer::ScalingMode::ASPECT_FIT
                                             : NullMoviePlayer::ScalingMode::FILL);

    // The parent stays null when no director is registered or it has no GL view; peekInstance
    // never makes a director here.
    E2DEAGLView* parent = nullptr;
    if (PlatformDirector* director = PlatformDirector::peekInstance())
    {
        if (GLView* glView = director->getOpenGLView())
            parent = glView->getEAGLView();
    }
    player->addToView(parent);

    // The finish notification goes to videoFinished; every other kind is treated as a state
    // change.
    player->addObserver(this, [this](const NullMoviePlayer::Notification& notification) {
        if (notification.kind == NullMoviePlayer::Notification::Kind::PLAYBACK_DID_FINISH)
            videoFinished(notification);
        else
            playStateChange(notification);
    });
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled)
{
    if (_moviePlayer != nullptr)
        _moviePlayer->setFullscreen(enabled, true);
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const
{
    return _moviePlayer != nullptr && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled)
{
    _keepRatioEnabled = enabled;
    if (_moviePlayer != nullptr)
        _moviePlayer->setScalingMode(enabled ? NullMoviePlayer::ScalingMode::ASPECT_FIT
                                             : NullMoviePlayer::ScalingMode::FILL);
}

void UIVideoViewWrapperIos::setVisible(bool visible)
{
    if (_moviePlayer != nullptr)
        _moviePlayer->setViewHidden(visible);
}

void UIVideoViewWrapperIos::play()
{
    if (_moviePlayer == nullptr)
        return;
    // The stored frame is reapplied on every play, since setURL does not set it on a new player.
    _moviePlayer->setViewFrame(Rect(static_cast<float>(_left), static_cast<float>(_top),
                                    static_cast<float>(_width), static_cast<float>(_height)));
    _moviePlayer->play();
}

void UIVideoViewWrapperIos::pause()
{
    if (_moviePlayer != nullptr)
        _moviePlayer->pause();
}

void UIVideoViewWrapperIos::resume()
{
    // A stopped or playing player is left alone.
    if (_moviePlayer != nullptr
        && _moviePlayer->getPlaybackState() == NullMoviePlayer::PlaybackState::PAUSED)
        _moviePlayer->play();
}

void UIVideoViewWrapperIos::stop()
{
    if (_moviePlayer != nullptr)
        _moviePlayer->stop();
}

void UIVideoViewWrapperIos::seekTo(float seconds)
{
    if (_moviePlayer != nullptr)
        _moviePlayer->setCurrentPlaybackTime(seconds);
}

void UIVideoViewWrapperIos::videoFinished(const NullMoviePlayer::Notification& notification)
{
    // A finish that arrives in STOPPED state is not reported as COMPLETED.
    if (_videoPlayer != nullptr && notification.state != NullMoviePlayer::PlaybackState::STOPPED)
        _videoPlayer->onPlayEvent(COMPLETED);
}

void UIVideoViewWrapperIos::playStateChange(const NullMoviePlayer::Notification& notification)
{
    if (_videoPlayer == nullptr)
        return;
    // Any state other than these three produces no event.
    switch (notification.state)
    {
    case NullMoviePlayer::PlaybackState::PAUSED:
        _videoPlayer->onPlayEvent(PAUSED);
        break;
    case NullMoviePlayer::PlaybackState::STOPPED:
        _videoPlayer->onPlayEvent(STOPPED);
        break;
    case NullMoviePlayer::PlaybackState::PLAYING:
        _videoPlayer->onPlayEvent(PLAYING);
        break;
    default:
        break;
    }
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relPath)
{
    // Absolute paths are returned untouched, without checking that they exist.
    if (!relPath.empty() && relPath[0] == '/')
        return relPath;
    const size_t slash = relPath.find_last_of('/');
    const std::string file = slash == std::string::npos ? relPath : relPath.substr(slash + 1);
    // A path ending in '/' or an empty path names no file, so it comes back unchanged.
    if (file.empty())
        return relPath;
    const std::string directory = slash == std::string::npos ? "" : relPath.substr(0, slash + 1);
    // For example, "movies/intro.mp4" gives directory "movies/", file "intro.mp4" and candidate
    // root + "/movies/intro.mp4".
    const std::string candidate = FileUtilsLinux::getResourceRoot() + "/" + directory + file;
    struct stat info;
    // Only a regular file counts; a directory of that name falls back to relPath.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return candidate;
    return relPath;
}

void UIVideoViewWrapperIos::setMoviePlayer(NullMoviePlayer* player)
{
    // Passing the held player again does nothing, so it is never released below while still in
    // use.
    if (player == _moviePlayer)
        return;
    // The new player is retained before the old one is unobserved and released.
    if (player != nullptr)
        player->retain();
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->removeObserver(this);
        _moviePlayer->release();
    }
    _moviePlayer = player;
}

} // namespace e2d
