/*
 * An interval action that jitters its target: starting records the target's position, each update
 * sets the position to a fresh random offset drawn from GameRandom, and stopping puts the recorded
 * position back.
 */
#include "screens/Shake.h"

#include <new>

#include "scene/Node.h"
#include "story/GameRandom.h"

namespace {

/** Uniform in [0, 1): 31 random bits scaled by 2^-31 (in double: a float would round the
 *  largest draw up to 1). */
double unitRandom()
{
    return static_cast<double>(GameRandom::next() >> 1) / 2147483648.0;
}

} // namespace

Shake* Shake::create(float duration, float strengthX, float strengthY)
{
    Shake* action = new (std::nothrow) Shake();
    // A failed init frees the half-made action, so callers get either null or an autoreleased
    // action.
    if (!action || !action->initWithDuration(duration, strengthX, strengthY))
    {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Shake::initWithDuration(float duration, float strengthX, float strengthY)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _strengthX = strengthX;
    _strengthY = strengthY;
    return true;
}

Shake* Shake::clone() const
{
    // A clone repeats duration and strengths only; it records its own start position when it is
    // started on a target.
    return create(_duration, _strengthX, _strengthY);
}

Shake* Shake::reverse() const
{
    return nullptr;
}

void Shake::startWithTarget(e2d::Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
    {
        _startX = target->getPositionX();
        _startY = target->getPositionY();
    }
}

void Shake::stop()
{
    if (_target)
        _target->setPosition(_startX, _startY);
    ActionInterval::stop();
}

void Shake::update(float)
{
    // Both draws happen even without a target, so GameRandom advances by two on every step either
    // way.
    const double u1 = unitRandom();
    const double u2 = unitRandom();
    // Each axis maps u in [0, 1) onto [-strength, strength): with strength 10 and u 0.25,
    // 2·10·0.25 − 10 = −5. The progress argument is ignored; every step draws afresh.
    if (_target)
        _target->setPosition(static_cast<float>(2.0 * _strengthX * u1 - _strengthX),
                             static_cast<float>(2.0 * _strengthY * u2 - _strengthY));
}
