/*
 * Defines the fixed listener ids for mouse, focus and controller listeners, and the base
 * listener's setup. init stores the callback, kind and id, and starts the listener unregistered,
 * paused and enabled.
 */
#include "foundation/events/EventListener.h"

namespace e2d {

const EventListener::ListenerID EventListener::MOUSE_LISTENER_ID = "__e2d_mouse";
const EventListener::ListenerID EventListener::FOCUS_LISTENER_ID = "__e2d_focus_event";
const EventListener::ListenerID EventListener::CONTROLLER_LISTENER_ID = "__e2d_controller";

EventListener::EventListener() {}

EventListener::~EventListener() {}

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// An empty std::function compares equal to nullptr, so a listener is usable only after init
// receives a callable.
bool EventListener::checkAvailable() const
{
    return _onEvent != nullptr;
}

} // namespace e2d
