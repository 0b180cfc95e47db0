#pragma once

#include <string>

class ShellRoot;

/** Network M's callbacks: a finished video reports "Video_Completed" (true unless skipped). */
class RewardVideoNetworkMDelegate
{
public:
    void finished(double playTime, bool skipped, const std::string& reward);
    void initialised();
    void closed();
    /** Logs the reason's name. */
    void failed(int reason);
    void canShowChanged(bool) {}
    void willStart() {}
    void clicked() {}

    /** The readable name of a failure reason: seven are named, any other is "Unknown". */
    static const char* reasonName(int reason);
};

/** Network M's glue. */
class RewardVideoNetworkMHelper
{
public:
    /** True at once when started; false without a root view controller; else the delegate and
     *  the client started with the media id, true. */
    static bool initVideoAd();
    static bool showVideoAd();
    static bool isEnableShowVideoAd();
    static ShellRoot* getVelmorView();
    static void forgetForTesting();
};
