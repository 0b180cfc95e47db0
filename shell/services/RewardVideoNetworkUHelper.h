#pragma once

class ShellRoot;

/**
 * Network U's callbacks. The completion flag (one for the process) is cleared when the ad view
 * is about to show, set by a completed (not skipped) video, and reported as "Video_Completed"
 * when the view hides.
 */
class RewardVideoNetworkUDelegate
{
public:
    void videoCompleted(bool skipped);
    void willShow();
    void willHide();
    void didShow();
    void willLeaveApplication();
    void videoStarted();
    void fetchCompleted();
    void fetchFailed();

    static bool getCompletionFlag();
};

/** Network U's glue. */
class RewardVideoNetworkUHelper
{
public:
    /** True at once when started; false without a root view controller; else the delegate, the
     *  client started with the game id and the root, true. */
    static bool initVideoAd();
    /** False when it cannot show; else shows, true. */
    static bool showVideoAd();
    static bool isEnableShowVideoAd();
    static ShellRoot* getVelmorView();
    static void forgetForTesting();
};
