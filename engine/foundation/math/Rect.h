#pragma once

#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {

/** An axis-aligned rectangle: the min corner is the origin, the max corner origin + size. */
class Rect
{
public:
    Vec2 origin;
    Size size;

    constexpr Rect() : origin(), size() {}
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height)
    {
    }
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height);

    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;

    /** Origins and sizes equal within FLT_EPSILON. */
    bool equals(const Rect& rect) const;
    /** All four edges belong to the rectangle. */
    bool containsPoint(const Vec2& point) const;
    /** Rectangles that only touch along an edge or at a corner intersect. */
    bool intersectsRect(const Rect& rect) const;

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace e2d
