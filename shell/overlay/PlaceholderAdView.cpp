/*
 * Draws an interactive block filled with a colour chosen by network, with the caption from
 * getCaption centred in it. While paused, a second caption shows below the first. Each finger
 * lifted inside the block is counted and logged.
 */
#include "overlay/PlaceholderAdView.h"

#include "foundation/base/Log.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"

PlaceholderAdView* PlaceholderAdView::create(const std::string& network, const std::string& spot,
                                             const e2d::Rect& frame)
{
    PlaceholderAdView* view = new PlaceholderAdView();
    if (!view->init(network, spot, frame))
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

e2d::Color4B PlaceholderAdView::colourOf(const std::string& network)
{
    // Each of the four one-letter network names has its own fill; any other name gets the last
    // one.
    if (network == "N")
        return e2d::Color4B(52, 110, 190, 255);
    if (network == "G")
        return e2d::Color4B(46, 150, 86, 255);
    if (network == "I")
        return e2d::Color4B(196, 112, 36, 255);
    if (network == "S")
        return e2d::Color4B(138, 74, 160, 255);
    return e2d::Color4B(96, 96, 104, 255);
}

bool PlaceholderAdView::init(const std::string& network, const std::string& spot,
                             const e2d::Rect& frame)
{
    if (!initWithFrame(frame))
        return false;
    _network = network;
    _spot = spot;
    setInteractive(true);
    setBackgroundColor(colourOf(network));
    _caption = OverlayText::create(getCaption(), OverlayText::kCaptionSize,
                                   OverlayStyle::kLightText);
    if (_caption != nullptr)
        addSubview(_caption);
    // Layout is run by hand here, because initWithFrame does not call layoutSubviews.
    layoutSubviews();
    return true;
}

void PlaceholderAdView::layoutSubviews()
{
    const e2d::Size size = getFrame().size;
    if (_caption != nullptr)
        _caption->centreIn(size);
    // The paused text is placed two points below the caption's bottom, and only when both texts
    // exist.
    if (_pausedText != nullptr && _caption != nullptr)
        _pausedText->centreAcross(size.width, _caption->getFrame().getMaxY() + 2.0f);
}

void PlaceholderAdView::setPaused(bool paused)
{
    if (paused == _paused)
        return;
    _paused = paused;
    // The paused text is created on the first pause only; after that it is just shown or hidden.
    if (paused && _pausedText == nullptr)
    {
        _pausedText = OverlayText::create("refresh paused", OverlayText::kCaptionSize,
                                          OverlayStyle::kLightText);
        if (_pausedText != nullptr)
            addSubview(_pausedText);
    }
    if (_pausedText != nullptr)
        _pausedText->setHidden(!paused);
    layoutSubviews();
}

void PlaceholderAdView::onTouchEnded(const e2d::Vec2&, bool inside)
{
    // A finger lifted outside the view does not count as a click.
    if (!inside)
        return;
    ++_clicks;
    e2d::log("ad click: %s", getCaption().c_str());
}
