/*
 * Connects network M's reward videos to the game through one delegate and one placeholder client
 * held in file globals. initVideoAd needs a current root view and starts the client only once.
 * When the settings give network M no fill, it reports a no-ad failure to the delegate.
 * showVideoAd goes ahead only when the client can show, and routes the client's finished and
 * willHide callbacks to the delegate, whose finished reports completion as the inverse of skipped.
 */
#include "services/RewardVideoNetworkMHelper.h"

#include <memory>

#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "overlay/ShellRoot.h"
#include "services/PlaceholderVideo.h"
#include "story/RewardVideoBridge.h"

namespace {

std::unique_ptr<RewardVideoNetworkMDelegate> g_delegate;
std::unique_ptr<PlaceholderVideo> g_client;

// The client's failure reason when it has no ad to give.
constexpr int kReasonNoAd = 3;

} // namespace

const char* RewardVideoNetworkMDelegate::reasonName(int reason)
{
    // Reasons 1 to 7 index the names 0 to 6. For example, reason 3 gives kNames[2], "NoAd", which
    // matches kReasonNoAd.
    static const char* const kNames[] = {"InvalidMediaId", "NoConnection",  "NoAd",
                                         "LoadFailed",     "PlayerError",   "Timeout",
                                         "NotInitialised"};
    if (reason >= 1 && reason <= 7)
        return kNames[reason - 1];
    return "Unknown";
}

void RewardVideoNetworkMDelegate::finished(double, bool skipped, const std::string&)
{
    RewardVideoBridge::notifyVideoCompleted(!skipped);
}

void RewardVideoNetworkMDelegate::initialised()
{
    e2d::log("video M: initialised");
}

void RewardVideoNetworkMDelegate::closed()
{
    e2d::log("video M: closed");
}

void RewardVideoNetworkMDelegate::failed(int reason)
{
    e2d::log("video M: failed: %s", reasonName(reason));
}

ShellRoot* RewardVideoNetworkMHelper::getVelmorView()
{
    return ShellRoot::current();
}

bool RewardVideoNetworkMHelper::initVideoAd()
{
    if (g_delegate)
        return true;
    // Without a root view nothing is created, so a later call can still try again.
    if (getVelmorView() == nullptr)
        return false;
    g_delegate.reset(new RewardVideoNetworkMDelegate());
    // Started with the media id and the delegate.
    g_client.reset(new PlaceholderVideo("M"));
    g_client->start();
    g_delegate->initialised();
    // The failure is only logged, so the delegate and the client stay in place and initVideoAd
    // still returns true.
    if (!ShellSettings::get().fill.videoM)
        g_delegate->failed(kReasonNoAd);
    return true;
}

bool RewardVideoNetworkMHelper::isEnableShowVideoAd()
{
    return g_client && g_client->canShow();
}

bool RewardVideoNetworkMHelper::showVideoAd()
{
    if (!isEnableShowVideoAd())
        return false;
    PlaceholderVideo::Callbacks callbacks;
    callbacks.finished = [](bool skipped, double played) {
        if (g_delegate)
            g_delegate->finished(played, skipped, std::string());
    };
    callbacks.willHide = [] {
        if (g_delegate)
            g_delegate->closed();
    };
    return g_client->show(std::move(callbacks));
}

void RewardVideoNetworkMHelper::forgetForTesting()
{
    g_client.reset();
    g_delegate.reset();
}
