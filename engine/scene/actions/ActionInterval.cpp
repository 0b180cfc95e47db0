/*
 * Builds composite and timed actions and drives them by a progress t that runs from 0 to 1.
 * Sequence and Spawn each store two retained parts, and longer lists are folded from the left into
 * nested pairs by foldList; both drive their parts only through update, never step. RepeatForever
 * instead steps its inner action and restarts it at each end. The property actions read the node's
 * current value in startWithTarget and interpolate in update, so a start must come before any
 * update. FadeIn and FadeOut can link to the fade they undo to learn their end opacity.
 */
#include "scene/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scene/actions/ActionFactory.h"
#include "scene/Node.h"

namespace e2d {

using actionfactory::finish;
using actionfactory::hasPart;

namespace {

/** Folds a null-ended list from the left into two-part composites; a lone action is paired with
 *  an `ExtraAction`. */
template <class Composite>
Composite* foldList(FiniteTimeAction* first, va_list args)
{
    // A null first action yields null at once, before any variadic argument is read.
    if (!first)
        return nullptr;
    FiniteTimeAction* result = first;
    Composite* composite = nullptr;
    // Each further action wraps the result so far: a, b, c gives Composite(Composite(a, b), c).
    // The loop ends at the null sentinel.
    while (FiniteTimeAction* next = va_arg(args, FiniteTimeAction*))
    {
        composite = Composite::createWithTwoActions(result, next);
        // A failed pair creation stops the fold, and the whole list yields null.
        if (!composite)
            return nullptr;
        result = composite;
    }
    // composite is still null only when the list held a single action, which is then paired with
    // an ExtraAction.
    if (!composite)
        composite = Composite::createWithTwoActions(first, ExtraAction::create());
    return composite;
}

/** A byte between `from` and `to` at progress t, in float from the integer start and difference,
 *  truncated toward zero. Eased progress may leave 0..1, so the result is held to the byte range
 *  instead of wrapping (a fade-in would otherwise flash nearly transparent near its end). */
uint8_t tweenByte(uint8_t from, uint8_t to, float t)
{
    // to - from is computed in int, so a falling value stays negative: from 200 to 50 at t 0.5
    // gives 200 + (-150) * 0.5 = 125.
    const float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
    if (!(value > 0.0f))  // also NaN
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(value));
}

} // namespace

// --- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    // The list must end with a null. va_end runs only after the fold has read all of it.
    va_list args;
    va_start(args, action1);
    Sequence* ret = createWithVariableList(action1, args);
    va_end(args);
    return ret;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Sequence>(action1, args);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    Sequence* ret = new (std::nothrow) Sequence();
    return finish(ret, ret && ret->initWithTwoActions(first, second));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (!hasPart(first, "Sequence: refused a null action") ||
        !hasPart(second, "Sequence: refused a null action"))
        return false;
    // The sequence lasts as long as both parts together: parts of 1 s and 3 s give 4 s.
    ActionInterval::initWithDuration(first->getDuration() + second->getDuration());
    // Both parts are retained here and released in the destructor, which skips any slot left null
    // by a failed init.
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence::~Sequence()
{
    for (FiniteTimeAction* part : _actions)
    {
        if (part)
            part->release();
    }
}

Sequence* Sequence::clone() const
{
    // Each part is cloned, so the copy shares no running state with this sequence.
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    // The reversed second part becomes the new first part, so the reverse plays the parts in
    // backward order.
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (!hasPart(second && first ? second : nullptr,
                 "Sequence::reverse: a part has no reverse"))
        return nullptr;
    return createWithTwoActions(second, first);
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The split is recomputed from the parts' durations at every start: parts of 1 s then 3 s give
    // 0.25.
    _split = _actions[0]->getDuration() / _duration;
    // Resetting _last makes the next update start a part afresh instead of treating one as already
    // running.
    _last = -1;
}

void Sequence::stop()
{
    // Only a part that was started is stopped; with _last at -1 neither part has been given the
    // target.
    if (_last != -1)
        _actions[_last]->stop();
    Action::stop();
}

