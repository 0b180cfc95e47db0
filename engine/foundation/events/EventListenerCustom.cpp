#include "foundation/events/EventListenerCustom.h"

#include <new>

#include "foundation/events/EventCustom.h"

namespace e2d {

EventListenerCustom::EventListenerCustom() {}

EventListenerCustom::~EventListenerCustom() {}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* ret = new (std::nothrow) EventListenerCustom();
    if (ret && ret->init(eventName, callback))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool EventListenerCustom::init(const ListenerID& listenerID,
                               const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    // Any event filed under this name arrives here, and a built-in kind could share it: only a
    // true custom event may be handed on as one.
    auto forwarder = [this](Event* event) {
        if (_onCustomEvent && event->getType() == Event::Type::CUSTOM)
            _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerID, forwarder);
}

bool EventListenerCustom::checkAvailable() const
{
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone() const
{
    return create(_listenerID, _onCustomEvent);
}

} // namespace e2d
