#pragma once

#include "foundation/math/Rect.h"
#include "foundation/math/Vec2.h"

/**
 * The part of the design canvas the screen shows, and two points on it. Every query reads the
 * rectangle from the director's GL view again; without a view the last rectangle read stays
 * (the empty one before the first). Main thread only.
 */
class VisibleRect
{
public:
    /** Reads the GL view's visible rectangle into the kept one. */
    static void refresh();
    static e2d::Rect getRect();
    /** The middle of the top edge. */
    static e2d::Vec2 topCenter();
    static e2d::Vec2 center();
};
