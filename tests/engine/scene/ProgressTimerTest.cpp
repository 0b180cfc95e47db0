/*
 * Tests ProgressTimer's vertex building for bar and radial types and its clamping of percentage
 * and midpoint. They also cover when vertices get rewritten, how colour and opacity pass through
 * to the sprite, how it draws into the frame, and that percentage changes do not allocate. Most
 * tests wrap a 100 × 100 white sprite centred in the window. Vertex positions are divided by the
 * side so that expected points read as fractions of the sprite. Pixel tests show the timer in a
 * scene and sample the framebuffer inside and outside the lit part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/ProgressTimer.h"
#include "scene/SpriteFrameCache.h"
#include "support/AllocationCounting.h"

#include "EffectTestSupport.h"

using namespace e2d;
using e2d_test::kBlack;
using e2d_test::kWhite;
using e2d_test::Rgba;

namespace {

// Side of the test sprite, used both to build it and to turn vertex positions into fractions.
constexpr int kSide = 100;

class ProgressTimerTest : public e2d_test::EffectFixture
{
protected:
    /** A 100 × 100 white sprite's timer at the window's centre (it covers 110..210 × 234..334). */
    ProgressTimer* whiteTimer()
    {
        Sprite* sprite = pictureSprite(
            "white", kSide, kSide,
            e2d_test::picturePixels(kSide, kSide, [](int, int) { return kWhite; }), Vec2::ZERO);
        // No type is set, so tests that never call setType rely on the timer's default radial fan.
        ProgressTimer* timer = ProgressTimer::create(sprite);
        timer->setPosition(160.0f, 284.0f);
        return timer;
    }

    static ProgressTimer* bar(ProgressTimer* timer, const Vec2& midpoint, const Vec2& rate)
    {
        // Sets the type, then midpoint and rate, and returns the same timer so calls chain.
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(midpoint);
        timer->setBarChangeRate(rate);
        return timer;
    }

    /** The vertices' positions as alpha points of the 100-point sprite. */
    static std::vector<Vec2> alphaPoints(const ProgressTimer* timer)
    {
        std::vector<Vec2> points;
        for (const V2F_C4B_T2F& v : timer->getVertices())
            points.emplace_back(v.vertices.x / kSide, v.vertices.y / kSide);
        return points;
    }

    static void expectPoints(const ProgressTimer* timer, const std::vector<Vec2>& expected)
    {
        const std::vector<Vec2> actual = alphaPoints(timer);
        // Stops before indexing when the vertex counts differ.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << "vertex " << i;
        }
    }
};

struct ShapeCase
{
    const char* name;
    ProgressTimer::Type type;
    Vec2 midpoint;
    Vec2 rate;
    float percentage;
    std::vector<Vec2> points;
};

