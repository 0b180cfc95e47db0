/*
 * Routes each keyboard event to one of two key callbacks, chosen by the event's pressed flag. The
 * callbacks are public and assigned after `create`, and the forwarder reads them at delivery time,
 * so later assignments still take effect.
 */
#include "foundation/events/EventListenerKeyboard.h"

namespace e2d {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__e2d_keyboard";

EventListenerKeyboard::EventListenerKeyboard() {}

EventListenerKeyboard::~EventListenerKeyboard() {}

bool EventListenerKeyboard::init()
{
    // A custom event posted under this id would also arrive here; only a key event is read as one.
    auto forwarder = [this](Event* event) {
        if (event->getType() != Event::Type::KEYBOARD)
            return;
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        if (keyEvent->isPressed())
        {
            if (onKeyPressed)
                onKeyPressed(keyEvent->getKeyCode(), event);
        }
        else if (onKeyReleased)
        {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, forwarder);
}

bool EventListenerKeyboard::checkAvailable() const
{
    return onKeyPressed != nullptr || onKeyReleased != nullptr;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const
{
    // `create` runs `init`, so the copy gets its own forwarder bound to itself. Only the two
    // callbacks need copying.
    auto* ret = create();
    if (ret)
    {
        ret->onKeyPressed = onKeyPressed;
        ret->onKeyReleased = onKeyReleased;
    }
    return ret;
}

} // namespace e2d
