#pragma once

#include <functional>
#include <new>

#include "foundation/base/Macros.h"
#include "foundation/events/EventKeyboard.h"
#include "foundation/events/EventListener.h"

namespace e2d {

/** Receives key presses and releases; assign the callbacks after `create`. */
class EventListenerKeyboard : public EventListener
{
public:
    static const ListenerID LISTENER_ID;

    E2D_CREATE_FUNC(EventListenerKeyboard)

    virtual ~EventListenerKeyboard();

    /** Needs at least one of the two callbacks. */
    bool checkAvailable() const override;
    EventListenerKeyboard* clone() const override;

    bool init();

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
};

} // namespace e2d
