/*
 * Builds a CUSTOM event holding a copy of its name; user data starts null.
 */
#include "foundation/events/EventCustom.h"

namespace e2d {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName)
{
}

EventCustom::~EventCustom() {}

} // namespace e2d
