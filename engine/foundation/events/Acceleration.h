#pragma once

#include "foundation/base/Ref.h"

namespace e2d {

/** One accelerometer sample. Copying it copies the four values; the copy has its own owners. */
class Acceleration : public Ref
{
public:
    Acceleration() {}
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp)
    {
    }
    Acceleration& operator=(const Acceleration& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }
    virtual ~Acceleration();

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

} // namespace e2d
