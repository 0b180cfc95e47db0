/*
 * Free functions over the six-float affine transform: building one, mapping points and rectangles,
 * composing with a translation, a rotation or another transform, inverting it, and reading one out
 * of a column-major 4×4 matrix. Rectangles go through the point mapping corner by corner, and a
 * local helper boxes the four results, because a rotated or sheared rectangle is no longer
 * axis-aligned.
 */
#include "foundation/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace e2d {

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    // Each product and sum is formed in double, and only the final sum is narrowed, so the result
    // is rounded to float once rather than at every step.
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y
                                   + static_cast<double>(t.tx)),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y
                                   + static_cast<double>(t.ty)));
}

namespace {

// Takes the min and max of each axis, so the order of the four points does not matter and callers
// may pass mapped corners in any arrangement.
Rect boundingRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4)
{
    const float minX = std::min({p1.x, p2.x, p3.x, p4.x});
    const float maxX = std::max({p1.x, p2.x, p3.x, p4.x});
    const float minY = std::min({p1.y, p2.y, p3.y, p4.y});
    const float maxY = std::max({p1.y, p2.y, p3.y, p4.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& anAffineTransform)
{
    // The names only pick out the four corners; all four are mapped and boxed, so which edge
    // counts as top does not change the result.
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    // Example: the unit square under a 90° rotation (a=0, b=1, c=-1, d=0) maps its corners to
    // (0,0), (0,1), (-1,0) and (-1,1), boxed as Rect(-1, 0, 1, 1).
    return boundingRect(PointApplyAffineTransform(Vec2(left, top), anAffineTransform),
                        PointApplyAffineTransform(Vec2(right, top), anAffineTransform),
                        PointApplyAffineTransform(Vec2(left, bottom), anAffineTransform),
                        PointApplyAffineTransform(Vec2(right, bottom), anAffineTransform));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    // z is 0 and transformPoint adds w = 1, so the matrix's translation applies; only x and y are
    // kept, and there is no perspective division.
    Vec3 topLeft(left, top, 0.0f);
    Vec3 topRight(right, top, 0.0f);
    Vec3 bottomLeft(left, bottom, 0.0f);
    Vec3 bottomRight(right, bottom, 0.0f);
    transform.transformPoint(&topLeft);
    transform.transformPoint(&topRight);
    transform.transformPoint(&bottomLeft);
    transform.transformPoint(&bottomRight);

    return boundingRect(Vec2(topLeft.x, topLeft.y), Vec2(topRight.x, topRight.y),
                        Vec2(bottomLeft.x, bottomLeft.y), Vec2(bottomRight.x, bottomRight.y));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The new offset is t applied to (tx, ty), so t's linear part scales the translation. Example:
    // with t scaling by 2 (a=d=2, offset 0), translating by (3,0) gives tx = 0 + 2·3 = 6.
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty,
                           t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle)
{
    const float s = std::sin(anAngle);
    const float c = std::cos(anAngle);
    // The linear part is t's times the rotation matrix (cos −sin; sin cos) on the right, so the
    // rotation acts first. The offset stays as it is, because rotating about the origin leaves the
    // origin where it was.
    return AffineTransform{t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s,
                           t.d * c - t.b * s, t.tx,              t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Rows (a b), (c d), (tx ty) multiplied t1 × t2: t2's linear part maps t1's offset, and then
    // t2's offset is added. Example: t1 translating by (1,0) and t2 scaling by 2 give tx = 1·2 =
    // 2.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // k is the reciprocal determinant. The linear part is the 2×2 adjugate times k, and the offset
    // is minus the inverse linear part applied to (tx, ty).
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{t.d * k,
                           -t.b * k,
                           -t.c * k,
                           t.a * k,
                           k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty)};
}

void matrixToAffineTransform(const float* m, AffineTransform* out)
{
    // Column-major: m[0] and m[1] are the first column's x and y rows, m[4] and m[5] the second
    // column's, and m[12] and m[13] the translation; the z row and column are dropped.
    out->a = m[0];
    out->b = m[1];
    out->c = m[4];
    out->d = m[5];
    out->tx = m[12];
    out->ty = m[13];
}

} // namespace e2d