TEST_F(ProgressTimerTest, VerticesFollowTheShapeTable)
{
    // Bar 25% from the left with rate (1,0) spans x 0..0.25 over the full height. Bar 50% from the
    // centre with rate (1,1) shrinks both axes to 0.25..0.75. Radial 25% runs from the centre
    // through the top middle and top-right corner to the right middle. Radial 100% visits every
    // corner and closes at the top middle, for seven vertices.
    const ShapeCase cases[] = {
        {"bar 25% from the left", ProgressTimer::Type::BAR, Vec2(0, 0), Vec2(1, 0), 25.0f,
         {{0, 1}, {0, 0}, {0.25f, 1}, {0.25f, 0}}},
        {"bar 50% from the centre", ProgressTimer::Type::BAR, Vec2(0.5f, 0.5f), Vec2(1, 1), 50.0f,
         {{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
        {"bar 50% from the right edge, shifted", ProgressTimer::Type::BAR, Vec2(1, 0), Vec2(1, 0),
         50.0f, {{0.5f, 1}, {0.5f, 0}, {1, 1}, {1, 0}}},
        {"radial 25%", ProgressTimer::Type::RADIAL, Vec2(0.5f, 0.5f), Vec2(1, 1), 25.0f,
         {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}}},
        {"radial 100%", ProgressTimer::Type::RADIAL, Vec2(0.5f, 0.5f), Vec2(1, 1), 100.0f,
         {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProgressTimer* timer = whiteTimer();
        timer->setType(c.type);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        expectPoints(timer, c.points);
    }
}

TEST_F(ProgressTimerTest, RadialAtZeroIsADegenerateFan)
{
    ProgressTimer* timer = whiteTimer();
    // Going through 50 matters: a fresh timer set to 0 has no vertices, while one that had a shape
    // keeps a three-vertex fan of zero area.
    timer->setPercentage(50.0f);
    timer->setPercentage(0.0f);
    expectPoints(timer, {{0.5f, 0.5f}, {0.5f, 1}, {0.5f, 1}});
}

TEST_F(ProgressTimerTest, TextureCoordinatesFollowTheAlphaPoints)
{
    ProgressTimer* timer = bar(whiteTimer(), Vec2(0, 0), Vec2(1, 0));
    timer->setPercentage(25.0f);
    const std::vector<V2F_C4B_T2F>& v = timer->getVertices();
    // v grows downwards: the sprite's top edge is v = 0.
    EXPECT_FLOAT_EQ(v[0].texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(v[0].texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(v[3].texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(v[3].texCoords.v, 1.0f);
}

TEST_F(ProgressTimerTest, PercentagesAndMidpointsAreClamped)
{
    ProgressTimer* timer = whiteTimer();
    // Percentages clamp to 0..100 and NaN becomes 0; midpoint components clamp to 0..1, so (-1,2)
    // becomes (0,1).
    timer->setPercentage(150.0f);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5.0f);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    timer->setPercentage(40.0f);
    timer->setPercentage(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(timer->getPercentage(), 0.0f) << "not a number counts as 0";
    timer->setMidpoint(Vec2(-1.0f, 2.0f));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.0f, 1.0f));
}

TEST_F(ProgressTimerTest, ANewTimerShowsNothingUntilAnotherPercentage)
{
    ProgressTimer* timer = whiteTimer();
    // A new timer already sits at 0, so this is no change: no vertices are built and nothing is
    // drawn.
    timer->setPercentage(0.0f);
    EXPECT_EQ(timer->getVertexCount(), 0);
    showInScene(timer);
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(ProgressTimerTest, TheSameValueUpdatesNothingAndAnUnchangedCountRewritesOnlyTheLastVertex)
{
    ProgressTimer* timer = whiteTimer();
    timer->setPercentage(30.0f);
    const std::vector<Vec2> before = alphaPoints(timer);
    ASSERT_EQ(before.size(), 4u);
    // The sprite shrinks to half its width: any vertex written from now on says so.
    timer->getSprite()->setTextureRect(Rect(0, 0, kSide / 2, kSide));

    // The same value returns early, so even the narrower sprite leaves the vertices untouched.
    timer->setPercentage(30.0f);
    EXPECT_EQ(alphaPoints(timer), before) << "the same percentage rewrites nothing";

    // Radial 30% is 108° clockwise from the top: past the top-right corner at 45°, with the hit
    // point on the right edge, giving four vertices. 35% (126°) stays on that edge, so only the
    // hit point is rewritten, at x 0.5 of the old width.
    timer->setPercentage(35.0f);
    const std::vector<Vec2> after = alphaPoints(timer);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]) << "vertex " << i << " is kept while the count stays";
    EXPECT_FLOAT_EQ(before[3].x, 1.0f);
    EXPECT_FLOAT_EQ(after[3].x, 0.5f) << "the hit point is written on the narrower sprite";

    // 60% (216°) passes the bottom-right corner at 135°, giving five vertices. The rebuilt centre
    // lies at half of 0.5, which is 0.25.
    timer->setPercentage(60.0f);
    const std::vector<Vec2> rebuilt = alphaPoints(timer);
    ASSERT_EQ(rebuilt.size(), 5u);
    EXPECT_FLOAT_EQ(rebuilt[0].x, 0.25f) << "a new count rewrites every vertex";
}

TEST_F(ProgressTimerTest, ATypeChangeHidesTheTimerUntilTheNextPercentage)
{
    ProgressTimer* timer = whiteTimer();
    timer->setPercentage(50.0f);
    showInScene(timer);
    EXPECT_EQ(drawCalls(), 1);
    // Radial 50% is the centre, top middle, top-right, bottom-right and bottom middle, giving five
    // vertices; the bar below draws four.
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 5);

    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(timer->getVertexCount(), 0);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 0);

    timer->setPercentage(60.0f);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 4);
}

TEST_F(ProgressTimerTest, AHalfBarLightsTheLeftHalf)
{
    ProgressTimer* timer = bar(whiteTimer(), Vec2(0, 0), Vec2(1, 0));
    // The sprite covers x 110..210, so a bar from the left at 50% lights 110..160. Samples at 115
    // and 155 are white, and those at 165 and 205 are black.
    timer->setPercentage(50.0f);
    showInScene(timer);
    EXPECT_TRUE(glPixelIs(115, 240, kWhite, 2));
    EXPECT_TRUE(glPixelIs(155, 330, kWhite, 2));
    EXPECT_TRUE(glPixelIs(165, 284, kBlack, 2));
    EXPECT_TRUE(glPixelIs(205, 240, kBlack, 2));
}

TEST_F(ProgressTimerTest, AQuarterPieLightsTheTopRightQuarter)
{
    ProgressTimer* timer = whiteTimer();
    // The top-right quarter is x 160..210 by y 284..334.
    timer->setPercentage(25.0f);
    showInScene(timer);
    EXPECT_TRUE(glPixelIs(185, 310, kWhite, 2));
    EXPECT_TRUE(glPixelIs(135, 310, kBlack, 2));
    EXPECT_TRUE(glPixelIs(185, 258, kBlack, 2));
    EXPECT_TRUE(glPixelIs(135, 258, kBlack, 2));
}

TEST_F(ProgressTimerTest, AFreshBarTakesTheSpritesColour)
{
    // The loading gauge: a bar from the left edge, set once.
    ProgressTimer* timer = bar(whiteTimer(), Vec2(0, 0), Vec2(1, 0));
    timer->setPercentage(100.0f);
    for (const V2F_C4B_T2F& v : timer->getVertices())
        EXPECT_EQ(v.colors, Color4B(255, 255, 255, 255));
    showInScene(timer);
    EXPECT_TRUE(glPixelIs(160, 284, kWhite, 2));
}

TEST_F(ProgressTimerTest, ColourAndOpacityLiveInTheSprite)
{
    ProgressTimer* timer = bar(whiteTimer(), Vec2(0, 0), Vec2(1, 0));
    timer->setPercentage(100.0f);
    // Colour and opacity are stored on the sprite, and vertex colours are copied from the sprite
    // quad's top-left corner.
    timer->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(timer->getSprite()->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(timer->getColor(), Color3B(255, 0, 0));
    timer->setOpacity(128);
    EXPECT_EQ(timer->getSprite()->getOpacity(), 128);
    EXPECT_EQ(timer->getOpacity(), 128);
    EXPECT_EQ(timer->getVertices()[0].colors, timer->getSprite()->getQuad().tl.colors);
}

TEST_F(ProgressTimerTest, AMidpointOnTheTopEdgeSweepsNothing)
{
    ProgressTimer* timer = whiteTimer();
    // From the top edge, the sweep collapses to three copies of the top middle and lights nothing.
    timer->setMidpoint(Vec2(0.5f, 1.0f));
    timer->setPercentage(30.0f);
    expectPoints(timer, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}});
    showInScene(timer);
    EXPECT_TRUE(glPixelIs(160, 284, kBlack));
    EXPECT_TRUE(glPixelIs(185, 320, kBlack));
}

