/*
 * Implements property modifiers that drive one numeric property of a retained audio target along a
 * CDFloatInterpolator curve. The base class holds the curve, the start and end values and the
 * target. modify(t) routes each value through the virtual _setTargetProperty hook and, once t
 * reaches 1, calls _stopTarget when stopTargetWhenComplete is set. CDTargetModifier adds a typed
 * factory and cast, and each concrete modifier maps the three hooks onto one getter, setter and
 * stop call of its target.
 */
#include "audio/CDPropertyModifier.h"

#include <cmath>
#include <new>

#include "audio/CDFloatInterpolator.h"
#include "audio/CDLongAudioSource.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"

namespace e2d {
namespace audio {

// The interpolator is created here and owned by the modifier, which releases it in the destructor;
// the stored start and end values mirror the ones given to it.
CDPropertyModifier::CDPropertyModifier(Ref* target, int interpolationType, float startVal,
                                       float endVal)
    : _interpolator(new CDFloatInterpolator(interpolationType, startVal, endVal))
    , _startValue(startVal)
    , _endValue(endVal)
    , _target(target)
{
    // A null target is accepted here and is skipped on retain and release.
    if (_target)
        _target->retain();
}

CDPropertyModifier::~CDPropertyModifier()
{
    _interpolator->release();
    if (_target)
        _target->release();
}

void CDPropertyModifier::modify(float t)
{
    // Values below 1, negative ones included, go to the interpolator unchanged and never reach the
    // stop hook, so a fade stops its target only on a call with t at or past 1.
    if (t < 1.0f)
    {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    // t >= 1, or not a number.
    _setTargetProperty(_endValue);
    // The final value is written before stopping, so the target ends at the end value whether or
    // not it is then stopped.
    if (_stopTargetWhenComplete)
        _stopTarget();
}

void CDPropertyModifier::setStartValue(float startValue)
{
    _startValue = startValue;
    _interpolator->setStart(startValue);
}

// Both the stored value and the interpolator are updated, because modify uses the interpolator
// below t = 1 but the stored end value at completion.
void CDPropertyModifier::setEndValue(float endValue)
{
    _endValue = endValue;
    _interpolator->setEnd(endValue);
}

int CDPropertyModifier::interpolationType() const
{
    return _interpolator->interpolationType();
}

void CDPropertyModifier::setInterpolationType(int interpolationType)
{
    _interpolator->setInterpolationType(interpolationType);
}

// The base reports Ref, the widest kind; each CDTargetModifier overrides it with its Target type.
const std::type_info& CDPropertyModifier::_allowableType() const
{
    return typeid(Ref);
}

void CDPropertyModifier::_setTargetProperty(float)
{
}

float CDPropertyModifier::_getTargetProperty() const
{
    return 0.0f;
}

void CDPropertyModifier::_stopTarget()
{
}

// ---- the kinds of target -----------------------------------------------------------------

template <class Modifier, class Target>
Modifier* CDTargetModifier<Modifier, Target>::create(Target* target, int interpolationType,
                                                     float startVal, float endVal)
{
    // A null target yields null instead of a modifier whose typedTarget would be null in every
    // hook.
    if (!target)
        return nullptr;
    Modifier* modifier = new (std::nothrow) Modifier(target, interpolationType, startVal, endVal);
    if (modifier)
        modifier->autorelease();
    return modifier;
}

template <class Modifier, class Target>
CDTargetModifier<Modifier, Target>::CDTargetModifier(Target* target, int interpolationType,
                                                     float startVal, float endVal)
    : CDPropertyModifier(target, interpolationType, startVal, endVal)
{
}

template <class Modifier, class Target>
const std::type_info& CDTargetModifier<Modifier, Target>::_allowableType() const
{
    return typeid(Target);
}

template <class Modifier, class Target>
Target* CDTargetModifier<Modifier, Target>::typedTarget() const
{
    // The static_cast holds because the only constructor takes a Target*, so the stored Ref came
    // from one.
    return static_cast<Target*>(target());
}

// The template's members are defined in this file, so each pair used elsewhere must be
// instantiated here; a new kind of modifier needs its own line.
template class CDTargetModifier<CDLongAudioSourceFader, CDLongAudioSource>;
template class CDTargetModifier<CDSoundSourceFader, CDSoundSource>;
template class CDTargetModifier<CDSoundSourcePanner, CDSoundSource>;
template class CDTargetModifier<CDSoundSourcePitchBender, CDSoundSource>;
template class CDTargetModifier<CDSoundEngineFader, CDSoundEngine>;

void CDLongAudioSourceFader::_setTargetProperty(float value)
{
    typedTarget()->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() const
{
    return typedTarget()->volume();
}
// A long sound fades out to a pause, so it can be resumed.
void CDLongAudioSourceFader::_stopTarget()
{
    typedTarget()->pause();
}

void CDSoundSourceFader::_setTargetProperty(float value)
{
    typedTarget()->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() const
{
    return typedTarget()->gain();
}
void CDSoundSourceFader::_stopTarget()
{
    typedTarget()->stop();
}

void CDSoundSourcePanner::_setTargetProperty(float value)
{
    typedTarget()->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() const
{
    return typedTarget()->pan();
}
void CDSoundSourcePanner::_stopTarget()
{
    typedTarget()->stop();
}

void CDSoundSourcePitchBender::_setTargetProperty(float value)
{
    typedTarget()->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() const
{
    return typedTarget()->pitch();
}
void CDSoundSourcePitchBender::_stopTarget()
{
    typedTarget()->stop();
}

void CDSoundEngineFader::_setTargetProperty(float value)
{
    typedTarget()->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() const
{
    return typedTarget()->masterGain();
}
void CDSoundEngineFader::_stopTarget()
{
    typedTarget()->stopAllSounds();
}

} // namespace audio
} // namespace e2d
