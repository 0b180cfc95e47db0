#pragma once

#include <cstdint>

/**
 * Local notifications by label through the push client (DesktopPushClient): every request is
 * passed on; what a second request under the same label does is the client's decision. Null
 * texts read as empty. Main thread.
 */
class LocalNotificationManager
{
public:
    static void showLocalNotification(const char* message, std::int64_t intervalSeconds,
                                      const char* label);
    static void cancelLocalNotification(const char* label);
    /** Every request of the application. */
    static void cancelAllLocalNotifications();

private:
    LocalNotificationManager() = delete;
};
