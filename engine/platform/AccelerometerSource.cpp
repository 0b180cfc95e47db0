/*
 * Gives the abstract accelerometer source its out-of-line virtual destructor.
 */
#include "platform/AccelerometerSource.h"

namespace e2d {

AccelerometerSource::~AccelerometerSource() {}

} // namespace e2d
