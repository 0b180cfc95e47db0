/*
 * Passes schedule and cancel requests on to the push client's single instance. C-string arguments
 * become std::string on the way.
 */
#include "services/LocalNotificationManager.h"

#include <string>

#include "services/DesktopPushClient.h"

namespace {

std::string textOf(const char* text)
{
    // Building a std::string from a null pointer is undefined, hence the test. For example, a null
    // label is passed on as the empty label.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

void LocalNotificationManager::showLocalNotification(const char* message,
                                                     std::int64_t intervalSeconds,
                                                     const char* label)
{
    DesktopPushClient::getInstance()->scheduleLocalNotification(textOf(message), intervalSeconds,
                                                                textOf(label));
}

void LocalNotificationManager::cancelLocalNotification(const char* label)
{
    DesktopPushClient::getInstance()->cancelLocalNotification(textOf(label));
}

void LocalNotificationManager::cancelAllLocalNotifications()
{
    DesktopPushClient::getInstance()->cancelAllLocalNotifications();
}
