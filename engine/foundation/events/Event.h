#pragma once

#include <cstdint>

#include "foundation/base/Ref.h"

namespace e2d {

class Node;

/** Something that happened, handed by the dispatcher to the listeners filed for its kind. */
class Event : public Ref
{
public:
    enum class Type : int32_t
    {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    virtual ~Event();

    Type getType() const { return _type; }

    /** No further listener is offered this event, now or when it is posted again. */
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    /** The node of the listener being called; set by the dispatcher, not owned. */
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

} // namespace e2d
