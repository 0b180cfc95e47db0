#pragma once

class RemoteAnswer;

/**
 * What the ad-layout answer (SPL01) changes in the user defaults, in the order the shell stores
 * it: "newsType", "AdSplashType", "AdSplashTypeRank", "AdSplashFrequency", "bannerType",
 * "AdRectangleType", "AdRectangleTypeEnd", the attribution switch, the three video weights and
 * "videoFrequency" (texts by RemoteAnswer::text, numbers by RemoteAnswer::number), written
 * together in one flush. The rest of the answer's handling belongs to the root view controller.
 */
namespace AdLayoutStore {

void storeAdSplashAnswer(const RemoteAnswer& answer);

} // namespace AdLayoutStore
