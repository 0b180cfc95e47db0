#pragma once

#include "foundation/math/Mat4.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {

/** A 2D affine transform: maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty). */
struct AffineTransform
{
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty);

/** Computed in double precision, stored as float. */
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);

/** The bounding rectangle of the four transformed corners. */
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& anAffineTransform);
/** The same with a 4×4 matrix, the corners taken at z = 0. */
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

/** The translation acts before t. */
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
/** Angle in radians; the rotation acts before t. */
AffineTransform AffineTransformRotate(const AffineTransform& t, float anAngle);
/** t1 acts first, then t2. */
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
/** No check for a singular transform: a zero determinant yields non-finite values. */
AffineTransform AffineTransformInvert(const AffineTransform& t);

/** The 2D part of the 16 floats of a column-major matrix. */
void matrixToAffineTransform(const float* m, AffineTransform* out);

} // namespace e2d
