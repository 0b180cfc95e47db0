#pragma once

#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "platform/GLViewProtocol.h"

/**
 * Where screen parts go on this device: the design resolution a frame gets, the scale between
 * design units and device points (for the 50-point ad banner), the window against a 320 × 480
 * layout, and whether the canvas is nearly square. Both scales are read from the director once
 * and kept for the life of the process (a cache counts as empty while both its components are
 * 0). Main thread only.
 */
class ScreenMetrics
{
public:
    /** The game's canvas: 320 × 568 points, two pixels a point. */
    static constexpr float kDesignWidth = 320.0f;
    static constexpr float kDesignHeight = 568.0f;
    /** The widest the canvas grows (width ÷ height): a 3:4 tablet held upright. */
    static constexpr float kWidestAspect = 0.75f;

    /** The design resolution and policy for a frame (pixels). The game is played upright and its
     *  screens are laid out 320 wide: a frame from 320:568 to 3:4 keeps the canvas's height and
     *  widens it to the frame (fixed height); a narrower one gets the 320 × 568 canvas whole and
     *  centred, with the spare height above and below it; a wider one, a landscape window among
     *  them, gets the widest upright canvas whole and centred, with the spare width beside it
     *  (both show all). */
    struct DesignFit
    {
        e2d::Size size;
        e2d::ResolutionPolicy policy;
    };
    static DesignFit designFitFor(const e2d::Size& frame);

    /** Design units per device point, per axis: the view's content scale (frame pixels per device
     *  point) ÷ the view's scale (frame pixels per design unit), which holds also where the
     *  canvas does not fill the frame. */
    static e2d::Vec2 getPointScale();
    /** The window size (design units) against 320 × 480; the canvas is always upright. */
    static e2d::Vec2 getDesignScale();
    /** The height of a 50-point banner in design units. */
    static float getBannerHeight();
    /** Whether the canvas on this frame is nearly square: width ÷ height of the frame above
     *  2:3, a frame wider than 3:4 counting as 3:4 (its canvas is that wide; a frame narrower
     *  than 320:568 shows the 320 × 568 canvas, which is not); asked anew on every call. */
    static bool isTabletAspect();

    /** Test seam: both caches empty again, as at start-up. */
    static void forgetForTesting();
};
