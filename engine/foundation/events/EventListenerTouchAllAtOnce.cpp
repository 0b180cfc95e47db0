/*
 * Holds four batched-touch callbacks, one per phase. The base gets no forwarder, so generic
 * delivery finds an empty callback, and only the touch delivery calls these directly.
 */
#include "foundation/events/EventListenerTouchAllAtOnce.h"

namespace e2d {

const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__e2d_touch_all_at_once";

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() {}

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() {}

bool EventListenerTouchAllAtOnce::init()
{
    // The touch delivery calls the touch callbacks itself; there is nothing to forward.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() const
{
    // Any single phase is enough, so a listener may, for example, watch only the ends.
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const
{
    auto* ret = create();
    if (ret)
    {
        ret->onTouchesBegan = onTouchesBegan;
        ret->onTouchesMoved = onTouchesMoved;
        ret->onTouchesEnded = onTouchesEnded;
        ret->onTouchesCancelled = onTouchesCancelled;
    }
    return ret;
}

} // namespace e2d
