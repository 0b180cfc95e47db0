#pragma once

#include "ui/controls/Control.h"

namespace e2d {
namespace extension {

/** One registered control action: a target (not retained), one of its member functions and the
 *  single event it was registered for. */
class Invocation : public Ref
{
public:
    /** Autoreleased. */
    static Invocation* create(Ref* target, Control::Handler action,
                              Control::EventType controlEvent);

    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent);

    /** The action on the target with (sender, the event); nothing without either. */
    void invoke(Ref* sender);

    Control::Handler getAction() const { return _action; }
    Ref* getTarget() const { return _target; }
    Control::EventType getControlEvent() const { return _controlEvent; }

private:
    Control::Handler _action;
    Ref* _target;
    Control::EventType _controlEvent;
};

} // namespace extension
} // namespace e2d
