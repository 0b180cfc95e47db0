/*
 * Connects network U's reward videos to the game and reports completion only when the ad view
 * hides. One flag for the whole process, g_completed, is cleared by willShow and set by finished
 * when the video was not skipped. willHide then reads it, reports it and clears it again.
 * initVideoAd needs a current root view, starts the client only once, and logs a fetch result
 * chosen from the settings' fill for network U. forgetForTesting empties both globals and resets
 * the flag.
 */
#include "services/RewardVideoNetworkUHelper.h"

#include <memory>

#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "overlay/ShellRoot.h"
#include "services/PlaceholderVideo.h"
#include "story/RewardVideoBridge.h"

namespace {

std::unique_ptr<RewardVideoNetworkUDelegate> g_delegate;
std::unique_ptr<PlaceholderVideo> g_client;
// The flag carries the result between the callbacks of one showing. It starts false, so a hide
// with no finished callback before it reports false.
bool g_completed = false;

} // namespace

void RewardVideoNetworkUDelegate::videoCompleted(bool skipped)
{
    g_completed = !skipped;
}

void RewardVideoNetworkUDelegate::willShow()
{
    g_completed = false;
}

void RewardVideoNetworkUDelegate::willHide()
{
    // The flag is read, reported and then cleared, so the next showing starts from false even if
    // no willShow comes before it.
    const bool completed = g_completed;
    RewardVideoBridge::notifyVideoCompleted(completed);
    g_completed = false;
}

void RewardVideoNetworkUDelegate::didShow()
{
    e2d::log("video U: did show");
}

void RewardVideoNetworkUDelegate::willLeaveApplication()
{
    e2d::log("video U: will leave the application");
}

void RewardVideoNetworkUDelegate::videoStarted()
{
    e2d::log("video U: video started");
}

void RewardVideoNetworkUDelegate::fetchCompleted()
{
    e2d::log("video U: fetch completed");
}

void RewardVideoNetworkUDelegate::fetchFailed()
{
    e2d::log("video U: fetch failed");
}

bool RewardVideoNetworkUDelegate::getCompletionFlag()
{
    return g_completed;
}

ShellRoot* RewardVideoNetworkUHelper::getVelmorView()
{
    return ShellRoot::current();
}

bool RewardVideoNetworkUHelper::initVideoAd()
{
    if (g_delegate)
        return true;
    if (getVelmorView() == nullptr)
        return false;
    g_delegate.reset(new RewardVideoNetworkUDelegate());
    // Started with the game id and the root view controller.
    g_client.reset(new PlaceholderVideo("U"));
    g_client->start();
    if (ShellSettings::get().fill.videoU)
        g_delegate->fetchCompleted();
    else
        g_delegate->fetchFailed();
    return true;
}

bool RewardVideoNetworkUHelper::isEnableShowVideoAd()
{
    return g_client && g_client->canShow();
}

bool RewardVideoNetworkUHelper::showVideoAd()
{
    if (!isEnableShowVideoAd())
        return false;
    PlaceholderVideo::Callbacks callbacks;
    callbacks.willShow = [] {
        if (g_delegate)
            g_delegate->willShow();
    };
    callbacks.didShow = [] {
        if (g_delegate)
        {
            g_delegate->didShow();
            // Both calls only log, and they run together once the view has appeared.
            g_delegate->videoStarted();
        }
    };
    callbacks.finished = [](bool skipped, double) {
        if (g_delegate)
            g_delegate->videoCompleted(skipped);
    };
    callbacks.willHide = [] {
        if (g_delegate)
            g_delegate->willHide();
    };
    return g_client->show(std::move(callbacks));
}

void RewardVideoNetworkUHelper::forgetForTesting()
{
    g_client.reset();
    g_delegate.reset();
    g_completed = false;
}
