#pragma once

/**
 * Interstitials of networks I, N and G, chosen by the stored ad layout ("AdSplashType",
 * "AdSplashTypeRank") and frequency ("AdSplashFrequency"), read on every call.
 */
class InterstitialAdManager
{
public:
    /** Starts networks I, N and G, in this order. */
    static void loadInterstitialAd();
    /** Dismisses networks I, N and G, in this order. */
    static void releaseInterstitialAd();
    /** Count 0 always shows; a positive count every frequency-th time; a negative count whenever
     *  the frequency is at least 1. Logs "splashType:<type>" first. */
    static void showInterstitialAdWithCount(int count);
    /** Whenever the frequency is not 0: the "AdSplashTypeRank" network. */
    static void showInterstitialAdEveryTime();

private:
    InterstitialAdManager() = delete;
};
