#pragma once

/**
 * The rewarded-video networks as the game sees them: their weights, whether they can show a
 * video now, and the show calls, all through the installed `BridgeBackend`. The end of every
 * video comes back as the engine custom event "Video_Completed" with a boolean value: true when
 * it was watched to the end. Main thread only.
 */
namespace RewardVideoBridge {

/** The event's name. */
extern const char* const kVideoCompletedEvent;

int getIncentiveRateA();
int getIncentiveRateU();
int getIncentiveRateM();
bool canShowVideoNetworkU();
bool canShowVideoNetworkM();
void showVideoNetworkA();
bool showVideoNetworkU();
bool showVideoNetworkM();

/** Dispatches "Video_Completed" with the boolean at once through the director's dispatcher;
 *  listeners read the value during the dispatch. Without a director it logs and does nothing. */
void notifyVideoCompleted(bool completed);

} // namespace RewardVideoBridge
