#pragma once

#include <typeinfo>

#include "foundation/base/Ref.h"

namespace e2d {
namespace audio {

class CDFloatInterpolator;
class CDLongAudioSource;
class CDSoundEngine;
class CDSoundSource;

/**
 * Applies a curve to one property of a target: `modify(t)` sets the property to the curve's value
 * at t, and at t >= 1 to the end value, stopping the target then when asked to. Nothing drives it:
 * the caller passes t, normally the elapsed fraction of a fade. The target is retained.
 */
class CDPropertyModifier : public Ref
{
public:
    CDPropertyModifier(Ref* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const;
    void setInterpolationType(int interpolationType);
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    Ref* target() const { return _target; }
    CDFloatInterpolator* interpolator() const { return _interpolator; }

    /** The kind of target the modifier is meant for (nothing checks it). */
    virtual const std::type_info& _allowableType() const;

protected:
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty() const;
    virtual void _stopTarget();

private:
    CDFloatInterpolator* _interpolator;
    float _startValue;
    float _endValue;
    Ref* _target;
    bool _stopTargetWhenComplete = false;
};

/** A modifier of one kind of target: its factory and the target's type. */
template <class Modifier, class Target>
class CDTargetModifier : public CDPropertyModifier
{
public:
    /** Autoreleased; null for a null target. */
    static Modifier* create(Target* target, int interpolationType, float startVal, float endVal);
    CDTargetModifier(Target* target, int interpolationType, float startVal, float endVal);
    const std::type_info& _allowableType() const override;

protected:
    Target* typedTarget() const;
};

#define E2D_CD_MODIFIER(Name, Target)                                                              \
    class Name : public CDTargetModifier<Name, Target>                                             \
    {                                                                                              \
    public:                                                                                        \
        using CDTargetModifier<Name, Target>::CDTargetModifier;                                    \
                                                                                                   \
    protected:                                                                                     \
        void _setTargetProperty(float value) override;                                             \
        float _getTargetProperty() const override;                                                 \
        void _stopTarget() override;                                                               \
    }

/** The volume of a long-audio channel; completing pauses it. */
E2D_CD_MODIFIER(CDLongAudioSourceFader, CDLongAudioSource);
/** The gain of a sound source; completing stops it. */
E2D_CD_MODIFIER(CDSoundSourceFader, CDSoundSource);
/** The pan of a sound source; completing stops it. */
E2D_CD_MODIFIER(CDSoundSourcePanner, CDSoundSource);
/** The pitch of a sound source; completing stops it. */
E2D_CD_MODIFIER(CDSoundSourcePitchBender, CDSoundSource);
/** The sound engine's master gain (the effects volume); completing stops every sound. */
E2D_CD_MODIFIER(CDSoundEngineFader, CDSoundEngine);

#undef E2D_CD_MODIFIER

} // namespace audio
} // namespace e2d
