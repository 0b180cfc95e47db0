#pragma once

/**
 * The rewarded-video networks A, U and M: started from the ad-layout answer, each once and only
 * when it has an id; their weights and the video frequency are read from the user defaults
 * (missing keys read 0).
 */
class IncentiveVideoAdManager
{
public:
    static void initIncentiveVideoAd();
    static int getIncentiveRateA();
    static int getIncentiveRateU();
    static int getIncentiveRateM();
    static int getVideoAdFrequency();

private:
    IncentiveVideoAdManager() = delete;
};
