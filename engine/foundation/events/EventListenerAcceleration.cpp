/*
 * Wraps an accelerometer callback in a generic forwarder so the dispatcher's ordinary delivery can
 * reach it. `init` builds the forwarder, passes it to the base `init`, then stores the typed
 * callback that the forwarder reads at each event.
 */
#include "foundation/events/EventListenerAcceleration.h"

#include <new>

#include "foundation/events/EventAcceleration.h"

namespace e2d {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__e2d_acceleration";

EventListenerAcceleration::EventListenerAcceleration() {}

EventListenerAcceleration::~EventListenerAcceleration() {}

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback)
{
    auto* ret = new (std::nothrow) EventListenerAcceleration();
    if (ret && ret->init(callback))
    {
        ret->autorelease();
        return ret;
    }
    // Reached when allocation or `init` failed. Deleting a null pointer does nothing.
    delete ret;
    return nullptr;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    // A custom event posted under this id would also arrive here; only a sample is read as one.
    auto forwarder = [this](Event* event) {
        if (!_onAccelerationEvent || event->getType() != Event::Type::ACCELERATION)
            return;
        auto* accEvent = static_cast<EventAcceleration*>(event);
        _onAccelerationEvent(accEvent->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, forwarder))
        return false;
    // The forwarder captures `this`, not the callback, so storing the callback after the base
    // `init` still takes effect at the first event. An empty callback makes every event a no-op.
    _onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() const
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() const
{
    return create(_onAccelerationEvent);
}

} // namespace e2d
