/*
 * Small 3D vector helpers: a dot product, in-place normalisation, and static cross and difference
 * operations that write to an output vector.
 */
#include "foundation/math/Vec3.h"

#include <cmath>

namespace e2d {

void Vec3::set(float xx, float yy, float zz)
{
    x = xx;
    y = yy;
    z = zz;
}

float Vec3::dot(const Vec3& v) const
{
    return x * v.x + y * v.y + z * v.z;
}

void Vec3::normalize()
{
    const float n = x * x + y * y + z * z;
    // Skips the square root and division for a vector already of unit squared length.
    if (n == 1.0f)
        return;
    const float len = std::sqrt(n);
    // Below this the reciprocal would overflow; a zero vector stays zero.
    if (len < 2e-37f)
        return;
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

void Vec3::cross(const Vec3& p, const Vec3& q, Vec3* dst)
{
    // All three components go into locals before dst is written, so dst may alias p or q.
    const float cx = p.y * q.z - p.z * q.y;
    const float cy = p.z * q.x - p.x * q.z;
    const float cz = p.x * q.y - p.y * q.x;
    dst->set(cx, cy, cz);
}

void Vec3::subtract(const Vec3& p, const Vec3& q, Vec3* dst)
{
    dst->set(p.x - q.x, p.y - q.y, p.z - q.z);
}

} // namespace e2d
