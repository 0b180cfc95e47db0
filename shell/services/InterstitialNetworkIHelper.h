#pragma once

#include <string>

/** The callbacks of network I's interstitial spot: log lines only. */
class InterstitialNetworkIDelegate
{
public:
    void spotReady();
    void spotNotReady();
    void spotClicked();
    void spotClosed();
    /** The failure's text, with "：次の広告が準備済み" when the spot's status says so. */
    void spotFailed(int failure, int spotStatus);
    /** The text logged for a failure value and the spot's status. */
    static std::string failureText(int failure, int spotStatus);
};

/** Network I's interstitial glue: started once; shows its spot; a dismissal does nothing. */
class InterstitialNetworkIHelper
{
public:
    static void initInterstitial();
    static void showInterstitialView();
    static void dismissInterstitialView();
    /** Whether the delegate exists (the network was started). */
    static bool isStarted();
    /** Forgets the network's objects, as a new process would have none. */
    static void forgetForTesting();
};
