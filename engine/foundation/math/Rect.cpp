/*
 * Accessors and tests for the axis-aligned rectangle, each computed from origin and size on every
 * call. Nothing is cached, so edits to the public fields show at once.
 */
#include "foundation/math/Rect.h"

namespace e2d {

void Rect::setRect(float x, float y, float width, float height)
{
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

float Rect::getMinX() const
{
    return origin.x;
}

float Rect::getMidX() const
{
    // Example: origin x 10 and width 4 give a mid x of 12.
    return origin.x + size.width * 0.5f;
}

float Rect::getMaxX() const
{
    return origin.x + size.width;
}

float Rect::getMinY() const
{
    return origin.y;
}

float Rect::getMidY() const
{
    return origin.y + size.height * 0.5f;
}

float Rect::getMaxY() const
{
    return origin.y + size.height;
}

bool Rect::equals(const Rect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const
{
    // Inclusive comparisons: a point lying exactly on any edge or corner is contained.
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY()
           && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const
{
    // Rejects only on a strict gap, so two rectangles where one ends at x 5 and the other starts
    // at x 5 count as intersecting.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX()
             || getMaxY() < rect.getMinY() || rect.getMaxY() < getMinY());
}

} // namespace e2d
