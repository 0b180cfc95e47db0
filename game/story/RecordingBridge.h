#pragma once

#include <map>
#include <string>
#include <vector>

#include "story/BridgeBackend.h"

/**
 * The bridge backend of a game without a shell (and of the tests): every call is written as one
 * log line ("bridge: reportEvent(\"CHAPTER_1\")", texts quoted with control characters escaped)
 * and recorded in the same form. Local notifications are kept by label until cancelled. The
 * video networks answer as before they start (weight 0, cannot show, nothing shown) unless a
 * test sets other answers.
 */
class RecordingBridge : public BridgeBackend
{
public:
    /** A notification waiting to be shown. */
    struct Notification
    {
        std::string message;
        long seconds = 0;
    };

    /** The default backend, one for the process. */
    static RecordingBridge* getDefault();

    /** Every call so far, as its log line without the "bridge: " prefix. */
    const std::vector<std::string>& getCalls() const { return _calls; }
    void clearCalls() { _calls.clear(); }
    /** Pending notifications by label. */
    const std::map<std::string, Notification>& getPendingNotifications() const
    {
        return _notifications;
    }

    /** Scripted answers of the video networks. */
    void setIncentiveRates(int a, int u, int m);
    /** A network that can show also shows when asked. */
    void setCanShowVideo(bool networkU, bool networkM);
    /** Back to the answers before the networks start, no calls and no notifications. */
    void reset();

    void setScene(int sceneId) override;
    void tweetMessage(const std::string& text, bool needCallback) override;
    void tweetImage(const std::string& text, const std::string& imagePath,
                    bool needCallback) override;
    void showReview() override;
    void reportGameCount(int count, bool isDead) override;
    void reportEvent(const std::string& eventName) override;
    /** Replaces a notification of the same label. */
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
    void record(const std::string& call);
    template <typename T>
    T answer(const std::string& call, T value);

    std::vector<std::string> _calls;
    std::map<std::string, Notification> _notifications;
    int _rates[3] = {0, 0, 0};
    bool _canShow[2] = {false, false};
};
