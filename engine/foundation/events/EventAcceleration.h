/*
 * Declares the accelerometer event, which keeps its own copy of the sample. getAcceleration
 * returns a pointer into the event itself, valid only while the event lives.
 */
#pragma once

#include "foundation/events/Acceleration.h"
#include "foundation/events/Event.h"

namespace e2d {

/** An accelerometer sample, held by value. */
class EventAcceleration : public Event
{
public:
    explicit EventAcceleration(const Acceleration& acc);
    virtual ~EventAcceleration();

    Acceleration* getAcceleration() { return &_acc; }
    const Acceleration* getAcceleration() const { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace e2d
