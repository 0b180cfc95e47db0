#pragma once

#include "story/BridgeBackend.h"

class VelmorViewController;

/**
 * The desktop's answer to the game's bridge calls: screen reports lay the ads out through the
 * root view controller; sharing and the review go to SocialManager, counts and events to
 * AnalyticsManager, notifications to LocalNotificationManager, and the rewarded videos to
 * DesktopRewardVideo. The bridges have refused null texts before a call arrives here.
 */
class DesktopBridgeBackend : public BridgeBackend
{
public:
    /** How one screen id lays out the ads. */
    struct SceneLayout
    {
        int sceneId;
        bool normalRectangle;
        bool endRectangle;
        bool banner;
        /** 0 nothing, 1 slide the banner up, −1 slide it below the screen. */
        int slide;
        double slideDelay;
    };
    /** The layout of an id, or null for an id that only gets stored. */
    static const SceneLayout* layoutFor(int sceneId);

    /** The root must outlive the backend's installation. */
    explicit DesktopBridgeBackend(VelmorViewController* root) : _root(root) {}

    /** Stores the id in the root; for a known id, drops a banner slide still waiting, then the
     *  normal and end rectangles, the house ad, the genuine ad and the banner in this order,
     *  then schedules the id's slide. */
    void setScene(int sceneId) override;
    void tweetMessage(const std::string& text, bool needCallback) override;
    void tweetImage(const std::string& text, const std::string& imagePath,
                    bool needCallback) override;
    void showReview() override;
    void reportGameCount(int count, bool isDead) override;
    void reportEvent(const std::string& eventName) override;
    void showLocalNotification(const std::string& message, long seconds,
                               const std::string& label) override;
    void cancelLocalNotification(const std::string& label) override;

    int getIncentiveRateA() override;
    int getIncentiveRateU() override;
    int getIncentiveRateM() override;
    bool canShowVideoNetworkU() override;
    bool canShowVideoNetworkM() override;
    void showVideoNetworkA() override;
    bool showVideoNetworkU() override;
    bool showVideoNetworkM() override;

private:
    VelmorViewController* _root;
};
