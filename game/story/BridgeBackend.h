#pragma once

#include <string>

/**
 * Where the game's calls to the shell arrive: one operation per function of `NativeBridge` and
 * `RewardVideoBridge`. The bridges refuse null texts before a backend sees them. The desktop
 * shell installs its own backend; until then every call goes to the `RecordingBridge`.
 */
class BridgeBackend
{
public:
    virtual ~BridgeBackend();

    /** The backend the bridges call: the installed one, else the recording default. */
    static BridgeBackend* current();
    /** Installs a backend (null goes back to the default). The caller keeps it alive while it is
     *  installed. */
    static void install(BridgeBackend* backend);

    // The native bridge.
    virtual void setScene(int sceneId) = 0;
    virtual void tweetMessage(const std::string& text, bool needCallback) = 0;
    virtual void tweetImage(const std::string& text, const std::string& imagePath,
                            bool needCallback) = 0;
    virtual void showReview() = 0;
    virtual void reportGameCount(int count, bool isDead) = 0;
    virtual void reportEvent(const std::string& eventName) = 0;
    virtual void showLocalNotification(const std::string& message, long seconds,
                                       const std::string& label) = 0;
    virtual void cancelLocalNotification(const std::string& label) = 0;

    // The rewarded-video bridge.
    virtual int getIncentiveRateA() = 0;
    virtual int getIncentiveRateU() = 0;
    virtual int getIncentiveRateM() = 0;
    virtual bool canShowVideoNetworkU() = 0;
    virtual bool canShowVideoNetworkM() = 0;
    virtual void showVideoNetworkA() = 0;
    virtual bool showVideoNetworkU() = 0;
    virtual bool showVideoNetworkM() = 0;
};
