/*
 * Plain float vector maths on points: in-place and operator arithmetic, exact equality, length and
 * distance, normalisation, rotation about a pivot, and a static test for crossing lines. The
 * operators that modify the vector go through add, subtract and scale, and the binary operators
 * build new values.
 */
#include "foundation/math/Vec2.h"

#include <cfloat>
#include <cmath>

namespace e2d {

void Vec2::set(float xx, float yy)
{
    x = xx;
    y = yy;
}

void Vec2::add(const Vec2& v)
{
    x += v.x;
    y += v.y;
}

void Vec2::subtract(const Vec2& v)
{
    x -= v.x;
    y -= v.y;
}

void Vec2::scale(float scalar)
{
    x *= scalar;
    y *= scalar;
}

Vec2& Vec2::operator+=(const Vec2& v)
{
    add(v);
    return *this;
}

Vec2& Vec2::operator-=(const Vec2& v)
{
    subtract(v);
    return *this;
}

Vec2& Vec2::operator*=(float scalar)
{
    scale(scalar);
    return *this;
}

Vec2 Vec2::operator+(const Vec2& v) const
{
    return Vec2(x + v.x, y + v.y);
}

Vec2 Vec2::operator-(const Vec2& v) const
{
    return Vec2(x - v.x, y - v.y);
}

Vec2 Vec2::operator-() const
{
    return Vec2(-x, -y);
}

Vec2 Vec2::operator*(float scalar) const
{
    return Vec2(x * scalar, y * scalar);
}

bool Vec2::operator==(const Vec2& v) const
{
    return x == v.x && y == v.y;
}

bool Vec2::operator!=(const Vec2& v) const
{
    return !(*this == v);
}

// Measures from this point to v; swapping the two gives the same result because both differences
// are squared.
float Vec2::distance(const Vec2& v) const
{
    const float dx = v.x - x;
    const float dy = v.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    const float n = x * x + y * y;
    // Skips the square root and division for a vector already of unit squared length.
    if (n == 1.0f)
        return v;
    const float len = std::sqrt(n);
    // Below this the reciprocal would overflow; a zero vector stays zero.
    if (len < 2e-37f)
        return v;
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    return v;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    // Rotates the offset from the pivot and adds the pivot back: for (2,1) about (1,1) by π/2,
    // dx=1 and dy=0 give (1+0−0, 1+1+0) = (1,2).
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S,
                           float* T)
{
    // A segment of zero length has no direction, so no line can be formed.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;

    // Cross product of the two directions; zero means parallel or collinear lines. For A(0,0),
    // B(2,0), C(1,−1), D(1,1) it is 4.
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f)
        return false;

    // In that example S = 2/4 = 0.5 and T = 2/4 = 0.5, and both give the point (1,0).
    if (S)
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    if (T)
        *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    return true;
}

} // namespace e2d
