#pragma once

#include "foundation/base/Ref.h"

namespace e2d {
namespace audio {

/** The curves of a `CDFloatInterpolator`. */
enum tCDInterpolationType
{
    CDInterpolationLinear = 0,
    CDInterpolationSCurve = 1,
    CDInterpolationExponential = 2,
};

/** Maps a fraction to a value between `start` and `end` along a curve. */
class CDFloatInterpolator : public Ref
{
public:
    /** Autoreleased. */
    static CDFloatInterpolator* create(int interpolationType, float startVal, float endVal);
    CDFloatInterpolator(int interpolationType, float startVal, float endVal);

    /** `end` for t >= 1 or t not a number; below 0, t is not clamped. An unknown type gives 0.
     *  A rising exponential starts slowly, a falling one drops fast at first. */
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    int _interpolationType;
};

} // namespace audio
} // namespace e2d
