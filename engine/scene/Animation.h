#pragma once

#include "foundation/base/Ref.h"
#include "foundation/base/Value.h"
#include "foundation/base/Vector.h"

namespace e2d {

class SpriteFrame;

/** One frame of a frame-by-frame animation: a sprite frame shown for a number of delay units.
 *  A frame with user info makes `Animate` post "E2DAnimationFrameDisplayedNotification" each
 *  time it is shown. */
class AnimationFrame : public Ref, public Clonable
{
public:
    /** Null, with a log line, for a null sprite frame. */
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits,
                                  const ValueMap& userInfo);

    ~AnimationFrame() override;

    /** False, with a log line, for a null sprite frame. */
    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    /** A frame over a clone of the sprite frame, with the same delay units and user info. */
    AnimationFrame* clone() const override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    float getDelayUnits() const { return _delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }

protected:
    AnimationFrame();

    SpriteFrame* _spriteFrame;
    float _delayUnits;
    ValueMap _userInfo;

private:
    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;
};

/**
 * The data of a frame-by-frame animation: frames in playing order, each lasting its delay units
 * times the delay per unit (seconds), played `loops` times by `Animate`. With the restore flag,
 * `Animate` gives the sprite back its frame from before the action when it stops. Not changed
 * after creation, except for the restore flag.
 */
class Animation : public Ref, public Clonable
{
public:
    /** Each sprite frame lasts one unit of `delay` seconds. */
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames,
                                             float delay = 0.0f, unsigned int loops = 1);
    /** Keeps the frame objects themselves. */
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                              unsigned int loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                 unsigned int loops);

    /** A new animation over the same frame objects, with the same timing, loops and flag. */
    Animation* clone() const override;

    /** One loop in seconds: total delay units × delay per unit. */
    float getDuration() const;
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    unsigned int getLoops() const { return _loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

protected:
    Animation();

    float _totalDelayUnits;
    float _delayPerUnit;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame;
    unsigned int _loops;

private:
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
};

} // namespace e2d
