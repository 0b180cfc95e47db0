/*
 * Checks the Vec2 type with gtest, mostly through tables whose rows carry a name that SCOPED_TRACE
 * attaches to any failure. Normalisation is tested for its scaled result, for keeping the source
 * unchanged and for returning an already-unit vector byte for byte. Equality is probed at the
 * FLT_EPSILON boundary in both argument orders. Line intersection is checked for its parameters
 * and for leaving its outputs untouched when it reports no crossing. Rotation, in-place
 * arithmetic, distances and the anchor constants complete the file.
 */
#include "foundation/math/Vec2.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using e2d::Vec2;

namespace {

// One row of the normalisation table; the result is compared field by field with EXPECT_FLOAT_EQ,
// which allows a few units in the last place.
struct NormaliseCase
{
    const char* name;
    Vec2 input;
    Vec2 expected;
};

TEST(Vec2Test, GetNormalizedFollowsTheLengthRules)
{
    // Besides plain scaling, rows cover the rules that a zero vector and one too short to divide
    // by come back unchanged, and that a unit vector is returned as is; the second row has length
    // 13, since 25 + 144 = 169.
    const NormaliseCase cases[] = {
        {"3-4-5 triangle", Vec2(3.0f, 4.0f), Vec2(0.6f, 0.8f)},
        {"negative component", Vec2(-5.0f, 12.0f), Vec2(-5.0f / 13.0f, 12.0f / 13.0f)},
        {"zero stays zero", Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {"too short to normalise stays as is", Vec2(1e-30f, 0.0f), Vec2(1e-30f, 0.0f)},
        {"unit length stays as is", Vec2(0.0f, -1.0f), Vec2(0.0f, -1.0f)},
    };
    for (const NormaliseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vec2 n = c.input.getNormalized();
        EXPECT_FLOAT_EQ(n.x, c.expected.x);
        EXPECT_FLOAT_EQ(n.y, c.expected.y);
    }
}

TEST(Vec2Test, GetNormalizedGivesUnitLengthAndLeavesTheOriginal)
{
    const Vec2 v(-7.5f, 0.25f);
    const Vec2 n = v.getNormalized();
    // Checked to 1e-6 rather than exactly, because dividing by the square root rounds.
    EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
    // getNormalized is const and returns a new vector, so v must keep its components.
    EXPECT_EQ(v, Vec2(-7.5f, 0.25f));
    // Same direction: the cross product vanishes.
    EXPECT_NEAR(v.x * n.y - v.y * n.x, 0.0f, 1e-6f);
}

TEST(Vec2Test, GetNormalizedReturnsAUnitVectorBitForBit)
{
    const Vec2 unit(1.0f, 0.0f);
    const Vec2 n = unit.getNormalized();
    // memcmp compares every byte of the two objects, so this requires a unit input to come back
    // with no rounding at all, not merely within float tolerance.
    EXPECT_EQ(std::memcmp(&unit, &n, sizeof unit), 0);
}

struct EqualsCase
{
    const char* name;
    Vec2 a;
    Vec2 b;
    bool equal;
};

TEST(Vec2Test, EqualsUsesAStrictEpsilon)
{
    // The largest float below FLT_EPSILON; with it the table shows the test is strict, since a
    // difference of exactly FLT_EPSILON is unequal and one just under it is equal.
    const float justBelowEps = std::nextafter(FLT_EPSILON, 0.0f);
    const EqualsCase cases[] = {
        {"identical", Vec2(2.0f, -3.0f), Vec2(2.0f, -3.0f), true},
        {"tiny x difference", Vec2(0.0f, 0.0f), Vec2(1e-8f, 0.0f), true},
        {"tiny negative y difference", Vec2(0.0f, 0.0f), Vec2(0.0f, -1e-8f), true},
        {"x differs by exactly epsilon", Vec2(1.0f, 0.0f), Vec2(1.0f + FLT_EPSILON, 0.0f), false},
        {"y differs by exactly epsilon", Vec2(0.0f, 0.0f), Vec2(0.0f, FLT_EPSILON), false},
        {"y differs by just under epsilon", Vec2(0.0f, 0.0f), Vec2(0.0f, justBelowEps), true},
        {"only y far off", Vec2(5.0f, 0.0f), Vec2(5.0f, 0.5f), false},
    };
    for (const EqualsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        // Each row is checked in both orders, so equals must give the same answer when the
        // difference is negative.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

// S and T locate the crossing along each line: it is A + (B - A) * S and also C + (D - C) * T, so
// values outside 0..1 mean the lines meet beyond the segments.
struct IntersectCase
{
    const char* name;
    Vec2 A, B, C, D;
    bool intersects;
    float S, T;
};

TEST(Vec2Test, IsLineIntersectHandlesCrossingAndDegenerateLines)
{
    // Example: in the second row AB lies on y = 0 from x 0 to 1 and CD on x = 2 from y -1 to 1, so
    // they meet at (2, 0), which is S = 2 and T = 0.5. Degenerate, parallel and collinear inputs
    // all report no crossing.
    const IntersectCase cases[] = {
        {"diagonals of a square", Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), true, 0.5f, 0.5f},
        {"crossing beyond the segments", Vec2(0, 0), Vec2(1, 0), Vec2(2, -1), Vec2(2, 1), true,
         2.0f, 0.5f},
        {"crossing before C", Vec2(0, 0), Vec2(0, 4), Vec2(1, 1), Vec2(2, 1), true, 0.25f, -1.0f},
        {"A equals B", Vec2(1, 1), Vec2(1, 1), Vec2(0, 2), Vec2(2, 0), false, 0, 0},
        {"C equals D", Vec2(0, 0), Vec2(2, 2), Vec2(3, 3), Vec2(3, 3), false, 0, 0},
        {"parallel", Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), false, 0, 0},
        {"collinear overlap", Vec2(0, 0), Vec2(2, 0), Vec2(1, 0), Vec2(3, 0), false, 0, 0},
    };
    for (const IntersectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sentinels: when no crossing is reported, S and T must still hold these values
        // afterwards.
        float S = 42.0f;
        float T = 43.0f;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &S, &T), c.intersects);
        if (c.intersects)
        {
            EXPECT_FLOAT_EQ(S, c.S);
            EXPECT_FLOAT_EQ(T, c.T);
            // Both parameters name the same point.
            const Vec2 onAB = c.A + (c.B - c.A) * S;
            const Vec2 onCD = c.C + (c.D - c.C) * T;
            EXPECT_NEAR(onAB.x, onCD.x, 1e-5f);
            EXPECT_NEAR(onAB.y, onCD.y, 1e-5f);
        }
        else
        {
            EXPECT_EQ(S, 42.0f);
            EXPECT_EQ(T, 43.0f);
        }
        // The overload without output pointers must agree with the one that has them.
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.intersects);
    }
}

