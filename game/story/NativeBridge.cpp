/*
 * Forwards each NativeBridge call to the backend that BridgeBackend::current returns, after
 * refusedNull has checked the call's text arguments. A call with any null text is logged once and
 * never reaches the backend. Calls without texts pass straight through.
 */
#include "story/NativeBridge.h"

#include "foundation/base/Log.h"
#include "story/BridgeBackend.h"

namespace NativeBridge {

namespace {

/** The platform's strings cannot be made from null: such a call goes nowhere. */
bool refusedNull(const char* function, std::initializer_list<const char*> texts)
{
    // The loop stops at the first null, so a call with two null texts still logs a single line
    // naming the function.
    for (const char* text : texts)
    {
        if (!text)
        {
            e2d::log("NativeBridge: %s with a null text; refused", function);
            return true;
        }
    }
    return false;
}

} // namespace

void setScene(int sceneId)
{
    // The scene id goes to the backend as given, unchecked.
    BridgeBackend::current()->setScene(sceneId);
}

void tweetMessage(const char* text, bool needCallback)
{
    if (!refusedNull("tweetMessage", {text}))
        BridgeBackend::current()->tweetMessage(text, needCallback);
}

void tweetImage(const char* text, const char* imagePath, bool needCallback)
{
    if (!refusedNull("tweetImage", {text, imagePath}))
        BridgeBackend::current()->tweetImage(text, imagePath, needCallback);
}

void showReview()
{
    BridgeBackend::current()->showReview();
}

void reportGameCount(int count, bool isDead)
{
    BridgeBackend::current()->reportGameCount(count, isDead);
}

void reportEvent(const char* eventName)
{
    if (!refusedNull("reportEvent", {eventName}))
        BridgeBackend::current()->reportEvent(eventName);
}

void showLocalNotification(const char* message, long seconds, const char* label)
{
    // `seconds` passes unchecked; only the message and the label are tested for null.
    if (!refusedNull("showLocalNotification", {message, label}))
        BridgeBackend::current()->showLocalNotification(message, seconds, label);
}

void cancelLocalNotification(const char* label)
{
    // The label must match the one the notification was shown with for the backend to find it.
    if (!refusedNull("cancelLocalNotification", {label}))
        BridgeBackend::current()->cancelLocalNotification(label);
}

} // namespace NativeBridge
