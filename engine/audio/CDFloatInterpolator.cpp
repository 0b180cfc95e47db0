/*
 * Maps a fraction, normally between 0 and 1, to a value between a start and an end along a linear,
 * S-shaped or exponential curve.
 */
#include "audio/CDFloatInterpolator.h"

#include <cmath>
#include <new>

namespace e2d {
namespace audio {

CDFloatInterpolator* CDFloatInterpolator::create(int interpolationType, float startVal,
                                                 float endVal)
{
    CDFloatInterpolator* interpolator =
        new (std::nothrow) CDFloatInterpolator(interpolationType, startVal, endVal);
    if (interpolator)
        interpolator->autorelease();
    return interpolator;
}

CDFloatInterpolator::CDFloatInterpolator(int interpolationType, float startVal, float endVal)
    : _start(startVal)
    , _end(endVal)
    , _interpolationType(interpolationType)
{
}

float CDFloatInterpolator::interpolate(float t) const
{
    if (t >= 1.0f || std::isnan(t))
        return _end;
    switch (_interpolationType)
    {
    case CDInterpolationLinear:
        // Example: start 0, end 10 and t 0.25 give 2.5; a negative t extrapolates below start.
        return _start + (_end - _start) * t;
    case CDInterpolationSCurve:
    {
        const double td = t;
        // The factor 3t² − 2t³ is computed in double. t 0.5 gives factor 0.5, the midpoint, and
        // the curve is flat at both ends.
        const float factor = static_cast<float>(td * td * (3.0 - 2.0 * td));
        return _start + factor * (_end - _start);
    }
    case CDInterpolationExponential:
        if (_end > _start)
        {
            // t 0 gives exactly start; t 0.5 gives factor 2^-5 − 0.001 = 0.03025.
            const float factor = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + (_end - _start) * factor;
        }
        // When the value falls, t 0.5 gives factor 1 − 2^-5 = 0.96875.
        return _start + (_end - _start) * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

} // namespace audio
} // namespace e2d
