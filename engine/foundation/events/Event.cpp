/*
 * Defines the base event constructor, which records its kind, and an empty destructor.
 */
#include "foundation/events/Event.h"

namespace e2d {

Event::Event(Type type) : _type(type) {}

Event::~Event() {}

} // namespace e2d
