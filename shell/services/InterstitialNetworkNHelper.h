#pragma once

/** The callbacks of network N's shared interstitial: a fixed line for each known value. */
class InterstitialNetworkNDelegate
{
public:
    /** 0 to 3. */
    void loadStatus(int status);
    /** 0 (to the advertiser) or 1 (closed). */
    void clicked(int clickType);
};

/** Network N's interstitial glue: loaded once; shows and logs the show's result (0 to 5). */
class InterstitialNetworkNHelper
{
public:
    static void initInterstitial();
    static void showInterstitialView();
    static void dismissInterstitialView();
    static bool isStarted();
    /** Forgets the network's objects, as a new process would have none. */
    static void forgetForTesting();
};
