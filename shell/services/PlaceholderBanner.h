#pragma once

#include <functional>
#include <string>

#include "base/ShellRunLoop.h"
#include "foundation/math/Rect.h"

class PlaceholderAdView;

/**
 * The banner client of one ad network on the desktop: "S" (the banner mediation), "N", "I", "G"
 * or "iAd" (the platform's own banner). Its view is a placeholder of the network, hidden until an
 * ad has loaded. A load answers on the next run-loop turn, "loaded" or "failed" as the settings'
 * fill switch of that client says; the platform banner first says "will load", and loads again
 * every kRefreshSeconds while it runs. The owner's callbacks run on the frame thread; answers
 * still pending when the client stops or goes are dropped. A callback may stop the client but
 * must not destroy it.
 */
class PlaceholderBanner
{
public:
    using Callback = std::function<void(PlaceholderBanner* banner)>;
    struct Callbacks
    {
        Callback willLoad;
        Callback loaded;
        Callback failed;
    };

    static constexpr const char* kPlatformNetwork = "iAd";
    static constexpr double kRefreshSeconds = 30.0;

    PlaceholderBanner(const std::string& network, const e2d::Rect& frame);
    ~PlaceholderBanner();
    PlaceholderBanner(const PlaceholderBanner&) = delete;
    PlaceholderBanner& operator=(const PlaceholderBanner&) = delete;

    const std::string& getNetwork() const { return _network; }
    /** Retained by the client; placed by its owner. */
    PlaceholderAdView* getView() const { return _view; }

    /** Replaces the callbacks; empty ones clear them (the platform's "delegate := nil"). */
    void setCallbacks(Callbacks callbacks) { _callbacks = std::move(callbacks); }

    /** Asks for an ad. */
    void start();
    /** No more answers; the view shows "refresh paused". */
    void stop();
    /** Network G's refresh switch: paused refreshing shows on the view. */
    void setRefreshing(bool refreshing);

    bool isLoaded() const { return _loaded; }
    bool isStopped() const { return _stopped; }

private:
    bool fills() const;
    void answer();

    std::string _network;
    PlaceholderAdView* _view = nullptr;
    Callbacks _callbacks;
    bool _loaded = false;
    bool _stopped = false;
    RunLoopOwner _answers;
};
