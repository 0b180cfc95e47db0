/*
 * Keeps local notifications as a label-keyed list mirrored to a JSON file, with one run-loop timer
 * per request. Scheduling and cancelling edit the list and rewrite the file, and loading arms a
 * timer for each stored entry. A timer acts only if its label still holds the same due time, so
 * cancelled or replaced requests are ignored when their timer runs.
 */
#include "services/DesktopPushClient.h"

#include <algorithm>
#include <jansson.h>
#include <limits>
#include <memory>

#include "base/ShellRecords.h"
#include "foundation/base/Log.h"
#include "story/WallClock.h"

namespace {

const char* const kFile = "notifications.json";

std::unique_ptr<DesktopPushClient>& instanceSlot()
{
    static std::unique_ptr<DesktopPushClient> instance;
    return instance;
}

// Example: now 1000 with interval 60 gives 1060, and an interval of 0 or -5 gives 1000. Near the
// int64 limit the sum is held at the maximum instead of overflowing.
std::int64_t dueAfter(std::int64_t now, std::int64_t interval)
{
    if (interval <= 0)
        return now;
    if (now > std::numeric_limits<std::int64_t>::max() - interval)
        return std::numeric_limits<std::int64_t>::max();
    return now + interval;
}

} // namespace

DesktopPushClient* DesktopPushClient::getInstance()
{
    std::unique_ptr<DesktopPushClient>& slot = instanceSlot();
    if (!slot)
    {
        slot.reset(new DesktopPushClient());
        slot->load();
    }
    return slot.get();
}

void DesktopPushClient::restartForTesting()
{
    // Resetting the pointer destroys the client and its _timers, which drops the timers already
    // set before a fresh client reads the file.
    instanceSlot().reset();
    getInstance();
}

DesktopPushClient::DesktopPushClient() = default;

void DesktopPushClient::load()
{
    _pending.clear();
    json_t* root = ShellRecords::readJsonFile(kFile);
    if (root == nullptr)
        return;
    json_t* list = json_object_get(root, "notifications");
    size_t index = 0;
    json_t* entry = nullptr;
    json_array_foreach(list, index, entry)
    {
        const char* label = json_string_value(json_object_get(entry, "label"));
        const char* message = json_string_value(json_object_get(entry, "message"));
        json_t* due = json_object_get(entry, "due");
        // An entry without a text label, a text message or an integer due is skipped rather than
        // failing the whole file.
        if (label == nullptr || message == nullptr || !json_is_integer(due))
            continue;
        Pending pending;
        pending.label = label;
        pending.message = message;
        pending.due = json_integer_value(due);
        // Removing first means a label repeated in the file keeps its last entry.
        removeLabel(pending.label);
        _pending.push_back(pending);
    }
    json_decref(root);
    for (const Pending& pending : _pending)
        arm(pending);
}

bool DesktopPushClient::removeLabel(const std::string& label)
{
    const auto end = std::remove_if(_pending.begin(), _pending.end(),
                                    [&](const Pending& p) { return p.label == label; });
    const bool removed = end != _pending.end();
    _pending.erase(end, _pending.end());
    return removed;
}

void DesktopPushClient::save()
{
    json_t* list = json_array();
    for (const Pending& pending : _pending)
    {
        json_t* entry = json_object();
        json_object_set_new(entry, "label", json_string(pending.label.c_str()));
        json_object_set_new(entry, "message", json_string(pending.message.c_str()));
        json_object_set_new(entry, "due", json_integer(pending.due));
        // dueTime is only a readable copy; load reads back "due" alone.
        json_object_set_new(entry, "dueTime",
                            json_string(ShellRecords::utcText(pending.due).c_str()));
        json_array_append_new(list, entry);
    }
    json_t* root = json_object();
    json_object_set_new(root, "notifications", list);
    ShellRecords::writeJsonFile(kFile, root);
    json_decref(root);
}

void DesktopPushClient::arm(const Pending& pending)
{
    const std::int64_t now = WallClock::now();
    // A past-due request, including one that fell due while the process was not running, gets a
    // zero delay.
    const double delay = pending.due > now ? static_cast<double>(pending.due - now) : 0.0;
    // Label and due are copied so the timer holds no reference into _pending, whose entries move
    // on erase and sort.
    const std::string label = pending.label;
    const std::int64_t due = pending.due;
    ShellRunLoop::getInstance()->performBlock([this, label, due] { fire(label, due); }, delay,
                                              _timers.token());
}

void DesktopPushClient::fire(const std::string& label, std::int64_t due)
{
    auto found = std::find_if(_pending.begin(), _pending.end(),
                              [&](const Pending& p) { return p.label == label; });
    // Cancelled or replaced since this timer was set.
    if (found == _pending.end() || found->due != due)
        return;
    // A timer that ran ahead of the wall clock is armed again for the rest of the wait instead of
    // showing the message early.
    if (found->due > WallClock::now())
    {
        arm(*found);
        return;
    }
    e2d::log("notification: %s", found->message.c_str());
    _pending.erase(found);
    // The shown request leaves the file too, so it is not shown again after a restart.
    save();
}

void DesktopPushClient::scheduleLocalNotification(const std::string& message,
                                                  std::int64_t intervalSeconds,
                                                  const std::string& label)
{
    Pending pending;
    // Labels pass through jsonText here and in cancel, so both compare the same form.
    pending.label = ShellRecords::jsonText(label);
    pending.message = ShellRecords::jsonText(message);
    pending.due = dueAfter(WallClock::now(), intervalSeconds);
    removeLabel(pending.label);
    _pending.push_back(pending);
    // Sorting by label keeps the list and the file in label order; load keeps the file's order.
    std::sort(_pending.begin(), _pending.end(),
              [](const Pending& a, const Pending& b) { return a.label < b.label; });
    save();
    arm(pending);
}

void DesktopPushClient::cancelLocalNotification(const std::string& label)
{
    if (removeLabel(ShellRecords::jsonText(label)))
        save();
}

void DesktopPushClient::cancelAllLocalNotifications()
{
    const bool hadAny = !_pending.empty();
    _pending.clear();
    if (hadAny)
        save();
}

bool DesktopPushClient::registerForRemoteNotifications(std::string* reason)
{
    if (reason != nullptr)
        *reason = "no push service on the desktop";
    return false;
}
