/*
 * Checks the 4×4 matrix against hand-worked numbers and a reference product. It covers storage
 * order, multiplication with aliasing, inversion and its refusal of singular input, projection and
 * view builders, rotations, right-hand translation, and transforming points and vectors. Element
 * m[col·4 + row] holds that row and column. Where sameBits is used, the result must match bit for
 * bit, not just within a tolerance.
 */
#include "foundation/math/Mat4.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using e2d::Mat4;
using e2d::Vec3;
using e2d::Vec4;

namespace {

void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance);
    }
}

// memcmp also tells +0 from −0, so this is stricter than comparing elements with ==.
bool sameBits(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// A product written out from the textbook definition, row by column.
Mat4 referenceProduct(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            // Sums in double and rounds once, so the tolerance only has to cover the rounding
            // inside Mat4::multiply.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[k * 4 + row]) * b.m[col * 4 + k];
            r.m[col * 4 + row] = static_cast<float>(sum);
        }
    return r;
}

const Mat4 kDense(2, -1, 0, 3,   //
                  1, 4, -2, 0.5f, //
                  0, 1, 3, -1,    //
                  0.25f, 0, 1, 2);

TEST(Mat4Test, DefaultIsIdentityAndRowByRowConstructorStoresColumnMajor)
{
    const Mat4 identity;
    EXPECT_TRUE(sameBits(identity, Mat4::IDENTITY));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Mat4::IDENTITY.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Storage transposes the arguments: the first row 1,2,3,4 lands at m[0], m[4], m[8] and m[12].
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], expected[i]) << i;

    Mat4 copy;
    copy.set(m);
    EXPECT_TRUE(sameBits(copy, m));
    copy.setIdentity();
    EXPECT_TRUE(sameBits(copy, Mat4::IDENTITY));
}

TEST(Mat4Test, MultiplyMatchesTheDefinitionAndAllowsAliasing)
{
    Mat4 rot;
    Mat4::createRotationX(0.3f, &rot);
    const Mat4 expected = referenceProduct(kDense, rot);

    Mat4 dst;
    Mat4::multiply(kDense, rot, &dst);
    expectMatNear(dst, expected, 1e-5f);

    // The destination may alias either operand, and the result must still equal the non-aliased
    // product bit for bit.
    Mat4 intoFirst = kDense;
    Mat4::multiply(intoFirst, rot, &intoFirst);
    EXPECT_TRUE(sameBits(intoFirst, dst));

    Mat4 intoSecond = rot;
    Mat4::multiply(kDense, intoSecond, &intoSecond);
    EXPECT_TRUE(sameBits(intoSecond, dst));

    // The member form multiplies on the right, this × rot, and operator* gives the same bits.
    Mat4 member = kDense;
    member.multiply(rot);
    EXPECT_TRUE(sameBits(member, dst));
    EXPECT_TRUE(sameBits(kDense * rot, dst));

    Mat4 scaled;
    Mat4::multiply(kDense, 2.0f, &scaled);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scaled.m[i], kDense.m[i] * 2.0f) << i;
}

TEST(Mat4Test, InverseOfIdentityIsIdentity)
{
    Mat4 m = Mat4::IDENTITY;
    EXPECT_TRUE(m.inverse());
    EXPECT_TRUE(sameBits(m, Mat4::IDENTITY));
    EXPECT_TRUE(sameBits(Mat4::IDENTITY.getInversed(), Mat4::IDENTITY));
}

TEST(Mat4Test, InverseTimesOriginalIsIdentity)
{
    Mat4 transform;
    Mat4::createRotationY(0.7f, &transform);
    transform.translate(10.0f, -4.0f, 2.5f);
    Mat4 scale = Mat4::IDENTITY;
    scale.m[0] = 3.0f;
    scale.m[5] = 0.5f;
    transform.multiply(scale);

    const Mat4 cases[] = {kDense, transform};
    for (const Mat4& m : cases)
    {
        Mat4 inv = m;
        ASSERT_TRUE(inv.inverse());
        expectMatNear(m * inv, Mat4::IDENTITY, 1e-5f);
        expectMatNear(inv * m, Mat4::IDENTITY, 1e-5f);
        EXPECT_TRUE(sameBits(m.getInversed(), inv));
    }
}

