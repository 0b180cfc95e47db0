/*
 * Starts each rewarded-video network whose client id in the shell settings is non-empty, and reads
 * the networks' weights and the video frequency as integers from the user defaults under the
 * remote keys. Each read falls back to 0 when its key is absent.
 */
#include "services/IncentiveVideoAdManager.h"

#include "base/ShellSettings.h"
#include "services/RemoteKeys.h"
#include "services/RewardVideoNetworkAHelper.h"
#include "services/RewardVideoNetworkMHelper.h"
#include "services/RewardVideoNetworkUHelper.h"
#include "story/UserDefaultAccess.h"

void IncentiveVideoAdManager::initIncentiveVideoAd()
{
    const ShellSettings::ClientIds& ids = ShellSettings::get().ids;
    // Each id is tested on its own, so an empty id skips only that network's start; three empty
    // ids start nothing.
    if (!ids.videoAApplicationId.empty())
        RewardVideoNetworkAHelper::initVideoAd();
    if (!ids.videoUGameId.empty())
        RewardVideoNetworkUHelper::initVideoAd();
    if (!ids.videoMMediaId.empty())
        RewardVideoNetworkMHelper::initVideoAd();
}

int IncentiveVideoAdManager::getIncentiveRateA()
{
    return UserDefaultAccess::getInt(RemoteKeys::kStoreIncentiveRateA, 0);
}

int IncentiveVideoAdManager::getIncentiveRateU()
{
    return UserDefaultAccess::getInt(RemoteKeys::kStoreIncentiveRateU, 0);
}

int IncentiveVideoAdManager::getIncentiveRateM()
{
    return UserDefaultAccess::getInt(RemoteKeys::kStoreIncentiveRateM, 0);
}

int IncentiveVideoAdManager::getVideoAdFrequency()
{
    return UserDefaultAccess::getInt(RemoteKeys::kStoreVideoFrequency, 0);
}
