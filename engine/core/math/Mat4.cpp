/*
 * Builds and combines 4×4 float matrices stored column-major in m[16], with the translation in
 * m[12], m[13] and m[14]. The create functions write every element of dst that they set up from
 * scratch, so dst needs no prior contents. Products and vector transforms work one column at a
 * time through the four-lane helpers. inverse works from 2×2 minors and an adjugate. In-place
 * forms such as multiply(mat), translate and inverse pass this through the three-argument forms.
 */
#include "core/math/Mat4.h"

#include <cmath>
#include <cstring>

namespace e2d {

namespace {

// Four single-precision lanes: one matrix column at a time. Each lane does the same IEEE
// operations in the same order as the scalar formula, so results do not depend on the target.
typedef float Lane4 __attribute__((vector_size(16)));

inline Lane4 loadLane(const float* p)
{
    Lane4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLane(float* p, const Lane4& v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Lane4 splat(float s)
{
    return Lane4{s, s, s, s};
}

// dst = col0·x + col1·y + col2·z + col3·w, summed left to right.
inline Lane4 combineColumns(const float* mat, float x, float y, float z, float w)
{
    // With the identity in mat and (x, y, z, w) = (1, 2, 3, 4), the scaled columns add up to (1,
    // 2, 3, 4): the matrix times that column vector.
    return loadLane(mat) * splat(x) + loadLane(mat + 4) * splat(y) + loadLane(mat + 8) * splat(z)
           + loadLane(mat + 12) * splat(w);
}

} // namespace

void Mat4::set(const Mat4& other)
{
    std::memcpy(m, other.m, sizeof m);
}

void Mat4::setIdentity()
{
    set(IDENTITY);
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                        float targetZ, float upX, float upY, float upZ, Mat4* dst)
{
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    // zaxis points from the target back to the eye, and x = up × z, y = z × x complete the basis.
    // With eye (0, 0, 5), target at the origin and up (0, 1, 0), this gives z = (0, 0, 1), x = (1,
    // 0, 0) and y = (0, 1, 0).
    Vec3 zaxis;
    Vec3::subtract(eye, Vec3(targetX, targetY, targetZ), &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    // The axes fill rows, so the upper 3×3 is the transposed basis, and these dot products move
    // the eye to the origin; in the example above d[14] = -5.
    d[12] = -xaxis.dot(eye);
    d[13] = -yaxis.dot(eye);
    d[14] = -zaxis.dot(eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                             float zFarPlane, Mat4* dst)
{
    const float theta = fieldOfView * 0.0174532924f * 0.5f;
    // The bounds are π/2 and 1e-6 as single-precision values, compared in double precision.
    if (std::fabs(std::fmod(static_cast<double>(theta), 1.5707963705062866))
        < 9.999999974752427e-7)
        return;

    // Reached only when theta's remainder after dividing by π/2 is 1e-6 or more in size. A zero
    // field of view does not reach this line, and in that case dst is left exactly as it was.
    const float fn = 1.0f / (zFarPlane - zNearPlane);
    const float factor = 1.0f / static_cast<float>(std::tan(static_cast<double>(theta)));

    std::memset(dst->m, 0, sizeof dst->m);
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -(zNearPlane + zFarPlane) * fn;
    // With near 10 and far 100, m[10] ≈ -1.222 and m[14] ≈ -22.22. A point at z = -10 gives z' =
    // -10 and w = 10 (through m[11]), so depth -1 after the divide; z = -100 gives 100/100 = 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst)
{
    std::memset(dst->m, 0, sizeof dst->m);
    // With left 0 and right 480, m[0] = 2/480 and m[12] = -1, so x = 0 lands at -1 and x = 480 at
    // 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    dst->set(IDENTITY);
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createRotationX(float angle, Mat4* dst)
{
    dst->set(IDENTITY);
    // The angle is in radians, and cos and sin run in double precision before being rounded to
    // float. Column 1 becomes (0, c, s) and column 2 (0, -s, c), so a positive angle turns +y
    // toward +z.
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    dst->set(IDENTITY);
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    // Column 0 becomes (c, 0, -s) and column 2 (s, 0, c), so a positive angle turns +z toward +x.
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

bool Mat4::inverse()
{
    // 2×2 minors of the first two columns (a) and of the last two (b), each over a pair of rows.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    // For the identity, only a0 and b5 are nonzero (both 1), so det = 1. When |det| is at most
    // 2e-37, the function returns false and the matrix is left untouched.
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    if (std::fabs(det) <= 2e-37f)
        return false;

    // Adjugate (transposed cofactors), column-major.
    Mat4 adj;
    adj.m[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adj.m[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adj.m[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adj.m[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    adj.m[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adj.m[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adj.m[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adj.m[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    adj.m[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adj.m[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adj.m[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adj.m[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    adj.m[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adj.m[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adj.m[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adj.m[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    // adj is complete before this call writes into this, so no element of m is overwritten while
    // it is still needed.
    multiply(adj, 1.0f / det, this);
    return true;
}

Mat4 Mat4::getInversed() const
{
    // A failed inverse writes nothing, so a singular matrix comes back as an unchanged copy.
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst)
{
    for (int i = 0; i < 16; i += 4)
        storeLane(dst->m + i, loadLane(mat.m + i) * splat(scalar));
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    // Everything is read before dst is written, so dst may alias either input.
    float product[16];
    // Column j of the product is m1 applied to column j of m2, which is m1·m2 in column-major
    // order.
    for (int j = 0; j < 16; j += 4)
        storeLane(product + j,
                  combineColumns(m1.m, m2.m[j], m2.m[j + 1], m2.m[j + 2], m2.m[j + 3]));
    std::memcpy(dst->m, product, sizeof product);
}

void Mat4::multiply(const Mat4& mat)
{
    // this becomes this·mat, so mat acts on a vector before the old this does.
    multiply(*this, mat, this);
}

Mat4 Mat4::operator*(const Mat4& mat) const
{
    Mat4 result;
    multiply(*this, mat, &result);
    return result;
}

Mat4& Mat4::operator*=(const Mat4& mat)
{
    multiply(mat);
    return *this;
}

void Mat4::translate(float x, float y, float z)
{
    Mat4 t;
    createTranslation(x, y, z, &t);
    // The translation sits on the right, so it moves points in the matrix's local space before the
    // existing transform applies.
    multiply(*this, t, this);
}

void Mat4::transformPoint(Vec3* point) const
{
    // w = 1 brings in the translation column; the fourth row is never used, so there is no
    // division by w.
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const
{
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    // The components arrive as values before dst->set, so dst may be the very point being
    // transformed.
    const float rx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float ry = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float rz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst->set(rx, ry, rz);
}

void Mat4::transformVector(Vec4* vector) const
{
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const
{
    float r[4];
    // combineColumns reads the vector's components before dst is written, so the in-place
    // transformVector(Vec4*) works.
    storeLane(r, combineColumns(m, vector.x, vector.y, vector.z, vector.w));
    dst->set(r[0], r[1], r[2], r[3]);
}

} // namespace e2d
