#pragma once

#include <string>

/** What network A's client says about a finished ad. */
struct RewardVideoAdInfo
{
    /** The ad was shown (watched to its end). */
    bool shown = false;
};

/** Network A's callbacks: a finished ad reports its shown flag as "Video_Completed". */
class RewardVideoNetworkADelegate
{
public:
    void onAdStarted() {}
    void onAdFinished(const RewardVideoAdInfo& info);
    void onAttemptFinished(bool ok, const std::string& zone) { (void)ok, (void)zone; }
};

/** Network A's glue: started once; asked to show without being asked whether it can. */
class RewardVideoNetworkAHelper
{
public:
    /** Once: the delegate, then the client configured with the application id and the one zone
     *  (no delegate of its own, logging on). */
    static void initVideoAd();
    /** Plays the zone's video with the delegate. When nothing can be shown (not started, a
     *  video already up, no fill), "Video_Completed" false comes on the next run-loop turn, so
     *  the game does not wait for an end that never comes. */
    static void showVideoAd();
    static bool isStarted();
    static void forgetForTesting();
};
