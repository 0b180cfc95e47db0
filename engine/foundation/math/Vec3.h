#pragma once

namespace e2d {

/** A point or a vector in 3D. */
class Vec3
{
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    Vec3(const Vec3& other) = default;
    Vec3& operator=(const Vec3& other) = default;

    void set(float xx, float yy, float zz);

    float dot(const Vec3& v) const;

    /** Makes the vector unit length in place. A zero (or nearly zero) vector is left unchanged,
     *  and so is one whose squared length is exactly 1. */
    void normalize();

    /** dst = p × q. dst may be p or q. */
    static void cross(const Vec3& p, const Vec3& q, Vec3* dst);
    /** dst = p − q. */
    static void subtract(const Vec3& p, const Vec3& q, Vec3* dst);
};

} // namespace e2d
