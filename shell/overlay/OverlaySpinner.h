#pragma once

#include "overlay/OverlayView.h"

/**
 * The busy indicator: a white bar turning in twelve steps a second on the run-loop clock, on a
 * dark square, while it is on screen.
 */
class OverlaySpinner : public OverlayView
{
public:
    static OverlaySpinner* create();

    /** Puts the spinner's centre on the centre of the box (origin 0, 0 of the superview). */
    void centreIn(const e2d::Rect& box);
    /** The bar's angle now, in degrees. */
    float getAngle() const;

    void onEnter() override;

protected:
    bool step(std::int64_t nowMicroseconds) override;

private:
    bool init();

    e2d::Node* _hub = nullptr;
};
