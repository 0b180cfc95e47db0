#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/ShellRunLoop.h"

class OverlaySheet;

/**
 * The rewarded-video client of one network on the desktop. Started, it can show when the
 * settings' fill switch says so. A show covers the window with the sheet "video · network X": a
 * countdown of the video's length on the run-loop clock, "Skip" at any time and "Close" once the
 * video has run. The client calls back as the network's client would: before showing, when the
 * video finished (skipped or not, with the seconds played) and after the sheet went away.
 */
class PlaceholderVideo
{
public:
    struct Callbacks
    {
        std::function<void()> willShow;
        std::function<void()> didShow;
        std::function<void(bool skipped, double secondsPlayed)> finished;
        std::function<void()> willHide;
    };

    explicit PlaceholderVideo(std::string network);
    ~PlaceholderVideo();
    PlaceholderVideo(const PlaceholderVideo&) = delete;
    PlaceholderVideo& operator=(const PlaceholderVideo&) = delete;

    void start() { _started = true; }
    bool isStarted() const { return _started; }
    /** Started, filled, none up, and a root to show in. */
    bool canShow() const;
    /** False (nothing called) when it cannot show. */
    bool show(Callbacks callbacks);
    bool isShowing() const { return _sheet != nullptr; }

    /** What the sheet's buttons do. */
    void skip();
    void close();
    /** Whole seconds left of the video shown. */
    int getSecondsLeft() const { return _secondsLeft; }
    OverlaySheet* getSheet() const { return _sheet; }
    std::string title() const { return "video · network " + _network; }

private:
    bool fills() const;
    void tick();
    void end(bool skipped);
    std::string countdownText() const;

    std::string _network;
    bool _started = false;
    OverlaySheet* _sheet = nullptr;
    Callbacks _callbacks;
    int _secondsLeft = 0;
    int _length = 0;
    RunLoopOwner _ticks;
};