TEST(Mat4Test, SingularMatricesAreLeftUnchanged)
{
    Mat4 zeroColumn = kDense;
    zeroColumn.m[8] = zeroColumn.m[9] = zeroColumn.m[10] = zeroColumn.m[11] = 0.0f;
    // Rows 1 and 2 are both 1,2,3,4, so the determinant is 0.
    Mat4 equalRows(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 1, 5, 0, 0, 1);
    Mat4 allZero;
    std::memset(allZero.m, 0, sizeof allZero.m);
    // Determinant 1e-40: below the threshold although no element is zero on the diagonal.
    Mat4 tiny = Mat4::IDENTITY;
    tiny.m[0] = tiny.m[5] = tiny.m[10] = tiny.m[15] = 1e-10f;

    const struct
    {
        const char* name;
        Mat4 m;
    } cases[] = {{"zero column", zeroColumn},
                 {"two equal rows", equalRows},
                 {"all zero", allZero},
                 {"determinant below threshold", tiny}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mat4 m = c.m;
        // On failure inverse() returns false and leaves the matrix as it was, and getInversed
        // returns an unchanged copy.
        EXPECT_FALSE(m.inverse());
        EXPECT_TRUE(sameBits(m, c.m));
        EXPECT_TRUE(sameBits(c.m.getInversed(), c.m));
    }
}

TEST(Mat4Test, SmallButRegularMatrixInverts)
{
    Mat4 m = Mat4::IDENTITY;
    m.m[0] = m.m[5] = 1e-6f;
    Mat4 inv = m;
    ASSERT_TRUE(inv.inverse());
    // The determinant here is 1e-12 against the tiny case's 1e-40, so the rejection threshold lies
    // between the two; 1/1e-6 = 1e6.
    EXPECT_FLOAT_EQ(inv.m[0], 1e6f);
    EXPECT_FLOAT_EQ(inv.m[5], 1e6f);
    EXPECT_FLOAT_EQ(inv.m[10], 1.0f);
}

TEST(Mat4Test, CreatePerspectiveLeavesDestinationAloneForDegenerateAngles)
{
    // Half of each angle is 0°, ±90° or 180°, where the tangent is zero or undefined; dst must
    // keep its contents.
    const float degenerate[] = {0.0f, 180.0f, 360.0f, -180.0f};
    for (float fov : degenerate)
    {
        SCOPED_TRACE(fov);
        Mat4 dst;
        for (float& v : dst.m)
            v = 7.0f;
        const Mat4 before = dst;
        Mat4::createPerspective(fov, 1.5f, 10.0f, 1000.0f, &dst);
        EXPECT_TRUE(sameBits(dst, before));
    }
}

TEST(Mat4Test, CreatePerspectiveSetsOnlyTheProjectionTerms)
{
    Mat4 dst;
    for (float& v : dst.m)
        v = 7.0f;
    Mat4::createPerspective(60.0f, 1.5f, 10.0f, 1000.0f, &dst);

    // factor = 1/tan(fov/2). With near 10 and far 1000, m[10] = −(far+near)/(far−near) = −1010/990
    // and m[14] = −2·far·near/(far−near) = −20000/990.
    const float factor = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(dst.m[0], factor / 1.5f, 1e-5f);
    EXPECT_NEAR(dst.m[5], factor, 1e-5f);
    EXPECT_NEAR(dst.m[10], -1010.0f / 990.0f, 1e-6f);
    EXPECT_EQ(dst.m[11], -1.0f);
    EXPECT_NEAR(dst.m[14], -20000.0f / 990.0f, 1e-4f);
    // Every remaining 7 must become 0, m[15] included, so the builder writes all sixteen elements.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(dst.m[i], 0.0f) << i;

    // A point on the near plane lands on depth −1 after the division by w.
    Vec4 p(0.0f, 0.0f, -10.0f, 1.0f);
    dst.transformVector(&p);
    // At z = −10, z' = −10·m[10] + m[14] = (10100 − 20000)/990 = −10 and w' = 10, so z/w = −1.
    EXPECT_NEAR(p.z / p.w, -1.0f, 1e-5f);
}

TEST(Mat4Test, CreateOrthographicOffCenterMapsTheBoxToClipSpace)
{
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0.0f, 320.0f, 0.0f, 568.0f, -1024.0f, 1024.0f, &ortho);
    const struct
    {
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {Vec3(0, 0, 0), Vec3(-1, -1, 0)},
        {Vec3(320, 568, 0), Vec3(1, 1, 0)},
        {Vec3(160, 284, 1024), Vec3(0, 0, -1)},
        {Vec3(160, 284, -1024), Vec3(0, 0, 1)},
    };
    // x 0..320 and y 0..568 map onto −1..1. z is negated, so 1024 maps to −1, −1024 to 1 and 0 to
    // 0.
    for (const auto& c : cases)
    {
        Vec3 r;
        ortho.transformPoint(c.in, &r);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
        EXPECT_NEAR(r.z, c.out.z, 1e-6f);
    }
    EXPECT_EQ(ortho.m[15], 1.0f);
}

