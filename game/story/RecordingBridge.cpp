/*
 * Stands in for the shell. record turns each call into one text line, logs it and appends it to
 * _calls. answer does the same for calls that return a value, adding " -> " and the value. Those
 * answers come from _rates and _canShow, which setIncentiveRates and setCanShowVideo script and
 * reset returns to zero and false. Notifications live in _notifications, keyed by label.
 */
#include "story/RecordingBridge.h"

#include "foundation/base/Log.h"
#include "story/LogText.h"

namespace {

// Bools are written as words, so the recorded lines read like calls.
std::string flag(bool value)
{
    return value ? "true" : "false";
}

// Every text goes through LogText's escaping, which keeps each record on one line.
std::string quoted(const std::string& text)
{
    return LogText::quoted(text);
}

} // namespace

RecordingBridge* RecordingBridge::getDefault()
{
    // Made once, on first use; the shown code never deletes it.
    static RecordingBridge* instance = new RecordingBridge();
    return instance;
}

void RecordingBridge::record(const std::string& call)
{
    // The log and the record share one text, so tests can compare _calls with the log lines.
    e2d::log("bridge: %s", call.c_str());
    _calls.push_back(call);
}

template <typename T>
T RecordingBridge::answer(const std::string& call, T value)
{
    // A bool becomes true or false, and other types go through std::to_string. For example, a U
    // rate of 5 records "getIncentiveRateU() -> 5".
    if constexpr (std::is_same_v<T, bool>)
        record(call + " -> " + flag(value));
    else
        record(call + " -> " + std::to_string(value));
    return value;
}

void RecordingBridge::setIncentiveRates(int a, int u, int m)
{
    // Index 0 holds A, 1 holds U and 2 holds M; the getters below read the same slots.
    _rates[0] = a;
    _rates[1] = u;
    _rates[2] = m;
}

void RecordingBridge::setCanShowVideo(bool networkU, bool networkM)
{
    _canShow[0] = networkU;
    _canShow[1] = networkM;
}

void RecordingBridge::reset()
{
    // Unlike clearCalls, this also drops the pending notifications and the scripted answers.
    _calls.clear();
    _notifications.clear();
    setIncentiveRates(0, 0, 0);
    setCanShowVideo(false, false);
}

void RecordingBridge::setScene(int sceneId)
{
    record("setScene(" + std::to_string(sceneId) + ")");
}

void RecordingBridge::tweetMessage(const std::string& text, bool needCallback)
{
    record("tweetMessage(" + quoted(text) + ", " + flag(needCallback) + ")");
}

void RecordingBridge::tweetImage(const std::string& text, const std::string& imagePath,
                                 bool needCallback)
{
    record("tweetImage(" + quoted(text) + ", " + quoted(imagePath) + ", " + flag(needCallback) + ")");
}

void RecordingBridge::showReview()
{
    record("showReview()");
}

void RecordingBridge::reportGameCount(int count, bool isDead)
{
    record("reportGameCount(" + std::to_string(count) + ", " + flag(isDead) + ")");
}

void RecordingBridge::reportEvent(const std::string& eventName)
{
    record("reportEvent(" + quoted(eventName) + ")");
}

void RecordingBridge::showLocalNotification(const std::string& message, long seconds,
                                            const std::string& label)
{
    record("showLocalNotification(" + quoted(message) + ", " + std::to_string(seconds) + ", " +
           quoted(label) + ")");
    // Assigning by label replaces an earlier notification with the same label; every call is still
    // recorded.
    _notifications[label] = Notification{message, seconds};
}

void RecordingBridge::cancelLocalNotification(const std::string& label)
{
    record("cancelLocalNotification(" + quoted(label) + ")");
    // Erasing a label that is not pending changes nothing, but the call is still recorded.
    _notifications.erase(label);
}

int RecordingBridge::getIncentiveRateA()
{
    return answer("getIncentiveRateA()", _rates[0]);
}

int RecordingBridge::getIncentiveRateU()
{
    return answer("getIncentiveRateU()", _rates[1]);
}

int RecordingBridge::getIncentiveRateM()
{
    return answer("getIncentiveRateM()", _rates[2]);
}

bool RecordingBridge::canShowVideoNetworkU()
{
    return answer("canShowVideoNetworkU()", _canShow[0]);
}

bool RecordingBridge::canShowVideoNetworkM()
{
    return answer("canShowVideoNetworkM()", _canShow[1]);
}

void RecordingBridge::showVideoNetworkA()
{
    // Network A has no scripted answer, so showing it is only recorded.
    record("showVideoNetworkA()");
}

bool RecordingBridge::showVideoNetworkU()
{
    // Showing answers with the same flag as canShowVideoNetworkU, so a network that can show
    // always reports that it showed.
    return answer("showVideoNetworkU()", _canShow[0]);
}

bool RecordingBridge::showVideoNetworkM()
{
    return answer("showVideoNetworkM()", _canShow[1]);
}
