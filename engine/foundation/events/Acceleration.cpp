/*
 * Defines the accelerometer sample's destructor out of line; it does nothing.
 */
#include "foundation/events/Acceleration.h"

namespace e2d {

Acceleration::~Acceleration() {}

} // namespace e2d
