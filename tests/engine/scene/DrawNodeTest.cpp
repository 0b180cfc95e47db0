/*
 * Checks DrawNode's polygon triangulation by reading its vertex array directly. A polygon of n
 * corners gives a fill fan of 3(n − 2) vertices plus two triangles per edge (6n), so 9n − 6 in
 * all; the square gives 6 + 24 = 30. It also checks capacity growth, colour conversion, rejected
 * input, upload behaviour and rendered pixels on both the VAO and the plain path.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "scene/DrawNode.h"
#include "support/GLCallRecorder.h"
#include "support/NoVAOSupport.h"

#include "EffectTestSupport.h"

using namespace e2d;
using e2d_test::kBlack;
using e2d_test::kGreen;
using e2d_test::kRed;
using e2d_test::LogLines;

namespace {

// Counter-clockwise, so each corner's offset points into the square: (1, 1), (−1, 1), (−1, −1),
// (1, −1).
const Vec2 kSquare[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
// At each right-angled corner, moving by w × offset shifts both adjacent edges by exactly w; the
// offsets point inward.
const Vec2 kOffsets[] = {Vec2(1, 1), Vec2(-1, 1), Vec2(-1, -1), Vec2(1, -1)};
const Color4F kFill(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kBorder(0.0f, 1.0f, 0.0f, 1.0f);
// The byte forms of kFill and kBorder, as stored in the vertices.
const Color4B kFillBytes(255, 0, 0, 255);
const Color4B kBorderBytes(0, 255, 0, 255);

class DrawNodeTest : public e2d_test::EffectFixture
{
protected:
    static void expectVertex(const V2F_C4B_T2F& v, const Vec2& position, const Color4B& colour,
                             const Vec2& texCoord, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_NEAR(v.vertices.x, position.x, 1e-5);
        EXPECT_NEAR(v.vertices.y, position.y, 1e-5);
        EXPECT_EQ(v.colors, colour);
        EXPECT_NEAR(v.texCoords.u, texCoord.x, 1e-5);
        EXPECT_NEAR(v.texCoords.v, texCoord.y, 1e-5);
    }

    /** The fill fan and the first edge's two triangles for a band of half-width `w` around the
     *  corners moved by −inset × offset. */
    static void expectSquare(const DrawNode* node, float inset, float w, const Color4B& band,
                             bool outline)
    {
        // 6 fan vertices followed by 4 edges × 6 band vertices.
        ASSERT_EQ(node->getVertexCount(), 30);
        const V2F_C4B_T2F* v = node->getVertices();
        const Vec2 zero(0, 0);
        // The fan pivots on corner 0: triangles (0, 1, 2) and (0, 2, 3).
        const int fan[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k)
            {
                const int corner = fan[t][k];
                expectVertex(v[t * 3 + k], kSquare[corner] - kOffsets[corner] * inset, kFillBytes,
                             zero, "fill");
            }
        // Edge 0 runs from corner 0 to corner 1; its normal (0, 1) is corner 0's next normal.
        const Vec2 n(0, 1);
        // Inner corners sit w inside the edge and outer corners w outside it, so the band is 2w
        // wide and centred on the outline.
        const Vec2 inner0 = kSquare[0] - kOffsets[0] * w;
        const Vec2 inner1 = kSquare[1] - kOffsets[1] * w;
        const Vec2 outer0 = kSquare[0] + kOffsets[0] * w;
        const Vec2 outer1 = kSquare[1] + kOffsets[1] * w;
        // With a border, the inner side carries −n and the outer side n. Without one, the inner
        // side carries zero.
        const Vec2 innerTex = outline ? -n : zero;
        expectVertex(v[6], inner0, band, innerTex, "edge inner 0");
        expectVertex(v[7], inner1, band, innerTex, "edge inner 1");
        expectVertex(v[8], outer1, band, n, "edge outer 1");
        expectVertex(v[9], inner0, band, innerTex, "edge inner 0 again");
        expectVertex(v[10], outer0, band, n, "edge outer 0");
        expectVertex(v[11], outer1, band, n, "edge outer 1 again");
    }

    /** A filled red square of 100 points with a green border 2 points wide, at the centre. */
    void drawBorderedSquare(bool expectVAO)
    {
        DrawNode* node = DrawNode::create();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->usesVAO(), expectVAO);
        // A 100-point square centred at (160, 284). Its left edge at x 110 gets a band from 108 to
        // 112.
        const Vec2 square[] = {Vec2(110, 234), Vec2(210, 234), Vec2(210, 334), Vec2(110, 334)};
        node->drawPolygon(square, 4, kFill, 2.0f, kBorder);
        Scene* scene = Scene::create();
        scene->addChild(node);
        show(scene);
        EXPECT_TRUE(glPixelIs(160, 284, kRed, 2));
        EXPECT_TRUE(glPixelIs(120, 250, kRed, 2));
        EXPECT_TRUE(glPixelIs(110, 284, kGreen, 2)) << "the border runs along the edge";
        EXPECT_TRUE(glPixelIs(160, 333, kGreen, 2));
        // 106 is 4 points from the edge, beyond the 2-point band.
        EXPECT_TRUE(glPixelIs(106, 284, kBlack)) << "no farther than the border width";
        EXPECT_TRUE(glPixelIs(160, 200, kBlack));
        EXPECT_EQ(drawCalls(), 1);
        // One draw of 9 × 4 − 6 = 30 vertices.
        EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 30);
    }
};

