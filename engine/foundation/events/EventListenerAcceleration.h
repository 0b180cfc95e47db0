#pragma once

#include <functional>

#include "foundation/events/EventListener.h"

namespace e2d {

class Acceleration;

/** Receives accelerometer samples. */
class EventListenerAcceleration : public EventListener
{
public:
    static const ListenerID LISTENER_ID;

    /** Autoreleased. An empty callback is accepted; events then call nothing. */
    static EventListenerAcceleration* create(
        const std::function<void(Acceleration*, Event*)>& callback);

    virtual ~EventListenerAcceleration();

    /** Always true. */
    bool checkAvailable() const override;
    EventListenerAcceleration* clone() const override;

    bool init(const std::function<void(Acceleration*, Event*)>& callback);

protected:
    EventListenerAcceleration();

    std::function<void(Acceleration*, Event*)> _onAccelerationEvent;
};

} // namespace e2d