void Sequence::update(float t)
{
    int found = 0;
    float localT = 0.0f;

    // Below the split, the first part runs on its own share of the progress: a split of 0.25 and t
    // of 0.1 give localT 0.4. A split of 0 reaches this branch only for negative t, and then maps
    // to 1 instead of dividing by zero.
    if (t < _split)
    {
        found = 0;
        localT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1)
        {
            // Back below the split after the second part ran.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    }
    else
    {
        found = 1;
        // The rest of the range is rescaled for the second part: a split of 0.25 and t of 0.625
        // give (0.625 - 0.25) / 0.75 = 0.5. A split of 1, from a zero-length second part, maps
        // straight to 1.
        localT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        // However far the progress jumped, the first part ends before the second begins.
        if (_last == -1)
        {
            // If the progress jumps past the split before the first part ever ran, that part is
            // still started, set to its end state and stopped, so its effect is never skipped.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
        else if (_last == 0)
        {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }

    // Instant parts are always done: once run in this pass they are not run again.
    if (found == _last && _actions[found]->isDone())
        return;

    // A part is started only when the walk moves onto it. This also restarts the first part after
    // a move back below the split.
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    _actions[found]->update(localT);
    _last = found;
}

// --- RepeatForever ------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    if (!hasPart(action, "RepeatForever: refused a null action"))
        return nullptr;
    RepeatForever* ret = new (std::nothrow) RepeatForever();
    if (ret)
    {
        // The action is retained only when the allocation succeeded; the destructor releases it.
        action->retain();
        ret->_innerAction = action;
    }
    return finish(ret, true);
}

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

RepeatForever* RepeatForever::clone() const
{
    // The clone repeats a clone of the inner action, so the two never share progress.
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    ActionInterval* reversed = _innerAction->reverse();
    if (!hasPart(reversed, "RepeatForever::reverse: the action has no reverse"))
        return nullptr;
    return create(reversed);
}

bool RepeatForever::isDone() const
{
    return false;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action starts on the same node, so its first step already has a target.
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    _innerAction->step(dt);
    if (_innerAction->isDone())
    {
        const float duration = _innerAction->getDuration();
        // The time past the end of the round carries into the next one: with a duration of 1, an
        // elapsed time of 1.3 gives 0.3, and an elapsed time of 3.5 gives 2.5, which the fmod
        // below cuts to 0.5.
        float overshoot = _innerAction->getElapsed() - duration;
        // A frame longer than several rounds keeps only the share of the last one.
        if (overshoot > duration)
            overshoot = std::fmod(overshoot, duration);
        // The overshoot is read before this restart, which begins a new round on the same node.
        _innerAction->startWithTarget(_target);
        // Consumes the first tick, which applies progress 0 and ignores its dt.
        _innerAction->step(0.0f);
        _innerAction->step(overshoot);
    }
}

// --- Spawn --------------------------------------------------------------------------------------

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    // As in Sequence::create, the list must end with a null.
    Spawn* ret = createWithVariableList(action1, args);
    va_end(args);
    return ret;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Spawn>(action1, args);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    Spawn* ret = new (std::nothrow) Spawn();
    return finish(ret, ret && ret->initWithTwoActions(action1, action2));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    if (!hasPart(action1, "Spawn: refused a null action") ||
        !hasPart(action2, "Spawn: refused a null action"))
        return false;

    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    // The spawn lasts as long as its longer part: parts of 2 s and 0.5 s give 2 s.
    ActionInterval::initWithDuration(std::max(d1, d2));

    // The shorter part waits out the rest, so both see one progress over the common duration.
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // With parts of 2 s and 0.5 s, the second part becomes Sequence(action2, DelayTime(1.5)),
    // whose split is 0.25, so action2 reaches its end at a spawn progress of 0.25.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    // A failed padding sequence fails the whole init, before anything is retained.
    if (!one || !two)
        return false;

    // The stored parts, padded or not, are retained here and released in the destructor.
    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn::~Spawn()
{
    if (_one)
        _one->release();
    if (_two)
        _two->release();
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    if (!hasPart(one && two ? one : nullptr, "Spawn::reverse: a part has no reverse"))
        return nullptr;
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both parts start on the same node before any update, so each reads that node's state at the
    // same moment.
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    Action::stop();
}

void Spawn::update(float t)
{
    // Both parts get the same t; the padding sequence turns that shared t into each part's own
    // timing.
    if (_one)
        _one->update(t);
    if (_two)
        _two->update(t);
}

// --- DelayTime ----------------------------------------------------------------------------------

DelayTime* DelayTime::create(float d)
{
    DelayTime* ret = new (std::nothrow) DelayTime();
    return finish(ret, ret && ret->initWithDuration(d));
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    // Waiting has no direction, so the reverse is another wait of the same length.
    return create(_duration);
}

// Progress changes nothing here; the delay only fills its share of time inside a composite.
void DelayTime::update(float) {}

// --- MoveBy / MoveTo ----------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    MoveBy* ret = new (std::nothrow) MoveBy();
    return finish(ret, ret && ret->initWithDuration(duration, deltaPosition));
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float t)
{
    if (!_target)
        return;
    // Whatever moved the node since our last update shifts the rest of the path.
    const Vec2& current = _target->getPosition();
    _startPosition += current - _previousPosition;
    // Start (0, 0) with delta (100, 0): t 0.5 places the node at (50, 0). If something else then
    // moves it to (50, 10), the start shifts to (0, 10), and t 1 ends at (100, 10).
    const Vec2 position = _startPosition + _positionDelta * t;
    _target->setPosition(position);
    // Remembering the position set here lets the next update tell this action's movement from
    // anyone else's.
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    MoveTo* ret = new (std::nothrow) MoveTo();
    return finish(ret, ret && ret->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position)
{
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    // MoveBy's start records the position first. The delta is then taken from that same position,
    // so it depends on where the node is at each start.
    MoveBy::startWithTarget(target);
    if (target)
        _positionDelta = _endPosition - target->getPosition();
}

// --- ScaleTo ------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float s)
{
    ScaleTo* ret = new (std::nothrow) ScaleTo();
    // A single scale value sets z as well, unlike the two-value create, which sets z to 1.
    return finish(ret, ret && ret->initWithDuration(duration, s, s, s));
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    ScaleTo* ret = new (std::nothrow) ScaleTo();
    return finish(ret, ret && ret->initWithDuration(duration, sx, sy, 1.0f));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    // This is built directly rather than through create so that the z scale is copied as it is;
    // neither create takes a separate z.
    ScaleTo* ret = new (std::nothrow) ScaleTo();
    return finish(ret, ret && ret->initWithDuration(_duration, _endScaleX, _endScaleY, _endScaleZ));
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Start scales and deltas are read at each start, so the same action reused on another node
    // scales from that node's values.
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (!_target)
        return;
    // Scaling from 1 to 3 gives 1 + 2 * 0.5 = 2 at t 0.5, on each axis.
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

// --- FadeTo / FadeIn / FadeOut ------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    FadeTo* ret = new (std::nothrow) FadeTo();
    return finish(ret, ret && ret->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo::~FadeTo()
{
    // Releases the fade that linkReverse retained as the link.
    if (_reverseLink)
        _reverseLink->release();
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const
{
    return nullptr;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
    {
        // _fromKnown lets a reverse linked to this fade tell a real start opacity from the default
        // 0.
        _fromOpacity = target->getOpacity();
        _fromKnown = true;
    }
}

void FadeTo::update(float t)
{
    if (_target)
        _target->setOpacity(tweenByte(_fromOpacity, _toOpacity, t));
}

FadeTo* FadeTo::linkReverse(FadeTo* reversed, const FadeTo* undone)
{
    // If creating the reversed fade failed, this yields null without touching the undone fade's
    // count.
    if (!reversed)
        return nullptr;
    // Links only ever point to older fades, so retaining makes no cycle.
    FadeTo* link = const_cast<FadeTo*>(undone);
    link->retain();
    // Any earlier link is released before it is replaced, so each fade holds at most one link.
    if (reversed->_reverseLink)
        reversed->_reverseLink->release();
    reversed->_reverseLink = link;
    return reversed;
}

void FadeTo::startLinked(Node* target, uint8_t fixedEnd)
{
    // A linked fade that never ran on a node has no start opacity to go back to.
    _toOpacity = _reverseLink && _reverseLink->_fromKnown ? _reverseLink->_fromOpacity : fixedEnd;
    // The end opacity is settled before the shared start reads the node's current opacity. A
    // FadeIn that started at 80 gives its reverse FadeOut an end of 80 instead of 0.
    FadeTo::startWithTarget(target);
}

FadeIn* FadeIn::create(float d)
{
    FadeIn* ret = new (std::nothrow) FadeIn();
    return finish(ret, ret && ret->initWithDuration(d, 255));
}

FadeIn* FadeIn::clone() const
{
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    // The reverse reads this fade's start opacity when the reverse starts, not when it is made, so
    // a later run of this fade changes where the reverse ends.
    return linkReverse(FadeOut::create(_duration), this);
}

void FadeIn::startWithTarget(Node* target)
{
    startLinked(target, 255);
}

FadeOut* FadeOut::create(float d)
{
    FadeOut* ret = new (std::nothrow) FadeOut();
    return finish(ret, ret && ret->initWithDuration(d, 0));
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    return linkReverse(FadeIn::create(_duration), this);
}

void FadeOut::startWithTarget(Node* target)
{
    startLinked(target, 0);
}

// --- TintTo -------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    TintTo* ret = new (std::nothrow) TintTo();
    return finish(ret, ret && ret->initWithDuration(duration, red, green, blue));
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to.r, _to.g, _to.b);
}

TintTo* TintTo::reverse() const
{
    return nullptr;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _from = target->getColor();
}

void TintTo::update(float t)
{
    if (!_target)
        return;
    // Each channel is tweened and held to 0..255 on its own: red from 0 to 200 at t 0.5 gives 100.
    _target->setColor(Color3B(tweenByte(_from.r, _to.r, t), tweenByte(_from.g, _to.g, t),
                              tweenByte(_from.b, _to.b, t)));
}

} // namespace e2d
