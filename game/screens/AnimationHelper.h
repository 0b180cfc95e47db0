#pragma once

namespace e2d {
class Animate;
class Animation;
} // namespace e2d

/** Frame-by-frame animations from numbered sprite-frame names ("light_%02d.png", 1 to 8). */
class AnimationHelper
{
public:
    /** The delay of a one-frame picture swap: one frame at 60 Hz. */
    static constexpr float kSingleFrameDelay = 1.0f / 60.0f;

    /**
     * The frames named by the format filled with each number from `from` to `to`, both ends
     * included (counting down when from > to), each shown `delay` seconds, played once; the
     * node keeps the last frame. Names no loaded sheet has are left out with a log line each;
     * null when none is left.
     */
    static e2d::Animation* createAnimation(const char* format, int from, int to, float delay);
    /** An Animate over createAnimation; null when that is null. */
    static e2d::Animate* createAnimate(const char* format, int from, int to, float delay);
};
