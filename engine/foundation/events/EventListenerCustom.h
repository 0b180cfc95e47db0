#pragma once

#include <functional>
#include <string>

#include "foundation/events/EventListener.h"

namespace e2d {

class EventCustom;

/** Receives the custom events of one name. */
class EventListenerCustom : public EventListener
{
public:
    /** Autoreleased; filed under the event name. */
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    virtual ~EventListenerCustom();

    /** Needs both its forwarder and a custom callback. */
    bool checkAvailable() const override;
    EventListenerCustom* clone() const override;

    bool init(const ListenerID& listenerID, const std::function<void(EventCustom*)>& callback);

protected:
    EventListenerCustom();

    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace e2d
