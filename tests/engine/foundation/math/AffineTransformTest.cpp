/*
 * Checks the 2D affine helpers against hand-worked numbers: applying a transform to a point,
 * translating, rotating, concatenating, inverting, taking the 2D part of a 4×4 matrix and bounding
 * a mapped rectangle. The tests fix the convention x' = a·x + c·y + tx, y' = b·x + d·y + ty. Most
 * expected transforms are built with AffineTransformMake, so a failure can be read field by field.
 */
#include "foundation/math/AffineTransform.h"

#include <cmath>

#include <gtest/gtest.h>

using e2d::AffineTransform;
using e2d::Mat4;
using e2d::Rect;
using e2d::Vec2;

namespace {

const float kHalfPi = 1.57079632679f;

void expectNear(const AffineTransform& t, const AffineTransform& e, float tol = 1e-5f)
{
    EXPECT_NEAR(t.a, e.a, tol);
    EXPECT_NEAR(t.b, e.b, tol);
    EXPECT_NEAR(t.c, e.c, tol);
    EXPECT_NEAR(t.d, e.d, tol);
    EXPECT_NEAR(t.tx, e.tx, tol);
    EXPECT_NEAR(t.ty, e.ty, tol);
}

// A fixed 1e-4 tolerance, looser than expectNear's default, covers the approximate quarter and
// half turns used in the rectangle tests.
void expectRectNear(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.origin.x, x, 1e-4f);
    EXPECT_NEAR(r.origin.y, y, 1e-4f);
    EXPECT_NEAR(r.size.width, w, 1e-4f);
    EXPECT_NEAR(r.size.height, h, 1e-4f);
}

TEST(AffineTransformTest, IdentityAndPointApply)
{
    const AffineTransform& id = AffineTransform::IDENTITY;
    EXPECT_EQ(id.a, 1.0f);
    EXPECT_EQ(id.b, 0.0f);
    EXPECT_EQ(id.c, 0.0f);
    EXPECT_EQ(id.d, 1.0f);
    EXPECT_EQ(id.tx, 0.0f);
    EXPECT_EQ(id.ty, 0.0f);

    // With (a,b,c,d,tx,ty) = (2,1,-1,3,10,20), the point (4,5) maps to (8 − 5 + 10, 4 + 15 + 20) =
    // (13, 39).
    const AffineTransform t = e2d::AffineTransformMake(2, 1, -1, 3, 10, 20);
    const Vec2 p = e2d::PointApplyAffineTransform(Vec2(4, 5), t);
    EXPECT_EQ(p.x, 2 * 4 + -1 * 5 + 10);
    EXPECT_EQ(p.y, 1 * 4 + 3 * 5 + 20);
}

