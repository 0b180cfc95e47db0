#pragma once

/**
 * The rewarded-video calls of the game's bridge backend, answered by the shell's networks: the
 * weights from the stored keys, can-show and show through the glue classes. The end of every
 * video comes back through RewardVideoBridge::notifyVideoCompleted. The desktop backend of the
 * application controller delegates its video operations here.
 */
class DesktopRewardVideo
{
public:
    static int getIncentiveRateA();
    static int getIncentiveRateU();
    static int getIncentiveRateM();
    static bool canShowVideoNetworkU();
    static bool canShowVideoNetworkM();
    static void showVideoNetworkA();
    static bool showVideoNetworkU();
    static bool showVideoNetworkM();

private:
    DesktopRewardVideo() = delete;
};
