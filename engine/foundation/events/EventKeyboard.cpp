/*
 * Builds a KEYBOARD event recording the key and whether it went down or up.
 */
#include "foundation/events/EventKeyboard.h"

namespace e2d {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed)
{
}

EventKeyboard::~EventKeyboard() {}

} // namespace e2d
