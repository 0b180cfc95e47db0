#pragma once

#include "scene/actions/Action.h"

/**
 * Shakes the picture: every step puts the target at a random offset of up to the strength on
 * each axis (drawn from `GameRandom`), and the end puts it back where it started. The offset is
 * the position itself: the chapters shake layers that stand at the origin.
 */
class Shake : public e2d::ActionInterval
{
public:
    static Shake* create(float duration, float strengthX, float strengthY);

    Shake* clone() const override;
    /** Null: a shake has no reverse. */
    Shake* reverse() const override;
    void startWithTarget(e2d::Node* target) override;
    /** Puts the target back at its start, then stops. */
    void stop() override;
    void update(float t) override;

protected:
    Shake() = default;
    bool initWithDuration(float duration, float strengthX, float strengthY);

private:
    float _startX = 0.0f;
    float _startY = 0.0f;
    float _strengthX = 0.0f;
    float _strengthY = 0.0f;
};
