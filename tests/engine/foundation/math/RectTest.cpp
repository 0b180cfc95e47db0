/*
 * Checks size arithmetic and equality, and rectangle edges, equality, point containment and
 * intersection, with a named table per rule. The cases pin down edge behaviour: containment and
 * intersection are inclusive, and equality allows only a difference well under FLT_EPSILON.
 */
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"

#include <cfloat>

#include <gtest/gtest.h>

using e2d::Rect;
using e2d::Size;
using e2d::Vec2;

namespace {

TEST(SizeTest, ArithmeticAndEquals)
{
    const Size a(3.0f, 4.0f);
    const Size sum = a + Size(1.0f, 2.0f);
    EXPECT_EQ(sum.width, 4.0f);
    EXPECT_EQ(sum.height, 6.0f);
    const Size diff = a - Size(1.0f, 5.0f);
    EXPECT_EQ(diff.width, 2.0f);
    EXPECT_EQ(diff.height, -1.0f);
    const Size scaled = a * 0.5f;
    EXPECT_EQ(scaled.width, 1.5f);
    EXPECT_EQ(scaled.height, 2.0f);

    Size s;
    EXPECT_TRUE(s.equals(Size::ZERO));
    s.setSize(1.0f, 1.0f);
    // 1.0f + 1e-8f rounds back to 1.0f in float, so this case compares equal values. The
    // FLT_EPSILON cases sit one step above 1 and must fail.
    EXPECT_TRUE(s.equals(Size(1.0f, 1.0f + 1e-8f)));
    EXPECT_FALSE(s.equals(Size(1.0f + FLT_EPSILON, 1.0f)));
    EXPECT_FALSE(s.equals(Size(1.0f, 1.0f + FLT_EPSILON)));
}

TEST(RectTest, EdgesAndCentre)
{
    Rect r(10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ(r.getMinX(), 10.0f);
    // Mid is origin plus half the size, 10 + 30/2 = 25 and 20 + 40/2 = 40; max is origin plus
    // size.
    EXPECT_EQ(r.getMidX(), 25.0f);
    EXPECT_EQ(r.getMaxX(), 40.0f);
    EXPECT_EQ(r.getMinY(), 20.0f);
    EXPECT_EQ(r.getMidY(), 40.0f);
    EXPECT_EQ(r.getMaxY(), 60.0f);

    r.setRect(-1.0f, -2.0f, 4.0f, 6.0f);
    EXPECT_EQ(r.origin, Vec2(-1.0f, -2.0f));
    EXPECT_EQ(r.size.width, 4.0f);
    EXPECT_EQ(r.size.height, 6.0f);
    // After setRect, max y is −2 + 6 = 4, so the negative origin must carry through.
    EXPECT_EQ(r.getMaxY(), 4.0f);
}

TEST(RectTest, EqualsUsesAStrictEpsilon)
{
    const Rect base(0.0f, 0.0f, 1.0f, 1.0f);
    const struct
    {
        const char* name;
        Rect other;
        bool equal;
    } cases[] = {
        {"same", Rect(0.0f, 0.0f, 1.0f, 1.0f), true},
        {"tiny origin offset", Rect(1e-8f, 0.0f, 1.0f, 1.0f), true},
        {"tiny size difference", Rect(0.0f, 0.0f, 1.0f, 1.0f + 1e-8f), true},
        {"origin off by epsilon", Rect(0.0f, FLT_EPSILON, 1.0f, 1.0f), false},
        {"width off by epsilon", Rect(0.0f, 0.0f, 1.0f + FLT_EPSILON, 1.0f), false},
        {"zero rectangle", Rect::ZERO, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A difference of 1e-8 in the origin counts as equal. A difference of FLT_EPSILON in
        // origin or size does not, and Rect::ZERO differs in size by a whole 1.
        EXPECT_EQ(base.equals(c.other), c.equal);
    }
}

TEST(RectTest, ContainsPointIncludesAllEdges)
{
    const Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    const struct
    {
        Vec2 p;
        bool inside;
    } cases[] = {
        {Vec2(10.0f, 10.0f), true},  {Vec2(0.0f, 0.0f), true},    {Vec2(0.0f, 10.0f), true},
        {Vec2(10.0f, 0.0f), true},   {Vec2(5.0f, 5.0f), true},    {Vec2(10.0001f, 5.0f), false},
        {Vec2(-0.0001f, 5.0f), false}, {Vec2(5.0f, 10.0001f), false}, {Vec2(5.0f, -0.0001f), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        // All four edges and corners count as inside, while 0.0001 beyond any side does not.
        EXPECT_EQ(r.containsPoint(c.p), c.inside);
    }
}

TEST(RectTest, IntersectsRectCountsTouchingAsIntersecting)
{
    const Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    const struct
    {
        const char* name;
        Rect other;
        bool intersects;
    } cases[] = {
        {"shared right edge", Rect(10.0f, 0.0f, 5.0f, 5.0f), true},
        {"gap on the right", Rect(10.5f, 0.0f, 5.0f, 5.0f), false},
        {"shared top edge", Rect(2.0f, 10.0f, 5.0f, 5.0f), true},
        {"gap above", Rect(2.0f, 10.5f, 5.0f, 5.0f), false},
        {"gap on the left", Rect(-6.0f, 0.0f, 5.0f, 5.0f), false},
        {"gap below", Rect(0.0f, -6.0f, 5.0f, 5.0f), false},
        {"corner touch", Rect(10.0f, 10.0f, 5.0f, 5.0f), true},
        {"overlap", Rect(5.0f, 5.0f, 10.0f, 10.0f), true},
        {"inside", Rect(2.0f, 2.0f, 1.0f, 1.0f), true},
        {"enclosing", Rect(-5.0f, -5.0f, 20.0f, 20.0f), true},
        {"empty rectangle on the edge", Rect(10.0f, 5.0f, 0.0f, 0.0f), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case is tried in both orders, so intersection must be symmetric. A shared edge or
        // corner, or an empty rectangle lying on the edge, counts as intersecting, while a gap of
        // 0.5 or more does not.
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects);
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects);
    }
}

TEST(RectTest, ZeroConstants)
{
    EXPECT_EQ(Rect::ZERO.origin, Vec2::ZERO);
    EXPECT_EQ(Rect::ZERO.size.width, 0.0f);
    EXPECT_EQ(Rect::ZERO.size.height, 0.0f);
    EXPECT_EQ(Size::ZERO.width, 0.0f);
    EXPECT_EQ(Size::ZERO.height, 0.0f);
    const Rect r;
    EXPECT_TRUE(r.equals(Rect::ZERO));
}

} // namespace
