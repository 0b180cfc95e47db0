#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/Ref.h"
#include "foundation/math/Rect.h"

namespace e2d {

class E2DEAGLView;

/**
 * A movie player that decodes nothing: it keeps the settings a player would take and runs the
 * playback state machine, so that the video view can be driven and observed on a desktop. Its
 * notifications reach observers at the next scheduler update, as a platform posts them on the
 * main queue; an observer removed before then does not get them. Frame thread only.
 */
class NullMoviePlayer : public Ref
{
public:
    enum class PlaybackState
    {
        STOPPED = 0,
        PLAYING = 1,
        PAUSED = 2,
        INTERRUPTED = 3,
        SEEKING_FORWARD = 4,
        SEEKING_BACKWARD = 5,
    };
    enum class SourceType
    {
        UNKNOWN = 0,
        FILE = 1,
        STREAMING = 2,
    };
    enum class ControlStyle
    {
        NONE = 0,
        EMBEDDED = 1,
        FULLSCREEN = 2,
    };
    enum class ScalingMode
    {
        NONE = 0,
        ASPECT_FIT = 1,
        ASPECT_FILL = 2,
        FILL = 3,
    };

    struct Notification
    {
        enum class Kind
        {
            PLAYBACK_STATE_DID_CHANGE,
            PLAYBACK_DID_FINISH,
        };
        Kind kind;
        /** The state when the notification was posted. */
        PlaybackState state;
    };
    using Observer = std::function<void(const Notification& notification)>;

    /** Autoreleased; stopped, over the given URL or file path. */
    static NullMoviePlayer* create(const std::string& content, SourceType sourceType);

    ~NullMoviePlayer() override;

    const std::string& getContent() const { return _content; }
    SourceType getSourceType() const { return _sourceType; }

    void play();
    /** Nothing while stopped. */
    void pause();
    /** Posts a state change and, unless already stopped, the end of playback. */
    void stop();
    PlaybackState getPlaybackState() const { return _state; }
    void setCurrentPlaybackTime(double seconds) { _currentPlaybackTime = seconds; }
    double getCurrentPlaybackTime() const { return _currentPlaybackTime; }

    void setFullscreen(bool fullscreen, bool animated);
    bool isFullscreen() const { return _fullscreen; }
    void setControlStyle(ControlStyle style) { _controlStyle = style; }
    ControlStyle getControlStyle() const { return _controlStyle; }
    void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode getScalingMode() const { return _scalingMode; }
    void setAllowsAirPlay(bool allows) { _allowsAirPlay = allows; }
    bool getAllowsAirPlay() const { return _allowsAirPlay; }

    // The player's view.
    void setViewFrame(const Rect& frame) { _viewFrame = frame; }
    const Rect& getViewFrame() const { return _viewFrame; }
    void setViewHidden(bool hidden) { _viewHidden = hidden; }
    bool isViewHidden() const { return _viewHidden; }
    void setUserInteractionEnabled(bool enabled) { _userInteractionEnabled = enabled; }
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    /** The view, its background and its subviews show what lies below. */
    void setClearBackground(bool clear) { _clearBackground = clear; }
    bool hasClearBackground() const { return _clearBackground; }
    /** The view goes into `parent` (null when there is no GL view). */
    void addToView(E2DEAGLView* parent);
    void removeFromSuperview();
    bool isInView() const { return _inView; }
    E2DEAGLView* getParentView() const { return _parentView; }

    /** One observer per owner; adding again replaces it. */
    void addObserver(const void* owner, Observer observer);
    void removeObserver(const void* owner);

    // Test hooks: what a real movie would do by itself.
    /** The movie reached its end: paused, and the end of playback posted. */
    void endPlayback();
    /** A call or an alarm took the audio. */
    void interrupt();

private:
    struct Channel
    {
        std::vector<std::pair<const void*, Observer>> observers;
    };

    NullMoviePlayer(const std::string& content, SourceType sourceType);

    void setState(PlaybackState state);
    void post(Notification::Kind kind);

    std::string _content;
    SourceType _sourceType;
    PlaybackState _state = PlaybackState::STOPPED;
    double _currentPlaybackTime = 0.0;
    bool _fullscreen = false;
    ControlStyle _controlStyle = ControlStyle::NONE;
    ScalingMode _scalingMode = ScalingMode::ASPECT_FIT;
    bool _allowsAirPlay = true;
    Rect _viewFrame;
    bool _viewHidden = false;
    bool _userInteractionEnabled = false;
    bool _clearBackground = false;
    bool _inView = false;
    E2DEAGLView* _parentView = nullptr;
    bool _toldNotDecoded = false;
    // Queued notifications hold it weakly: a player gone means its notifications are too.
    std::shared_ptr<Channel> _channel;
};

} // namespace e2d
