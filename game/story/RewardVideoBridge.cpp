/*
 * Passes the reward-video queries and show requests on to the current BridgeBackend unchanged.
 * notifyVideoCompleted turns the outcome of a video into an engine custom event named
 * kVideoCompletedEvent, which carries a bool Value as its user data.
 */
#include "story/RewardVideoBridge.h"

#include "foundation/base/Log.h"
#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "story/BridgeBackend.h"

namespace RewardVideoBridge {

const char* const kVideoCompletedEvent = "Video_Completed";

int getIncentiveRateA()
{
    return BridgeBackend::current()->getIncentiveRateA();
}

int getIncentiveRateU()
{
    return BridgeBackend::current()->getIncentiveRateU();
}

int getIncentiveRateM()
{
    return BridgeBackend::current()->getIncentiveRateM();
}

bool canShowVideoNetworkU()
{
    return BridgeBackend::current()->canShowVideoNetworkU();
}

bool canShowVideoNetworkM()
{
    return BridgeBackend::current()->canShowVideoNetworkM();
}

void showVideoNetworkA()
{
    BridgeBackend::current()->showVideoNetworkA();
}

bool showVideoNetworkU()
{
    return BridgeBackend::current()->showVideoNetworkU();
}

bool showVideoNetworkM()
{
    return BridgeBackend::current()->showVideoNetworkM();
}

void notifyVideoCompleted(bool completed)
{
    // The director or its dispatcher may be missing; in that case the outcome is only logged and
    // no listener hears of it.
    e2d::Director* director = e2d::Director::peekInstance();
    e2d::EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher)
    {
        e2d::log("RewardVideoBridge: no director; \"%s\" (%s) is not dispatched",
                 kVideoCompletedEvent, completed ? "true" : "false");
        return;
    }
    // The event and the value live on this stack frame, so listeners must not keep the user-data
    // pointer once their handler returns.
    e2d::EventCustom event(kVideoCompletedEvent);
    e2d::Value value(completed);
    event.setUserData(&value);
    dispatcher->dispatchEvent(&event);
}

} // namespace RewardVideoBridge
