#pragma once

#include <cstdint>
#include <vector>

#include "foundation/events/Event.h"

namespace e2d {

class Touch;

/** One phase of one or more touches. The touches belong to the producer, which keeps them alive
 *  during the dispatch. */
class EventTouch : public Event
{
public:
    static const int MAX_TOUCHES = 5;

    enum class EventCode : int32_t
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    virtual ~EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    /** Appends one touch; room for MAX_TOUCHES is there from the start. */
    void addTouch(Touch* touch) { _touches.push_back(touch); }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace e2d
