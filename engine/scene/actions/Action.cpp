/*
 * Base behaviour of the actions: a plain action is done at once, an instant applies progress 1 on
 * its one step, an interval turns elapsed time into clamped progress, an ease forwards its
 * progress to an inner action it retains, and ExtraAction does nothing.
 */
#include "scene/actions/Action.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/base/StringFormat.h"

namespace e2d {

// --- Action -------------------------------------------------------------------------------------

Action::Action() : _originalTarget(nullptr), _target(nullptr), _tag(INVALID_TAG) {}

Action::~Action() = default;

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d>", _tag);
}

bool Action::isDone() const
{
    // A plain action has nothing to spread over time, so it counts as done at once.
    return true;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

// --- FiniteTimeAction ---------------------------------------------------------------------------

FiniteTimeAction::FiniteTimeAction() : _duration(0.0f) {}

// --- ActionInstant ------------------------------------------------------------------------------

bool ActionInstant::isDone() const
{
    return true;
}

void ActionInstant::step(float)
{
    update(1.0f);
}

// --- ActionInterval -----------------------------------------------------------------------------

ActionInterval::ActionInterval() : _elapsed(0.0f), _firstTick(true) {}

bool ActionInterval::initWithDuration(float d)
{
    // A zero duration would make the progress 0/0 on every step.
    _duration = d == 0.0f ? FLT_EPSILON : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    // The frame that started the action has not shown it yet: its dt belongs to before.
    if (_firstTick)
    {
        _firstTick = false;
        _elapsed = 0.0f;
    }
    else
    {
        _elapsed += dt;
    }

    // With duration 2 and dt 0.5, the first step gives 0 and the next four give 0.25, 0.5, 0.75
    // and 1, after which isDone is true. The fmax guards a duration of 0 set through setDuration,
    // which skips initWithDuration.
    float progress = _elapsed / std::fmax(_duration, FLT_EPSILON);
    if (!(progress < 1.0f))  // also catches NaN
        progress = 1.0f;
    else if (progress <= 0.0f)
        progress = 0.0f;
    update(progress);
}

// --- ActionEase ---------------------------------------------------------------------------------

ActionEase::ActionEase() : _inner(nullptr) {}

ActionEase::~ActionEase()
{
    if (_inner)
        _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    // The steps use the ease's own duration, taken here from the inner action; a zero one becomes
    // FLT_EPSILON.
    initWithDuration(action->getDuration());
    // Retaining before releasing the old inner action keeps it alive when the same action is
    // passed again.
    action->retain();
    if (_inner)
        _inner->release();
    _inner = action;
    return true;
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The inner action gets the same target, so its updates apply to that node.
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    _inner->stop();
    Action::stop();
}

void ActionEase::update(float t)
{
    _inner->update(t);
}

ActionInterval* ActionEase::getInnerAction()
{
    return _inner;
}

// --- ExtraAction --------------------------------------------------------------------------------

ExtraAction* ExtraAction::create()
{
    auto* ret = new (std::nothrow) ExtraAction();
    if (ret)
        ret->autorelease();
    return ret;
}

ExtraAction* ExtraAction::clone() const
{
    // ExtraAction has no settings, so a copy and a reverse are just new instances.
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

// Neither step nor update does anything; isDone is the base's true, so the action ends after one
// step.
void ExtraAction::step(float) {}

void ExtraAction::update(float) {}

} // namespace e2d