TEST_F(DrawNodeTest, CreateUsesTheLengthProgramAndRoomFor512)
{
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getCapacity(), 512);
    EXPECT_EQ(node->getVertexCount(), 0);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(node->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(
                  GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
}

// Without a border, the fill shrinks by 0.5 and a half-point band in the fill colour straddles the
// outline.
TEST_F(DrawNodeTest, WithoutBorderTheFillIsInsetAndTheBandIsHalfAPointInTheFillColour)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    expectSquare(node, 0.5f, 0.5f, kFillBytes, false);
}

TEST_F(DrawNodeTest, ABorderOfWidthTwoSpansTwiceTheOffsetInTheBorderColour)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kSquare, 4, kFill, 2.0f, kBorder);
    expectSquare(node, 0.0f, 2.0f, kBorderBytes, true);
}

TEST_F(DrawNodeTest, ClearAlphaOrZeroWidthIsNoBorder)
{
    DrawNode* clearBorder = DrawNode::create();
    // A border with alpha 0 is treated like width 0, even at width 2.
    clearBorder->drawPolygon(kSquare, 4, kFill, 2.0f, Color4F(0, 1, 0, 0));
    expectSquare(clearBorder, 0.5f, 0.5f, kFillBytes, false);
    DrawNode* thin = DrawNode::create();
    thin->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    expectSquare(thin, 0.5f, 0.5f, kFillBytes, false);
}

TEST_F(DrawNodeTest, ColoursOutsideTheByteRangeSaturate)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kSquare, 4, Color4F(2.0f, -1.0f, std::nanf(""), 0.5f), 0.0f, kBorder);
    // 2.0 → 255, −1 → 0, NaN → 0, and 0.5 × 255 = 127.5 → 127.
    EXPECT_EQ(node->getVertices()[0].colors, Color4B(255, 0, 0, 127));
}

TEST_F(DrawNodeTest, CapacityDoublesOrGrowsByTheRequest)
{
    DrawNode* node = DrawNode::create();
    for (int i = 0; i < 17; ++i)
        node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    // 17 squares × 30 = 510 still fit in 512. The eighteenth needs 540, so the capacity doubles to
    // 1024.
    EXPECT_EQ(node->getVertexCount(), 510);
    EXPECT_EQ(node->getCapacity(), 512);
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    EXPECT_EQ(node->getVertexCount(), 540);
    EXPECT_EQ(node->getCapacity(), 1024);

    // 200 corners need 1794 vertices: more than the capacity itself.
    std::vector<Vec2> circle;
    for (int i = 0; i < 200; ++i)
    {
        const float a = static_cast<float>(i) * 6.2831853f / 200.0f;
        circle.emplace_back(50.0f * std::cos(a), 50.0f * std::sin(a));
    }
    DrawNode* big = DrawNode::create();
    big->drawPolygon(circle.data(), 200, kFill, 1.0f, kBorder);
    // 9 × 200 − 6 = 1794 exceeds double the capacity (1024), so the capacity grows by the request
    // instead: 512 + 1794.
    EXPECT_EQ(big->getVertexCount(), 1794);
    EXPECT_EQ(big->getCapacity(), 512 + 1794);
}

