/*
 * Two eases that reshape progress with the back curves before passing it to their inner action;
 * each is built through the shared factory checks, clones by wrapping a clone of its inner action,
 * and reverses into the other ease around the inner action's reverse.
 */
#include "scene/actions/ActionEase.h"

#include <new>

#include "scene/actions/ActionFactory.h"

namespace e2d {

namespace {

// Float constants, and the arithmetic in the written order, so that every build eases alike.
constexpr float kOvershoot = 1.70158f;
// Being the overshoot plus one makes both curves run from 0 at t = 0 to 1 at t = 1.
constexpr float kOvershootPlusOne = 2.70158f;

constexpr const char* kNullInner = "ActionEase: refused a null action";

/** The inner action's reverse inside the opposite ease, or null when there is none. */
template <class Opposite>
Opposite* reverseInto(ActionInterval* inner)
{
    ActionInterval* reversed = inner->reverse();
    if (!actionfactory::hasPart(reversed, "ActionEase::reverse: the action has no reverse"))
        return nullptr;
    return Opposite::create(reversed);
}

} // namespace

float backEaseIn(float t)
{
    // At t = 0.5: 0.25 · (1.35079 − 1.70158) ≈ −0.088.
    return t * t * (kOvershootPlusOne * t - kOvershoot);
}

float backEaseOut(float t)
{
    const float u = t - 1.0f;
    // At t = 0.5, u = −0.5: 0.25 · (−1.35079 + 1.70158) + 1 ≈ 1.088.
    return u * u * (kOvershootPlusOne * u + kOvershoot) + 1.0f;
}

// --- EaseBackIn ---------------------------------------------------------------------------------

EaseBackIn* EaseBackIn::create(ActionInterval* action)
{
    // Checked first, so a null action is logged before anything is allocated.
    if (!actionfactory::hasPart(action, kNullInner))
        return nullptr;
    EaseBackIn* ret = new (std::nothrow) EaseBackIn();
    return actionfactory::finish(ret, ret && ret->initWithAction(action));
}

EaseBackIn* EaseBackIn::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseBackIn::reverse() const
{
    return reverseInto<EaseBackOut>(_inner);
}

void EaseBackIn::update(float t)
{
    _inner->update(backEaseIn(t));
}

// --- EaseBackOut --------------------------------------------------------------------------------

EaseBackOut* EaseBackOut::create(ActionInterval* action)
{
    if (!actionfactory::hasPart(action, kNullInner))
        return nullptr;
    EaseBackOut* ret = new (std::nothrow) EaseBackOut();
    return actionfactory::finish(ret, ret && ret->initWithAction(action));
}

EaseBackOut* EaseBackOut::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseBackOut::reverse() const
{
    return reverseInto<EaseBackIn>(_inner);
}

void EaseBackOut::update(float t)
{
    _inner->update(backEaseOut(t));
}

} // namespace e2d
