/*
 * Connects network A's reward videos to the game through one delegate and one placeholder client
 * held in file globals. showVideoAd gives the client callbacks that lead back to the delegate, and
 * the finished callback turns "not skipped" into the shown flag that the delegate reports. When
 * nothing can be shown, a false report is posted to the run loop instead.
 */
#include "services/RewardVideoNetworkAHelper.h"

#include <memory>

#include "base/ShellRunLoop.h"
#include "foundation/base/Log.h"
#include "services/PlaceholderVideo.h"
#include "story/RewardVideoBridge.h"

namespace {

// The delegate also serves as the started flag: initVideoAd and isStarted test it, and the
// callbacks do nothing once forgetForTesting has cleared it.
std::unique_ptr<RewardVideoNetworkADelegate> g_delegate;
std::unique_ptr<PlaceholderVideo> g_client;

} // namespace

void RewardVideoNetworkADelegate::onAdFinished(const RewardVideoAdInfo& info)
{
    RewardVideoBridge::notifyVideoCompleted(info.shown);
}

void RewardVideoNetworkAHelper::initVideoAd()
{
    if (g_delegate)
        return;
    g_delegate.reset(new RewardVideoNetworkADelegate());
    g_client.reset(new PlaceholderVideo("A"));
    g_client->start();
    e2d::log("video A: configured");
}

void RewardVideoNetworkAHelper::showVideoAd()
{
    if (!g_client || !g_client->canShow())
    {
        e2d::log("video A: nothing to show");
        // The report is posted rather than called, so it arrives on a later run-loop turn, after
        // showVideoAd has already returned.
        ShellRunLoop::getInstance()->post([] { RewardVideoBridge::notifyVideoCompleted(false); });
        return;
    }
    PlaceholderVideo::Callbacks callbacks;
    callbacks.willShow = [] {
        if (g_delegate)
            g_delegate->onAdStarted();
    };
    callbacks.finished = [](bool skipped, double) {
        if (!g_delegate)
            return;
        RewardVideoAdInfo info;
        info.shown = !skipped;
        g_delegate->onAdFinished(info);
    };
    g_client->show(std::move(callbacks));
}

bool RewardVideoNetworkAHelper::isStarted()
{
    return g_delegate != nullptr;
}

void RewardVideoNetworkAHelper::forgetForTesting()
{
    g_client.reset();
    g_delegate.reset();
}
