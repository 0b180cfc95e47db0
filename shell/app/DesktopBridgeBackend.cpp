/*
 * Answers the game's bridge calls on the desktop. Screen reports look the id up in a static layout
 * table and, through the root view controller, switch the rectangles, house ad, genuine ad and
 * banner, then schedule a banner slide. Every other call forwards its arguments unchanged to a
 * service manager (social, analytics, local notifications or rewarded video) and returns that
 * manager's answer.
 */
#include "app/DesktopBridgeBackend.h"

#include "app/VelmorViewController.h"
#include "services/AnalyticsManager.h"
#include "services/DesktopRewardVideo.h"
#include "services/LocalNotificationManager.h"
#include "services/RectangleAdManager.h"
#include "services/SocialManager.h"

namespace {

constexpr double kShowDelay = 0.1;
constexpr double kHideDelay = 0.5;

// Ids 0 and 3 lay out alike; 99 unhides the banner and slides it away half a second later.
const DesktopBridgeBackend::SceneLayout kLayouts[] = {
    {0, false, false, true, 1, kShowDelay},
    {1, false, false, false, -1, kHideDelay},
    {2, false, true, true, 0, 0.0},
    {3, false, false, true, 1, kShowDelay},
    {4, true, false, false, 0, 0.0},
    {5, true, false, true, 0, 0.0},
    {99, false, false, true, -1, kHideDelay},
};

} // namespace

// A linear search over the seven-entry table. The returned pointer refers to static storage, so it
// stays valid for the whole program; null means the id has no layout.
const DesktopBridgeBackend::SceneLayout* DesktopBridgeBackend::layoutFor(int sceneId)
{
    for (const SceneLayout& layout : kLayouts)
    {
        if (layout.sceneId == sceneId)
            return &layout;
    }
    return nullptr;
}

void DesktopBridgeBackend::setScene(int sceneId)
{
    // The root stores every id, including ids with no layout; only the ad layout is skipped for
    // them.
    _root->setScene(sceneId);
    const SceneLayout* layout = layoutFor(sceneId);
    if (layout == nullptr)
        return;
    // A slide asked for by an earlier report would undo this one (the banner would end below
    // the screen while marked shown): only the last report's slide runs.
    _root->cancelBannerAnimation();
    // For example, id 2 leaves the normal rectangle off, shows the end rectangle and the banner,
    // and schedules no slide; id 1 hides the banner and, 0.5 s later, slides it below the screen.
    RectangleAdManager::showRectangleAd(layout->normalRectangle);
    RectangleAdManager::showRectangleEndAd(layout->endRectangle);
    _root->showHouseAd(false);
    _root->showGenuineAd(false);
    // House and genuine ads are always hidden on a known screen, whatever they showed before.
    _root->showBannerAD(layout->banner);
    // A positive slide slides the banner up and a negative one slides it down, each after the
    // row's delay; 0 leaves the banner where showBannerAD put it.
    if (layout->slide != 0)
        _root->scheduleBannerAnimation(layout->slide > 0, layout->slideDelay);
}

void DesktopBridgeBackend::tweetMessage(const std::string& text, bool needCallback)
{
    SocialManager::launchTwitterWithMessage(text, needCallback);
}

void DesktopBridgeBackend::tweetImage(const std::string& text, const std::string& imagePath,
                                      bool needCallback)
{
    SocialManager::launchTwitterWithImage(text, imagePath, needCallback);
}

void DesktopBridgeBackend::showReview()
{
    SocialManager::showReview();
}

void DesktopBridgeBackend::reportGameCount(int count, bool isDead)
{
    AnalyticsManager::reportAnalyticsWithGameCount(count, isDead);
}

void DesktopBridgeBackend::reportEvent(const std::string& eventName)
{
    AnalyticsManager::reportAnalyticsWithEvent(eventName);
}

void DesktopBridgeBackend::showLocalNotification(const std::string& message, long seconds,
                                                 const std::string& label)
{
    // The C strings point into the caller's strings, which stay alive only for the duration of
    // this call.
    LocalNotificationManager::showLocalNotification(message.c_str(), seconds, label.c_str());
}

void DesktopBridgeBackend::cancelLocalNotification(const std::string& label)
{
    LocalNotificationManager::cancelLocalNotification(label.c_str());
}

int DesktopBridgeBackend::getIncentiveRateA()
{
    // The incentive rates and video checks return DesktopRewardVideo's values as they are, with no
    // caching here.
    return DesktopRewardVideo::getIncentiveRateA();
}

int DesktopBridgeBackend::getIncentiveRateU()
{
    return DesktopRewardVideo::getIncentiveRateU();
}

int DesktopBridgeBackend::getIncentiveRateM()
{
    return DesktopRewardVideo::getIncentiveRateM();
}

bool DesktopBridgeBackend::canShowVideoNetworkU()
{
    return DesktopRewardVideo::canShowVideoNetworkU();
}

bool DesktopBridgeBackend::canShowVideoNetworkM()
{
    return DesktopRewardVideo::canShowVideoNetworkM();
}

void DesktopBridgeBackend::showVideoNetworkA()
{
    DesktopRewardVideo::showVideoNetworkA();
}

bool DesktopBridgeBackend::showVideoNetworkU()
{
    return DesktopRewardVideo::showVideoNetworkU();
}

bool DesktopBridgeBackend::showVideoNetworkM()
{
    return DesktopRewardVideo::showVideoNetworkM();
}