TEST_F(DrawNodeTest, ClearKeepsTheStorage)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    const V2F_C4B_T2F* storage = node->getVertices();
    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0);
    node->drawPolygon(kSquare, 4, kFill, 2.0f, kBorder);
    // Same pointer: clear resets the count but neither frees nor reallocates the array.
    EXPECT_EQ(node->getVertices(), storage);
    EXPECT_EQ(node->getCapacity(), 512);
    expectSquare(node, 0.0f, 2.0f, kBorderBytes, true);
}

TEST_F(DrawNodeTest, AFilledBorderedSquareOnTheVAOPath)
{
    drawBorderedSquare(Configuration::getInstance()->supportsShareableVAO());
}

TEST_F(DrawNodeTest, AFilledBorderedSquareOnThePlainPath)
{
    // Forces the plain path for this scope, so create must choose no VAO.
    e2d_test::ScopedNoVAOSupport noVAO;
    drawBorderedSquare(false);
}

TEST_F(DrawNodeTest, OnlyAChangedNodeUploadsAndThenItsWholeCapacity)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    Scene* scene = Scene::create();
    scene->addChild(node);
    show(scene);

    e2d_test::GLCallRecorder recorder;
    stepFrames(1);
    // The recorder starts after the first frame, so these counts cover only later frames.
    EXPECT_EQ(recorder.calls().BufferData.count, 0) << "a clean frame uploads nothing";
    EXPECT_EQ(recorder.calls().DrawArrays.count, 1);

    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    stepFrames(1);
    EXPECT_EQ(recorder.calls().BufferData.count, 1);
    // The upload is the whole 512-vertex capacity, not just the 60 vertices in use.
    EXPECT_EQ(std::get<1>(recorder.calls().BufferData.last),
              static_cast<GLsizeiptr>(512 * sizeof(V2F_C4B_T2F)));
}

TEST_F(DrawNodeTest, AnEmptyNodeStillIssuesItsDrawOfNoVertex)
{
    Scene* scene = Scene::create();
    scene->addChild(DrawNode::create());
    show(scene);
    // The draw is issued even with no vertices, and nothing reaches the screen.
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 0);
    EXPECT_TRUE(glPixelIs(160, 284, kBlack));
}

TEST_F(DrawNodeTest, PolygonsThatCannotBeDrawnAreIgnoredWithALogLine)
{
    DrawNode* node = DrawNode::create();
    LogLines lines;
    node->drawPolygon(kSquare, 2, kFill, 0.0f, kBorder);
    node->drawPolygon(kSquare, 0, kFill, 0.0f, kBorder);
    node->drawPolygon(kSquare, -3, kFill, 0.0f, kBorder);
    node->drawPolygon(nullptr, 4, kFill, 0.0f, kBorder);
    // Fewer than 3 corners, including negative counts and a null array, each log one line and add
    // nothing.
    EXPECT_EQ(lines.countContaining("needs at least 3 corners"), 4) << lines.joined();
    // Counts whose vertices do not fit are refused before a corner is read.
    node->drawPolygon(kSquare, INT_MAX / 4, kFill, 0.0f, kBorder);
    node->drawPolygon(kSquare, 20000000, kFill, 0.0f, kBorder);
    EXPECT_EQ(lines.lines().size(), 6u) << lines.joined();
    EXPECT_EQ(node->getVertexCount(), 0);
    EXPECT_EQ(node->getCapacity(), 512);
}

} // namespace
