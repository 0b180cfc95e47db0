/*
 * Holds per-touch callbacks plus the claim list and swallow flag that the touch delivery reads and
 * writes. It passes no forwarder to the base, so generic delivery finds an empty callback.
 */
#include "foundation/events/EventListenerTouchOneByOne.h"

namespace e2d {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__e2d_touch_one_by_one";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() {}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() {}

bool EventListenerTouchOneByOne::init()
{
    // The touch delivery calls the touch callbacks itself; there is nothing to forward.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() const
{
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const
{
    auto* ret = create();
    if (ret)
    {
        ret->onTouchBegan = onTouchBegan;
        ret->onTouchMoved = onTouchMoved;
        ret->onTouchEnded = onTouchEnded;
        ret->onTouchCancelled = onTouchCancelled;
        // The copy starts out holding the same claimed touches, though it never answered
        // `onTouchBegan` for them itself.
        ret->_claimedTouches = _claimedTouches;
        ret->_needSwallow = _needSwallow;
    }
    return ret;
}

} // namespace e2d
