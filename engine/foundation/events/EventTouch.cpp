/*
 * Gives each touch event its fixed type and a pre-sized touch list.
 */
#include "foundation/events/EventTouch.h"

namespace e2d {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() {}

} // namespace e2d
