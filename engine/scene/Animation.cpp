/*
 * Builds frame-by-frame animation data: AnimationFrame pairs a retained sprite frame with a delay
 * in units and user info, and Animation holds such frames in order with a delay per unit and a
 * loop count. Every factory goes through autoreleasedOrNull, which returns an autoreleased object
 * only when both allocation and init succeeded. Delay units are summed at init, and getDuration
 * multiplies that total by the delay per unit.
 */
#include "scene/Animation.h"

#include <new>

#include "foundation/base/Log.h"
#include "scene/SpriteFrame.h"

namespace e2d {

namespace {

template <class T>
T* autoreleasedOrNull(T* object, bool initialised)
{
    // A failed init deletes the object at once instead of autoreleasing it. When allocation
    // failed, deleting null does nothing.
    if (object && initialised)
    {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace

// --- AnimationFrame -----------------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits,
                                       const ValueMap& userInfo)
{
    auto* frame = new (std::nothrow) AnimationFrame();
    return autoreleasedOrNull(frame, frame &&
                                         frame->initWithSpriteFrame(spriteFrame, delayUnits,
                                                                    userInfo));
}

AnimationFrame::AnimationFrame() : _spriteFrame(nullptr), _delayUnits(0.0f) {}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo)
{
    if (!spriteFrame)
    {
        log("AnimationFrame: a frame without a sprite frame is refused");
        return false;
    }
    // The new frame is retained before the old one is released, which keeps it alive when the same
    // sprite frame is passed again.
    spriteFrame->retain();
    if (_spriteFrame)
        _spriteFrame->release();
    _spriteFrame = spriteFrame;
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

AnimationFrame* AnimationFrame::clone() const
{
    return create(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
}

// --- Animation ----------------------------------------------------------------------------------

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                             unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    return autoreleasedOrNull(animation,
                              animation && animation->initWithSpriteFrames(frames, delay, loops));
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    return autoreleasedOrNull(animation, animation && animation->initWithAnimationFrames(
                                                          frames, delayPerUnit, loops));
}

Animation::Animation()
    : _totalDelayUnits(0.0f), _delayPerUnit(0.0f), _restoreOriginalFrame(false), _loops(1)
{
}

Animation::~Animation() = default;

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                     unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    _frames.clear();
    _totalDelayUnits = 0.0f;
    _frames.reserve(frames.size());
    for (SpriteFrame* spriteFrame : frames)
    {
        // Each sprite frame lasts exactly one unit. A null entry makes create return null and is
        // skipped without adding units, so 3 frames at 0.1 give 3 × 0.1 = 0.3 seconds.
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (!frame)
            continue;
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // Copies the vector while sharing the frame objects themselves.
    _frames = frames;
    _totalDelayUnits = 0.0f;
    // Units are summed over the frames: frames of 1, 2 and 1 units at 0.05 make 4 units, or 0.2
    // seconds per loop.
    for (AnimationFrame* frame : _frames)
        _totalDelayUnits += frame->getDelayUnits();
    return true;
}

Animation* Animation::clone() const
{
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    // create starts from the constructor's false restore flag, so the flag is copied over here.
    if (copy)
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

float Animation::getDuration() const
{
    return _totalDelayUnits * _delayPerUnit;
}

} // namespace e2d
