/*
 * Checks Vec3 normalisation against the same length rules as Vec2, the static cross and subtract
 * that write through an output pointer, the dot product, and Vec4's zeroed default and its set
 * method.
 */
#include "foundation/math/Vec3.h"
#include "foundation/math/Vec4.h"

#include <gtest/gtest.h>

using e2d::Vec3;

namespace {

TEST(Vec3Test, NormalizeFollowsTheLengthRules)
{
    // The first row has length 7, since 4 + 9 + 36 = 49.
    const struct
    {
        const char* name;
        Vec3 input;
        Vec3 expected;
    } cases[] = {
        {"2-3-6-7", Vec3(2.0f, 3.0f, 6.0f), Vec3(2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f)},
        {"zero stays zero", Vec3(), Vec3()},
        {"too short to normalise stays as is", Vec3(0.0f, 1e-30f, 0.0f), Vec3(0.0f, 1e-30f, 0.0f)},
        {"unit length stays as is", Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 0.0f, -1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vec3 v = c.input;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST(Vec3Test, CrossDotAndSubtract)
{
    Vec3 r;
    // Unit x crossed with unit y gives unit z.
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &r);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 1.0f);

    // Operands may be the destination.
    Vec3 p(2, 3, 4);
    // The destination is also the first operand, so the expected values, taken from the original
    // (2, 3, 4) and (5, 6, 7), only come out if both inputs are read before any component is
    // written.
    Vec3::cross(p, Vec3(5, 6, 7), &p);
    EXPECT_EQ(p.x, 3 * 7 - 4 * 6);
    EXPECT_EQ(p.y, 4 * 5 - 2 * 7);
    EXPECT_EQ(p.z, 2 * 6 - 3 * 5);
    // A cross product is perpendicular to its operands, so its dot with the original p is zero.
    EXPECT_EQ(p.dot(Vec3(2, 3, 4)), 0.0f);

    EXPECT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 4 - 10 + 18);

    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &r);
    EXPECT_EQ(r.x, 4.0f);
    EXPECT_EQ(r.y, 3.0f);
    EXPECT_EQ(r.z, 2.0f);
}

TEST(Vec4Test, DefaultAndSet)
{
    e2d::Vec4 v;
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 4.0f);
}

} // namespace
