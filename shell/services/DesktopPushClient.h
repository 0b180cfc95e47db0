#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ShellRunLoop.h"

/**
 * The push client of the desktop. Local notifications are kept by label in "notifications.json"
 * in the data folder (a later request under a label replaces the earlier one) and survive a
 * restart. One that falls due while the process runs is shown as the log line
 * "notification: <message>" and removed. Due times are calendar seconds (the game's WallClock);
 * a negative interval is due at once and a due time beyond the clock's range saturates.
 * Registration for remote notifications always fails: there is no push service. Main thread.
 */
class DesktopPushClient
{
public:
    struct Pending
    {
        std::string label;
        std::string message;
        std::int64_t due = 0;
    };

    /** The client of the process; it reads the file on first use. */
    static DesktopPushClient* getInstance();
    /** Forgets everything in memory and the timers, then reads the file again, as a new process
     *  would. */
    static void restartForTesting();

    void scheduleLocalNotification(const std::string& message, std::int64_t intervalSeconds,
                                   const std::string& label);
    void cancelLocalNotification(const std::string& label);
    void cancelAllLocalNotifications();
    /** Always false, with the reason. */
    bool registerForRemoteNotifications(std::string* reason);

    /** The requests waiting, by label. */
    const std::vector<Pending>& getPending() const { return _pending; }

private:
    DesktopPushClient();
    void load();
    void save();
    /** True when a request under the label was there. */
    bool removeLabel(const std::string& label);
    void arm(const Pending& pending);
    void fire(const std::string& label, std::int64_t due);

    std::vector<Pending> _pending;
    RunLoopOwner _timers;
};
