#pragma once

/** The callbacks of network G's interstitial: none does anything. */
class InterstitialNetworkGDelegate
{
public:
    void interstitialClosed() {}
};

/** Network G's interstitial glue: its interstitial is preloaded and kept until a dismissal
 *  releases it; later calls then find none. */
class InterstitialNetworkGHelper
{
public:
    static void initInterstitial();
    static void showInterstitialView();
    static void dismissInterstitialView();
    static bool isStarted();
    /** Forgets the network's objects, as a new process would have none. */
    static void forgetForTesting();
    /** Whether the interstitial object exists (between a start and a dismissal). */
    static bool hasInterstitial();
};
