/*
 * Forwards each rewarded-video call unchanged. The three weights come from
 * IncentiveVideoAdManager, and can-show and show go to the helper of the named network. Network A
 * has no can-show call here, and its show returns nothing.
 */
#include "services/DesktopRewardVideo.h"

#include "services/IncentiveVideoAdManager.h"
#include "services/RewardVideoNetworkAHelper.h"
#include "services/RewardVideoNetworkMHelper.h"
#include "services/RewardVideoNetworkUHelper.h"

int DesktopRewardVideo::getIncentiveRateA()
{
    return IncentiveVideoAdManager::getIncentiveRateA();
}

int DesktopRewardVideo::getIncentiveRateU()
{
    return IncentiveVideoAdManager::getIncentiveRateU();
}

int DesktopRewardVideo::getIncentiveRateM()
{
    return IncentiveVideoAdManager::getIncentiveRateM();
}

bool DesktopRewardVideo::canShowVideoNetworkU()
{
    return RewardVideoNetworkUHelper::isEnableShowVideoAd();
}

bool DesktopRewardVideo::canShowVideoNetworkM()
{
    return RewardVideoNetworkMHelper::isEnableShowVideoAd();
}

void DesktopRewardVideo::showVideoNetworkA()
{
    RewardVideoNetworkAHelper::showVideoAd();
}

// The show result is the helper's own answer, passed back as is.
bool DesktopRewardVideo::showVideoNetworkU()
{
    return RewardVideoNetworkUHelper::showVideoAd();
}

bool DesktopRewardVideo::showVideoNetworkM()
{
    return RewardVideoNetworkMHelper::showVideoAd();
}
