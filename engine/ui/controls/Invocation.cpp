/*
 * Pairs a target object and one of its member functions with the control event it was registered
 * for; invoke calls that member on the target, passing the sender and the stored event.
 */
#include "ui/controls/Invocation.h"

namespace e2d {
namespace extension {

Invocation* Invocation::create(Ref* target, Control::Handler action,
                               Control::EventType controlEvent)
{
    // The constructor stores the target pointer without retaining it, and the result is
    // autoreleased, so a caller keeps it only by retaining it.
    auto* invocation = new Invocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent)
{
}

void Invocation::invoke(Ref* sender)
{
    if (_target != nullptr && _action != nullptr)
        (_target->*_action)(sender, _controlEvent);
}

} // namespace extension
} // namespace e2d