TEST_F(ProgressTimerTest, WithoutSpriteTheSizeIsZeroAndNothingIsDrawn)
{
    ProgressTimer* timer = whiteTimer();
    timer->setPercentage(50.0f);
    // Without a sprite the content size is zero, and later percentages build no vertices. create
    // still returns a timer for a null sprite.
    timer->setSprite(nullptr);
    EXPECT_EQ(timer->getContentSize().width, 0.0f);
    EXPECT_EQ(timer->getContentSize().height, 0.0f);
    EXPECT_EQ(timer->getVertexCount(), 0);
    timer->setPercentage(70.0f);
    EXPECT_EQ(timer->getVertexCount(), 0);
    showInScene(timer);
    EXPECT_EQ(drawCalls(), 0);

    ProgressTimer* empty = ProgressTimer::create(nullptr);
    ASSERT_NE(empty, nullptr);
    empty->setPercentage(20.0f);
    EXPECT_EQ(empty->getVertexCount(), 0);
}

TEST_F(ProgressTimerTest, APercentageChangeAllocatesNothing)
{
    ProgressTimer* timer = whiteTimer();
    // The first percentage builds the vertex storage outside the counted scope; the 99 changes
    // inside it must reuse that storage.
    timer->setPercentage(1.0f);
    long allocations = 0;
    {
        e2d_test::CountingScope scope;
        for (int i = 2; i <= 100; ++i)
            timer->setPercentage(static_cast<float>(i));
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(ProgressTimerTest, ARotatedSheetFrameShowsTheUprightPicture)
{
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    e2d_test::SheetWriter writer;
    writer.setTrimming(false);
    e2d_test::SheetPicture picture;
    picture.name = "quadrants";
    picture.width = 8;
    picture.height = 8;
    picture.rotated = true;
    picture.rgba = e2d_test::picturePixels(8, 8, [](int x, int y) {
        if (y < 4)
            return x < 4 ? e2d_test::kRed : e2d_test::kGreen;
        return x < 4 ? e2d_test::kBlue : kWhite;
    });
    writer.add(picture);
    writeSheet(writer, "quadrants.plist", "quadrants.png", 2);
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("quadrants.plist");
    // Nearest filtering keeps the quadrant edges sharp under the 10× scale.
    textureCache()->getTextureForKey(resources.file("quadrants.png"))->setAliasTexParameters();

    Sprite* sprite = Sprite::createWithSpriteFrameName("quadrants");
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->isTextureRectRotated());
    ProgressTimer* timer = bar(ProgressTimer::create(sprite), Vec2(0, 0), Vec2(1, 0));
    timer->setAnchorPoint(Vec2::ZERO);
    timer->setPosition(100.0f, 100.0f);
    // 8 × 8 scaled 10× spans 100..180 on screen, so the quadrant centres fall at 120 and 160 on
    // each axis.
    timer->setScale(10.0f); // 80 × 80 on screen
    timer->setPercentage(100.0f);
    showInScene(timer);
    EXPECT_TRUE(glPixelIs(120, 160, e2d_test::kRed, 2));
    EXPECT_TRUE(glPixelIs(160, 160, e2d_test::kGreen, 2));
    EXPECT_TRUE(glPixelIs(120, 120, e2d_test::kBlue, 2));
    EXPECT_TRUE(glPixelIs(160, 120, kWhite, 2));

    // A half bar from the left keeps red and blue and blacks out the right half.
    timer->setPercentage(50.0f);
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(120, 160, e2d_test::kRed, 2));
    EXPECT_TRUE(glPixelIs(120, 120, e2d_test::kBlue, 2));
    EXPECT_TRUE(glPixelIs(160, 160, kBlack, 2));
}

} // namespace
