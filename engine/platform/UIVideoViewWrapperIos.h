#pragma once

#include <string>

#include "platform/NullMoviePlayer.h"

namespace e2d {

/** The widget that shows a video: it hears the playback events of its video view. */
class VideoEventReceiver
{
public:
    virtual ~VideoEventReceiver();
    /** One of UIVideoViewWrapperIos::PlayEvent, on the frame thread. */
    virtual void onPlayEvent(int event) = 0;
};

/**
 * The video view: holds one movie player over the GL view, forwards the widget's requests to it
 * and reports its state changes to the widget. On a desktop the player is a NullMoviePlayer (no
 * decoding). Frame thread only.
 */
class UIVideoViewWrapperIos
{
public:
    enum PlayEvent
    {
        PLAYING = 0,
        PAUSED = 1,
        STOPPED = 2,
        COMPLETED = 3,
    };

    /** No player yet; keep-ratio off. The receiver is not owned and may be null. */
    explicit UIVideoViewWrapperIos(VideoEventReceiver* receiver);
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    /** View points; a player takes the frame when it starts playing. */
    void setFrame(int left, int top, int width, int height);
    /** Replaces the player: source 1 streams the URL, any other source plays the file found by
     *  fullPathFromRelativePath. The new player neither plays nor takes the frame yet. */
    void setURL(int source, const std::string& videoUrl);
    void setFullScreenEnabled(bool enabled);
    /** False without a player. */
    bool isFullScreenEnabled() const;
    void setKeepRatioEnabled(bool enabled);
    /** The flag goes to the player view's hidden property as it comes: the widget passes the
     *  negation of its visibility. */
    void setVisible(bool visible);

    void play();
    void pause();
    /** Plays again only a paused player. */
    void resume();
    void stop();
    void seekTo(float seconds);

    /** The player's notification handlers. */
    void videoFinished(const NullMoviePlayer::Notification& notification);
    void playStateChange(const NullMoviePlayer::Notification& notification);

    /** An absolute path as it is; else the file of that name under the resource root when it
     *  exists, else the path unchanged. */
    static std::string fullPathFromRelativePath(const std::string& relPath);

    NullMoviePlayer* moviePlayer() const { return _moviePlayer; }
    /** Holds the new player and lets the old one go (no longer observed). */
    void setMoviePlayer(NullMoviePlayer* player);

private:
    void letPlayerGo();

    VideoEventReceiver* _videoPlayer;
    bool _keepRatioEnabled = false;
    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    NullMoviePlayer* _moviePlayer = nullptr;
};

} // namespace e2d
