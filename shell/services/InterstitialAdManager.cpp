/*
 * Chooses one interstitial network by a type string kept in the user defaults and shows it through
 * that network's helper, gated by the stored frequency. Loading and release go to all three
 * helpers in a fixed order. The settings are read again on every call, so a newly stored layout
 * takes effect on the next show.
 */
#include "services/InterstitialAdManager.h"

#include "foundation/base/Log.h"
#include "services/InterstitialNetworkGHelper.h"
#include "services/InterstitialNetworkIHelper.h"
#include "services/InterstitialNetworkNHelper.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"

namespace {

/** Shows the network's interstitial after its log line; any other type shows nothing. */
void showNetwork(const std::string& type, const char* lineI, const char* lineN, const char* lineG)
{
    // The comparison is exact: the "(null)" default or any other unknown string logs nothing and
    // shows nothing.
    if (type == "I")
    {
        e2d::log("%s", lineI);
        InterstitialNetworkIHelper::showInterstitialView();
    }
    else if (type == "N")
    {
        e2d::log("%s", lineN);
        InterstitialNetworkNHelper::showInterstitialView();
    }
    else if (type == "G")
    {
        e2d::log("%s", lineG);
        InterstitialNetworkGHelper::showInterstitialView();
    }
}

} // namespace

void InterstitialAdManager::loadInterstitialAd()
{
    InterstitialNetworkIHelper::initInterstitial();
    InterstitialNetworkNHelper::initInterstitial();
    InterstitialNetworkGHelper::initInterstitial();
}

void InterstitialAdManager::releaseInterstitialAd()
{
    InterstitialNetworkIHelper::dismissInterstitialView();
    InterstitialNetworkNHelper::dismissInterstitialView();
    InterstitialNetworkGHelper::dismissInterstitialView();
}

void InterstitialAdManager::showInterstitialAdWithCount(int count)
{
    const int frequency = UserDefaultAccess::getInt(RemoteKeys::kStoreAdSplashFrequency, 0);
    // With a frequency below 1, only count 0 gets past this test. That also keeps the modulo below
    // from ever dividing by zero.
    if (count != 0 && frequency < 1)
        return;
    // With frequency 3, counts 3 and 6 show and count 4 returns. A count of 0 or a negative count
    // skips this test and shows.
    if (count >= 1 && count % frequency != 0)
        return;
    const std::string type = UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashType, "(null)");
    e2d::log("splashType:%s", type.c_str());
    showNetwork(type, "showAdSplash:I", "showAdSplash:N", "showAdSplash:G");
}

void InterstitialAdManager::showInterstitialAdEveryTime()
{
    // Only a stored 0, or a missing key, blocks the show. A negative frequency still shows.
    if (UserDefaultAccess::getInt(RemoteKeys::kStoreAdSplashFrequency, 0) == 0)
        return;
    const std::string type =
        UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashTypeRank, "(null)");
    e2d::log("AdSplashTypeRank:%s", type.c_str());
    showNetwork(type, "AdSplashTypeRank:I", "AdSplashTypeRank:N", "showAdSplashRank:G");
}