TEST(Vec2Test, RotateByAngleTurnsCounterClockwiseAboutThePivot)
{
    // pi / 2 to float precision; the checks allow 1e-6 because sine and cosine of it are not
    // exact.
    const float halfPi = 1.57079632679f;
    const Vec2 r1 = Vec2(1.0f, 0.0f).rotateByAngle(Vec2::ZERO, halfPi);
    EXPECT_NEAR(r1.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r1.y, 1.0f, 1e-6f);

    // Rotating (2, 1) by pi about (1, 1): the offset (1, 0) turns to (-1, 0), which gives (0, 1).
    const Vec2 r2 = Vec2(2.0f, 1.0f).rotateByAngle(Vec2(1.0f, 1.0f), 2.0f * halfPi);
    EXPECT_NEAR(r2.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r2.y, 1.0f, 1e-6f);

    // A zero angle must leave the point exactly as it was, whatever the pivot.
    const Vec2 unchanged = Vec2(3.0f, -2.0f).rotateByAngle(Vec2(7.0f, 7.0f), 0.0f);
    EXPECT_EQ(unchanged, Vec2(3.0f, -2.0f));
}

TEST(Vec2Test, ArithmeticAndDistances)
{
    // Each step feeds the next: (1, 2) + (3, 4) = (4, 6), minus (1, 1) is (3, 5), doubled is (6,
    // 10), halved is (3, 5), minus (3, 1) is (0, 4).
    Vec2 v(1.0f, 2.0f);
    v.add(Vec2(3.0f, 4.0f));
    EXPECT_EQ(v, Vec2(4.0f, 6.0f));
    v -= Vec2(1.0f, 1.0f);
    EXPECT_EQ(v, Vec2(3.0f, 5.0f));
    v.scale(2.0f);
    EXPECT_EQ(v, Vec2(6.0f, 10.0f));
    v *= 0.5f;
    v.subtract(Vec2(3.0f, 1.0f));
    EXPECT_EQ(v, Vec2(0.0f, 4.0f));
    EXPECT_EQ(-v, Vec2(0.0f, -4.0f));

    EXPECT_FLOAT_EQ(Vec2(3.0f, 4.0f).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 1.0f).distance(Vec2(4.0f, 5.0f)), 5.0f);
    // The reversed call checks that distance is symmetric.
    EXPECT_FLOAT_EQ(Vec2(4.0f, 5.0f).distance(Vec2(1.0f, 1.0f)), 5.0f);
}

TEST(Vec2Test, AnchorConstants)
{
    const struct
    {
        const char* name;
        Vec2 value;
        float x, y;
    } cases[] = {
        {"ZERO", Vec2::ZERO, 0, 0},
        {"ANCHOR_BOTTOM_LEFT", Vec2::ANCHOR_BOTTOM_LEFT, 0, 0},
        {"ANCHOR_MIDDLE", Vec2::ANCHOR_MIDDLE, 0.5f, 0.5f},
        {"ANCHOR_TOP_LEFT", Vec2::ANCHOR_TOP_LEFT, 0, 1},
        {"ANCHOR_BOTTOM_RIGHT", Vec2::ANCHOR_BOTTOM_RIGHT, 1, 0},
        {"ANCHOR_TOP_RIGHT", Vec2::ANCHOR_TOP_RIGHT, 1, 1},
        {"ANCHOR_MIDDLE_LEFT", Vec2::ANCHOR_MIDDLE_LEFT, 0, 0.5f},
        {"ANCHOR_MIDDLE_TOP", Vec2::ANCHOR_MIDDLE_TOP, 0.5f, 1},
        {"ANCHOR_MIDDLE_BOTTOM", Vec2::ANCHOR_MIDDLE_BOTTOM, 0.5f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exact comparison works because the anchors use only 0, 0.5 and 1, all exact in binary.
        EXPECT_EQ(c.value.x, c.x);
        EXPECT_EQ(c.value.y, c.y);
    }
}

} // namespace
