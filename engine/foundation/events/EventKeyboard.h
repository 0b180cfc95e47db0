#pragma once

#include <cstdint>

#include "foundation/events/Event.h"

namespace e2d {

/** A key pressed or released. */
class EventKeyboard : public Event
{
public:
    /** The keys the engine can name; nothing compares them beyond equality. */
    enum class KeyCode : int32_t
    {
        KEY_NONE = 0,
        KEY_BACK,
        KEY_MENU,
        KEY_ESCAPE,
        KEY_ENTER,
        KEY_SPACE,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);
    virtual ~EventKeyboard();

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace e2d