TEST(Mat4Test, RotationsTurnTheAxes)
{
    const float halfPi = 1.57079632679f;
    Mat4 rx;
    // A quarter turn about x takes +y to +z; about y, below, it takes +x to −z.
    Mat4::createRotationX(halfPi, &rx);
    Vec3 y(0, 1, 0);
    rx.transformPoint(&y);
    EXPECT_NEAR(y.x, 0.0f, 1e-6f);
    EXPECT_NEAR(y.y, 0.0f, 1e-6f);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);

    Mat4 ry;
    Mat4::createRotationY(halfPi, &ry);
    Vec3 x(1, 0, 0);
    ry.transformPoint(&x);
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
    EXPECT_EQ(ry.m[15], 1.0f);
}

TEST(Mat4Test, CreateLookAtBuildsTheViewMatrix)
{
    Mat4 view;
    // The up vector (0,2,0) is not unit length, yet the view is a plain shift of −10 along z, so
    // only its direction counts.
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 2, 0), &view);
    Mat4 expected = Mat4::IDENTITY;
    expected.m[14] = -10.0f;
    expectMatNear(view, expected, 1e-6f);

    // From a shifted eye looking down −z, the target comes out straight ahead.
    Mat4 shifted;
    // The nine-float overload: the eye is 500 from the target along z, so the target lands 500
    // ahead at z = −500.
    Mat4::createLookAt(160, 284, 500, 160, 284, 0, 0, 1, 0, &shifted);
    Vec3 target(160, 284, 0);
    shifted.transformPoint(&target);
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    EXPECT_NEAR(target.z, -500.0f, 1e-4f);
}

TEST(Mat4Test, TranslateMultipliesOnTheRight)
{
    Mat4 m;
    m.translate(3.0f, -4.0f, 5.0f);
    EXPECT_EQ(m.m[12], 3.0f);
    EXPECT_EQ(m.m[13], -4.0f);
    EXPECT_EQ(m.m[14], 5.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    // The translation happens in the scaled space: this × T.
    Mat4 scaled = Mat4::IDENTITY;
    scaled.m[0] = 2.0f;
    scaled.m[5] = 3.0f;
    // The shift happens after scaling by (2,3), so translating by (1,1) moves the origin by (2,3).
    scaled.translate(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(scaled.m[12], 2.0f);
    EXPECT_EQ(scaled.m[13], 3.0f);
}

TEST(Mat4Test, TransformPointAndVectorUseWWithoutDividing)
{
    Mat4 m(2, 0, 0, 10, //
           0, 3, 0, 20, //
           0, 0, 4, 30, //
           0, 0, 0, 2);
    Vec3 p;
    // The translation column is (10,20,30) and m[15] = 2. (1,1,1) gives (2+10, 3+20, 4+30), with w
    // ignored rather than divided out.
    m.transformPoint(Vec3(1, 1, 1), &p);
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 23.0f);
    EXPECT_EQ(p.z, 34.0f);

    Vec3 direction;
    // With w = 0 the translation drops out, leaving (2,3,4).
    m.transformVector(1, 1, 1, 0, &direction);
    EXPECT_EQ(direction.x, 2.0f);
    EXPECT_EQ(direction.y, 3.0f);
    EXPECT_EQ(direction.z, 4.0f);

    Vec4 v(1, 2, 3, 1);
    Vec4 out;
    // (1,2,3,1) gives (2+10, 6+20, 12+30, 2·1) = (12,26,42,2); the in-place form must match.
    m.transformVector(v, &out);
    EXPECT_EQ(out.x, 12.0f);
    EXPECT_EQ(out.y, 26.0f);
    EXPECT_EQ(out.z, 42.0f);
    EXPECT_EQ(out.w, 2.0f);
    m.transformVector(&v);
    EXPECT_EQ(v.x, out.x);
    EXPECT_EQ(v.w, out.w);

    // A dense matrix agrees with the element formula.
    Vec4 d(0.5f, -2.0f, 3.0f, 1.5f);
    kDense.transformVector(&d);
    // Row 0 of kDense dotted with d is 1 + 2 + 0 + 4.5 = 7.5, and row 3 is 0.125 + 0 + 3 + 3 =
    // 6.125.
    EXPECT_FLOAT_EQ(d.x, 2 * 0.5f + -1 * -2.0f + 0 * 3.0f + 3 * 1.5f);
    EXPECT_FLOAT_EQ(d.w, 0.25f * 0.5f + 0 * -2.0f + 1 * 3.0f + 2 * 1.5f);
}

} // namespace
