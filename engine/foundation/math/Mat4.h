#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/math/Vec3.h"
#include "foundation/math/Vec4.h"

namespace e2d {

/** A 4×4 float matrix stored column-major: m[0..3] is the first column and the translation stands
 *  in m[12], m[13], m[14]. The element in row r and column c (from 1) is m[(c−1)·4 + (r−1)].
 *  Creating functions are static and write into a destination passed last. */
class Mat4
{
public:
    float m[16];

    /** The identity. */
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    /** The values row by row (m12 is row 1, column 2), stored column-major. */
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                   float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                   float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }
    Mat4(const Mat4& other) = default;
    Mat4& operator=(const Mat4& other) = default;

    void set(const Mat4& other);
    void setIdentity();

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                             float targetZ, float upX, float upY, float upZ, Mat4* dst);

    /** Field of view in degrees. When half of it lies within 1e-6 of a multiple of π/2 (0°, 180°,
     *  360°, ...) the tangent is undefined and dst is left untouched. */
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                                  float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    /** Angles in radians. */
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);

    /** Inverts in place. False, with the matrix unchanged, when |determinant| ≤ 2e-37. */
    bool inverse();
    /** An inverted copy; a singular matrix comes back unchanged. */
    Mat4 getInversed() const;

    /** Every element times the scalar. dst may be m. */
    static void multiply(const Mat4& m, float scalar, Mat4* dst);
    /** dst = m1 × m2. dst may be m1 or m2. */
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    /** this = this × m. */
    void multiply(const Mat4& mat);

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);

    /** Whether the matrix is a plane's affine map with its own z scale and offset: the 2 × 2
     *  part (m0, m1, m4, m5), the translation (m12, m13), the z scale m10 and the z offset m14
     *  are free, every other element is the identity's (m2, m3, m6, m7, m8, m9, m11 are 0, m15
     *  is 1). A node without 3D rotations or a 3D extra matrix has such a transform, and so has
     *  the product of two of them. */
    bool isAffine2D() const
    {
        const auto bits = [this](int i) {
            std::uint32_t b;
            std::memcpy(&b, &m[i], sizeof b);
            return b;
        };
        // Or'ed bit patterns without their sign bits are zero exactly when all are 0 or -0.
        const std::uint32_t zeros = bits(2) | bits(3) | bits(6) | bits(7) | bits(8) | bits(9) |
                                    bits(11);
        return (zeros << 1) == 0 && m[15] == 1.0f;
    }
    /** dst = m1 × m2 for two matrices that are isAffine2D, at a tenth of the cost: the terms
     *  the zeros leave out are skipped and the others summed in multiply's order, so that for
     *  finite elements the values are multiply's (a zero may differ in sign). dst may be m1 or
     *  m2. */
    static void multiplyAffine2D(const Mat4& m1, const Mat4& m2, Mat4* dst)
    {
        Mat4 product;
        multiplyAffine2DInPlace(m1, m2, &product);
        *dst = product;
    }
    /** The same, writing only the elements that isAffine2D leaves free: dst's others must hold
     *  the identity's values already. dst may be m1 or m2. */
    static void multiplyAffine2DInPlace(const Mat4& m1, const Mat4& m2, Mat4* dst)
    {
        const float* a = m1.m;
        const float* b = m2.m;
        // multiply's sums without the terms of known zeros: ((a·b + a·b) + 0) + 0 is a·b + a·b.
        const float r0 = a[0] * b[0] + a[4] * b[1];
        const float r1 = a[1] * b[0] + a[5] * b[1];
        const float r4 = a[0] * b[4] + a[4] * b[5];
        const float r5 = a[1] * b[4] + a[5] * b[5];
        const float r10 = a[10] * b[10];
        const float r12 = (a[0] * b[12] + a[4] * b[13]) + a[12];
        const float r13 = (a[1] * b[12] + a[5] * b[13]) + a[13];
        const float r14 = a[10] * b[14] + a[14];
        float* d = dst->m;
        d[0] = r0;
        d[1] = r1;
        d[4] = r4;
        d[5] = r5;
        d[10] = r10;
        d[12] = r12;
        d[13] = r13;
        d[14] = r14;
    }

    /** this = this × T, T translating by (x, y, z). */
    void translate(float x, float y, float z);

    /** M × (x, y, z, 1), in place or into dst. */
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    /** The first three components of M × (x, y, z, w). No division by w. */
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    /** M × v, in place or into dst. No division by w. */
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

} // namespace e2d
