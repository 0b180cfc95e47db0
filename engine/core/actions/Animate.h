#pragma once

#include <vector>

#include "core/actions/ActionInterval.h"
#include "core/base/Value.h"

namespace e2d {

class Animation;
class EventCustom;
class Node;
class Sprite;
class SpriteFrame;

/** What a "E2DAnimationFrameDisplayedNotification" event points to while it is dispatched: the
 *  sprite that shows the frame and the frame's user info. Neither is owned. */
struct AnimationFrameDisplayedInfo
{
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

/**
 * Plays an animation on a sprite: over the animation's duration times its loops, each frame is
 * shown when its start (a fraction of one loop) is reached, several in order when one step
 * passes more than one. A frame with user info posts "E2DAnimationFrameDisplayedNotification"
 * each time it is shown. With the animation's restore flag, stopping gives the sprite back the
 * frame it showed at the start.
 *
 * The target must be a sprite: on any other node the action does nothing (one log line). At most
 * one new loop begins per step, so the frames of a loop skipped by one long step are not shown.
 */
class Animate : public ActionInterval
{
public:
    static constexpr const char* FRAME_DISPLAYED_EVENT = "E2DAnimationFrameDisplayedNotification";

    /** Null, with a log line, for a null animation. */
    static Animate* create(Animation* animation);

    ~Animate() override;

    /** False, with a log line, for a null animation. */
    bool initWithAnimation(Animation* animation);
    /** Retains the new animation, releases the old one, and takes the new frames' start times;
     *  the action's duration stays. A null animation is refused with a log line. */
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }

    /** A new Animate over a clone of the animation (which shares its frames). */
    Animate* clone() const override;
    /** The frames in reverse order, same timing and loops. */
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    /** Where each frame starts, as a fraction of one loop. */
    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrameDisplayedInfo _frameDisplayedEventInfo;
    /** The target as a sprite; null while the target is not one. */
    Sprite* _sprite = nullptr;

private:
    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;
};

} // namespace e2d
