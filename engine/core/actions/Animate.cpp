/*
 * Plays an animation on a sprite by switching its frame as the action's progress passes each
 * frame's start. initWithAnimation sets the action's duration to one loop's duration times the
 * loop count, and hands the animation to setAnimation, which works out each frame's start as a
 * fraction of one loop in _splitTimes. startWithTarget takes the target as a sprite and, when the
 * animation asks for it, retains the sprite's current frame. update maps overall progress onto the
 * current loop and shows the frames from _nextFrame whose start has been reached; stop puts the
 * kept frame back. A frame with user info is announced through the director's event dispatcher
 * during the step that shows it.
 */
#include "core/actions/Animate.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/actions/ActionFactory.h"
#include "core/base/Log.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"
#include "scene/Animation.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace e2d {

using actionfactory::finish;

Animate* Animate::create(Animation* animation)
{
    auto* action = new (std::nothrow) Animate();
    // The new action and whether it initialised both go to finish; as the header states, a null
    // animation makes create give null.
    return finish(action, action && action->initWithAnimation(animation));
}

Animate::~Animate()
{
    if (_animation)
        _animation->release();
    if (_origFrame)
        _origFrame->release();
    if (_frameDisplayedEvent)
        _frameDisplayedEvent->release();
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation)
    {
        log("Animate: a null animation is refused");
        return false;
    }

    const float singleDuration = animation->getDuration();
    // Example: a loop of 2 s played 3 times gives a 6 s action; a loop count of 0 gives a zero
    // duration.
    ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));

    _nextFrame = 0;
    setAnimation(animation);
    // A re-initialised action drops any frame kept from an earlier start; startWithTarget takes a
    // fresh one.
    if (_origFrame)
        _origFrame->release();
    _origFrame = nullptr;
    _executedLoops = 0;
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    if (animation == _animation)
        return;
    if (!animation)
    {
        log("Animate: a null animation is refused");
        return;
    }
    retainInto(_animation, animation);

    // The start times belong to the frames shown: the next step reads one per frame of this
    // animation.
    const float singleDuration = animation->getDuration();
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(frames.size()));
    // A loop of no length has no fractions: every frame starts at once and the last one stays.
    const bool timed = singleDuration > 0.0f && animation->getTotalDelayUnits() > 0.0f;
    // Example: delay units 1, 2 and 1 over a 2 s loop give a unit of 0.5 s, so the starts are 0,
    // 0.25 and 0.75 of the loop.
    const float unit = timed ? singleDuration / animation->getTotalDelayUnits() : 0.0f;
    float accumulated = 0.0f;
    for (AnimationFrame* frame : frames)
    {
        _splitTimes.push_back(timed ? (accumulated * unit) / singleDuration : 0.0f);
        accumulated += frame->getDelayUnits();
    }
}

Animate* Animate::clone() const
{
    // With no animation, create receives null and so returns null.
    return create(_animation ? _animation->clone() : nullptr);
}

Animate* Animate::reverse() const
{
    if (!_animation)
        return nullptr;
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed;
    reversed.reserve(frames.size());
    // Counts down from the size so the last frame comes first; testing `i-- > 0` stops at index 0
    // without going below it.
    for (ptrdiff_t i = frames.size(); i-- > 0;)
    {
        AnimationFrame* frame = frames.at(i)->clone();
        if (!frame)
            return nullptr;
        reversed.pushBack(frame);
    }
    // The same delay per unit and loop count keep each frame's length; only the order changes.
    Animation* animation =
        Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation)
        return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _sprite = dynamic_cast<Sprite*>(target);
    if (!_sprite)
        log("Animate: the target is not a sprite; nothing is animated");

    if (_origFrame)
        _origFrame->release();
    _origFrame = nullptr;
    if (_sprite && _animation->getRestoreOriginalFrame())
    {
        _origFrame = _sprite->getSpriteFrame();
        if (_origFrame)
            _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    // Restores only a frame captured at start, and only while the animation still asks for it.
    if (_sprite && _origFrame && _animation->getRestoreOriginalFrame())
        _sprite->setSpriteFrame(_origFrame);
    // Clearing _sprite is also how update, mid-dispatch, learns that a listener stopped the
    // action.
    _sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (!_sprite)
        return;

    // At t = 1 the value is left at 1 instead of wrapping to 0, so every frame still due in the
    // last loop is shown.
    if (t < 1.0f)
    {
        // Example: 3 loops at t = 0.5 give 1.5; loop 1 begins, _nextFrame returns to 0, and fmod
        // leaves 0.5 within that loop.
        t *= static_cast<float>(_animation->getLoops());
        // At most one new loop per step.
        const auto loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > _executedLoops)
        {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const auto frameCount = static_cast<int>(frames.size());
    // A listener may stop the action or drop the sprite: both are kept until this step ends.
    Sprite* held = nullptr;
    // Shows, in order, every frame from _nextFrame whose start is at or before t, so one step may
    // show several.
    for (int i = _nextFrame; i < frameCount; ++i)
    {
        if (_splitTimes[static_cast<size_t>(i)] > t)
            break;
        AnimationFrame* frame = frames.at(i);
        _sprite->setSpriteFrame(frame->getSpriteFrame());
        _nextFrame = i + 1;

        const ValueMap& userInfo = frame->getUserInfo();
        if (userInfo.empty())
            continue;
        if (!held)
        {
            // Sprite and action are retained once per step, and only when an event is about to go
            // out.
            held = _sprite;
            held->retain();
            retain();
        }
        if (!_frameDisplayedEvent)
            _frameDisplayedEvent = new EventCustom(FRAME_DISPLAYED_EVENT);
        _frameDisplayedEventInfo.target = _target;
        // The pointer reaches into the frame's own map and is meant to be read only during this
        // dispatch.
        _frameDisplayedEventInfo.userInfo = &userInfo;
        _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
        // Stopped by a listener: the rest of the step is not shown.
        if (!_sprite)
            break;
    }
    if (held)
    {
        held->release();
        // Last: the action may go with it.
        release();
    }
}

} // namespace e2d
