#pragma once

#include <string>

#include "overlay/OverlayView.h"

class OverlayText;

/**
 * Where an ad network's banner or rectangle would be: a flat colour of the network with the
 * caption "network · spot". A tap is logged as a click ("ad click: N · banner") and goes no
 * further. A paused placeholder says so under its caption (a banner that stopped refreshing).
 */
class PlaceholderAdView : public OverlayView
{
public:
    static PlaceholderAdView* create(const std::string& network, const std::string& spot,
                                     const e2d::Rect& frame);

    /** "N · banner" */
    std::string getCaption() const { return _network + " · " + _spot; }
    const std::string& getNetwork() const { return _network; }
    void setPaused(bool paused);
    bool isPaused() const { return _paused; }
    int getClickCount() const { return _clicks; }

    /** The flat colour of a network's placeholders. */
    static e2d::Color4B colourOf(const std::string& network);

    void onTouchEnded(const e2d::Vec2& point, bool inside) override;

protected:
    void layoutSubviews() override;

private:
    bool init(const std::string& network, const std::string& spot, const e2d::Rect& frame);

    std::string _network;
    std::string _spot;
    bool _paused = false;
    int _clicks = 0;
    OverlayText* _caption = nullptr;
    OverlayText* _pausedText = nullptr;
};