TEST(AffineTransformTest, PointApplyComputesInDoublePrecision)
{
    // 16777216 + 1 − 16777216 is 1 in double but 0 if summed in single precision.
    const AffineTransform t = e2d::AffineTransformMake(1, 0, 1, 1, -16777216.0f, 0);
    const Vec2 p = e2d::PointApplyAffineTransform(Vec2(16777216.0f, 1.0f), t);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(AffineTransformTest, TranslateActsBeforeTheTransform)
{
    const AffineTransform scale = e2d::AffineTransformMake(2, 0, 0, 3, 1, 1);
    // The shift acts in the transform's own space: tx = 1 + 2·5 = 11 and ty = 1 + 3·6 = 19. So
    // (1,1) under t and (6,7) under scale both reach (13,22).
    const AffineTransform t = e2d::AffineTransformTranslate(scale, 5, 6);
    expectNear(t, e2d::AffineTransformMake(2, 0, 0, 3, 11, 19));

    const Vec2 p = e2d::PointApplyAffineTransform(Vec2(1, 1), t);
    const Vec2 q = e2d::PointApplyAffineTransform(Vec2(6, 7), scale);
    EXPECT_EQ(p, q);
}

TEST(AffineTransformTest, RotateTurnsCounterClockwise)
{
    const AffineTransform r = e2d::AffineTransformRotate(AffineTransform::IDENTITY, kHalfPi);
    // A quarter turn sets a = d = cos = 0, b = sin = 1 and c = −sin = −1.
    expectNear(r, e2d::AffineTransformMake(0, 1, -1, 0, 0, 0));
    const Vec2 p = e2d::PointApplyAffineTransform(Vec2(1, 0), r);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    // The translation of the original is kept; the rotation acts before it.
    const AffineTransform moved = e2d::AffineTransformMake(1, 0, 0, 1, 5, 5);
    const AffineTransform rm = e2d::AffineTransformRotate(moved, kHalfPi);
    EXPECT_EQ(rm.tx, 5.0f);
    EXPECT_EQ(rm.ty, 5.0f);
    const Vec2 q = e2d::PointApplyAffineTransform(Vec2(1, 0), rm);
    EXPECT_NEAR(q.x, 5.0f, 1e-6f);
    EXPECT_NEAR(q.y, 6.0f, 1e-6f);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstTransformFirst)
{
    const AffineTransform t1 = e2d::AffineTransformMake(1, 0, 0, 1, 5, 0);
    const AffineTransform t2 = e2d::AffineTransformRotate(
        e2d::AffineTransformMake(2, 0, 0, 2, 0, 3), 0.4f);
    // The points include the origin, which tests the combined translation on its own.
    const AffineTransform both = e2d::AffineTransformConcat(t1, t2);

    for (const Vec2& p : {Vec2(0, 0), Vec2(1, 0), Vec2(-3, 7)})
    {
        const Vec2 stepwise =
            e2d::PointApplyAffineTransform(e2d::PointApplyAffineTransform(p, t1), t2);
        const Vec2 direct = e2d::PointApplyAffineTransform(p, both);
        EXPECT_NEAR(direct.x, stepwise.x, 1e-5f);
        EXPECT_NEAR(direct.y, stepwise.y, 1e-5f);
    }
}

TEST(AffineTransformTest, InvertUndoesTheTransform)
{
    const AffineTransform t = e2d::AffineTransformRotate(
        e2d::AffineTransformMake(2, 0.5f, -1, 3, 10, -20), 1.1f);
    const AffineTransform inv = e2d::AffineTransformInvert(t);
    expectNear(e2d::AffineTransformConcat(t, inv), AffineTransform::IDENTITY);
    expectNear(e2d::AffineTransformConcat(inv, t), AffineTransform::IDENTITY);
}

TEST(AffineTransformTest, InvertOfASingularTransformIsNotFinite)
{
    // Its determinant a·d − b·c is 1·4 − 2·2 = 0; only non-finite a and d are required, not a
    // particular value.
    const AffineTransform singular = e2d::AffineTransformMake(1, 2, 2, 4, 0, 0);
    const AffineTransform inv = e2d::AffineTransformInvert(singular);
    EXPECT_FALSE(std::isfinite(inv.a));
    EXPECT_FALSE(std::isfinite(inv.d));
}

TEST(AffineTransformTest, MatrixToAffineTransformTakesThe2DPart)
{
    const Mat4 m(1, 2, 3, 4, //
                 5, 6, 7, 8, //
                 9, 10, 11, 12, //
                 13, 14, 15, 16);
    AffineTransform t{};
    // Mat4 stores column-major, so the row-by-row arguments land as m[0]=1, m[1]=5, m[4]=2,
    // m[5]=6, m[12]=4, m[13]=8, which become a, b, c, d, tx and ty.
    e2d::matrixToAffineTransform(m.m, &t);
    EXPECT_EQ(t.a, 1.0f);
    EXPECT_EQ(t.b, 5.0f);
    EXPECT_EQ(t.c, 2.0f);
    EXPECT_EQ(t.d, 6.0f);
    EXPECT_EQ(t.tx, 4.0f);
    EXPECT_EQ(t.ty, 8.0f);
}

TEST(AffineTransformTest, RectApplyAffineTransformGivesTheBoundingBox)
{
    const Rect r(0, 0, 10, 20);
    expectRectNear(e2d::RectApplyAffineTransform(r, AffineTransform::IDENTITY), 0, 0, 10, 20);
    expectRectNear(e2d::RectApplyAffineTransform(r, e2d::AffineTransformMake(1, 0, 0, 1, 3, -4)),
                   3, -4, 10, 20);
    expectRectNear(e2d::RectApplyAffineTransform(r, e2d::AffineTransformMake(-2, 0, 0, 1, 0, 0)),
                   -20, 0, 20, 20);
    // A quarter turn maps (x,y) to (−y,x), so the corners fall in x −20..0 and y 0..10.
    expectRectNear(
        e2d::RectApplyAffineTransform(r, e2d::AffineTransformRotate(AffineTransform::IDENTITY,
                                                                     kHalfPi)),
        -20, 0, 20, 10);
}

TEST(AffineTransformTest, RectApplyTransformUsesTheMatrixAtZEqualZero)
{
    Mat4 m;
    m.translate(5, 6, 100);
    m.m[0] = 2.0f;
    // z feeds y: with the corners at z = 0 it must not matter.
    m.m[9] = 50.0f;
    // Corners span x 1..11 and y 1..21; x' = 2x + 5 gives 7..27 and y' = y + 6 gives 7..27, so the
    // box is (7,7,20,20).
    const Rect out = e2d::RectApplyTransform(Rect(1, 1, 10, 20), m);
    expectRectNear(out, 7, 7, 20, 20);

    Mat4 rot;
    Mat4::createRotationX(3.14159265f, &rot);
    // A half turn about x sends y to −y and keeps x, so y 0..20 becomes −20..0.
    expectRectNear(e2d::RectApplyTransform(Rect(0, 0, 10, 20), rot), 0, -20, 10, 20);
}

} // namespace
