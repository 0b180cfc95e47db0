#pragma once

#include "foundation/math/Vec2.h"

/**
 * Where screen parts go on this device: the scale between design units and device points (for
 * the 50-point ad banner), the window against a 320 × 480 layout, and whether the screen is
 * nearly square. Both scales are read from the director once and kept for the life of the
 * process (a cache counts as empty while both its components are 0). Main thread only.
 */
class ScreenMetrics
{
public:
    /** Design units per device point, per axis: visible size ÷ frame size × content scale. */
    static e2d::Vec2 getPointScale();
    /** The window size (design units) against 320 × 480 (480 × 320 in landscape). */
    static e2d::Vec2 getDesignScale();
    /** The height of a 50-point banner in design units. */
    static float getBannerHeight();
    /** Shorter ÷ longer side of the frame above 2:3 (asked anew on every call). */
    static bool isTabletAspect();

    /** Test seam: both caches empty again, as at start-up. */
    static void forgetForTesting();
};
