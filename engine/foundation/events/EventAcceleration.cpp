/*
 * Builds an ACCELERATION event, copying the sample's four values into its own member.
 */
#include "foundation/events/EventAcceleration.h"

namespace e2d {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc)
{
}

EventAcceleration::~EventAcceleration() {}

} // namespace e2d
