#pragma once

#include <cfloat>
#include <cmath>

namespace e2d {

/** A point or a vector in 2D. */
class Vec2
{
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    Vec2(const Vec2& other) = default;
    Vec2& operator=(const Vec2& other) = default;

    void set(float xx, float yy);

    void add(const Vec2& v);
    void subtract(const Vec2& v);
    void scale(float scalar);

    Vec2& operator+=(const Vec2& v);
    Vec2& operator-=(const Vec2& v);
    Vec2& operator*=(float scalar);
    Vec2 operator+(const Vec2& v) const;
    Vec2 operator-(const Vec2& v) const;
    Vec2 operator-() const;
    Vec2 operator*(float scalar) const;
    /** Exact comparison; use equals() to allow for rounding. */
    bool operator==(const Vec2& v) const;
    bool operator!=(const Vec2& v) const;

    float distance(const Vec2& v) const;
    float length() const;

    /** A unit-length copy. A zero (or nearly zero) vector comes back unchanged, and so does one
     *  whose squared length is exactly 1. */
    Vec2 getNormalized() const;

    /** Both coordinates differ by less than FLT_EPSILON. */
    bool equals(const Vec2& v) const
    {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }

    /** This point turned counter-clockwise about the pivot by the angle in radians. */
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    /** Whether the infinite lines AB and CD cross. On success S (along AB) and T (along CD) are the
     *  crossing's parameters, when given; they are not limited to 0..1. False, with S and T left
     *  alone, when A equals B, C equals D, or the lines are parallel. */
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

// Constant-initialised, so other files' static objects may use them safely.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

} // namespace e2d
