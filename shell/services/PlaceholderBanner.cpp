/*
 * A placeholder banner of one network. The constructor makes, retains and hides a placeholder
 * view. start posts an answer to the run loop; the answer sets the loaded state from the network's
 * fill switch, shows or hides the view, and calls the loaded or failed callback. For the platform
 * network the answer first raises will-load and then schedules itself again every refresh period
 * until stopped. stop marks the banner stopped and drops pending answers through the owner's
 * token.
 */
#include "services/PlaceholderBanner.h"

#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "overlay/PlaceholderAdView.h"

PlaceholderBanner::PlaceholderBanner(const std::string& network, const e2d::Rect& frame)
    : _network(network)
{
    _view = PlaceholderAdView::create(network, "banner", frame);
    if (_view != nullptr)
    {
        _view->retain();
        _view->setHidden(true);
    }
}

PlaceholderBanner::~PlaceholderBanner()
{
    if (_view != nullptr)
    {
        _view->removeFromSuperview();
        _view->release();
    }
}

bool PlaceholderBanner::fills() const
{
    const ShellSettings::ClientFill& fill = ShellSettings::get().fill;
    if (_network == "S")
        return fill.bannerMediation;
    if (_network == "N")
        return fill.bannerN;
    if (_network == "I")
        return fill.bannerI;
    if (_network == "G")
        return fill.bannerG;
    if (_network == kPlatformNetwork)
        return fill.iAd;
    // An unknown network never fills.
    return false;
}

void PlaceholderBanner::start()
{
    _stopped = false;
    if (_view != nullptr)
        _view->setPaused(false);
    // Resetting before posting drops any earlier pending answer, so repeated starts leave a single
    // answer chain.
    _answers.reset();
    ShellRunLoop::getInstance()->post([this] { answer(); }, _answers.token());
}

void PlaceholderBanner::answer()
{
    // An answer already running may still see a stop, because a callback may call stop. For that
    // reason the state is tested again after will-load and before rescheduling.
    if (_stopped)
        return;
    if (_network == kPlatformNetwork)
    {
        if (_callbacks.willLoad)
            _callbacks.willLoad(this);
        // The will-load handler may have stopped this banner (to replace it).
        if (_stopped)
            return;
    }
    _loaded = fills();
    if (_view != nullptr)
        _view->setHidden(!_loaded);
    if (!_loaded)
        e2d::log("banner %s: no ad", _network.c_str());
    const Callback& callback = _loaded ? _callbacks.loaded : _callbacks.failed;
    if (callback)
        callback(this);
    // Only the platform banner refreshes. With its fill switch off, it still answers "failed"
    // every 30 seconds until stopped.
    if (_network == kPlatformNetwork && !_stopped)
        ShellRunLoop::getInstance()->performBlock([this] { answer(); }, kRefreshSeconds,
                                                  _answers.token());
}

void PlaceholderBanner::stop()
{
    _stopped = true;
    _answers.reset();
    if (_view != nullptr)
        _view->setPaused(true);
}

// Changes only the view's paused state; answers keep coming.
void PlaceholderBanner::setRefreshing(bool refreshing)
{
    if (_view != nullptr)
        _view->setPaused(!refreshing);
}
