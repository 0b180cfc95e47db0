/*
 * Tests LayerColor and LayerGradient: the state each create variant leaves, the corner colours
 * they compute, how they blend, where they fill pixels on screen, and what they report to the
 * renderer as batches and vertices. Each test runs on LayerColorTest, which starts an empty
 * running scene in SetUp, so layers added to it are drawn by step() and read back through the
 * pixel helpers. Gradient corner colours are checked against a table of vectors and opacities. A
 * subclass counts updateColor calls to show which setters recompute the corners.
 */
#include "platform/linux/GL.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Configuration.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Scene.h"
#include "support/LogLines.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::Rgba;

// Per-channel tolerance for colorNear, enough to absorb rounding in values such as 128 / 255.0f.
constexpr float kEpsilon = 1e-5f;

::testing::AssertionResult colorNear(const Color4F& actual, const Color4F& expected)
{
    // Passes only when all four channels are within kEpsilon. On failure both colours are printed,
    // so a table row shows which channel drifted.
    if (std::fabs(actual.r - expected.r) <= kEpsilon && std::fabs(actual.g - expected.g) <= kEpsilon
        && std::fabs(actual.b - expected.b) <= kEpsilon
        && std::fabs(actual.a - expected.a) <= kEpsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
           << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
           << expected.a << ")";
}

class LayerColorTest : public e2d_test::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // A fatal failure in the base SetUp leaves the director unusable, so no scene is started.
        if (HasFatalFailure())
            return;
        // This scene stays the running scene for the whole test, so children added later are drawn
        // by step().
        scene = runEmptyScene();
    }

    Renderer* renderer() const { return director()->getRenderer(); }

    Scene* scene = nullptr;
};

TEST_F(LayerColorTest, CreateTakesTheColourItsAlphaAndTheWindow)
{
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    // With no size given, the layer takes the window size, which the fixture sets to 320 × 568.
    EXPECT_TRUE(layer->getContentSize().equals(Size(320, 568)));
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getDisplayedOpacity(), 128);
    EXPECT_EQ(layer->getColor(), Color3B(0, 0, 0));
    // All four corners carry one colour with alpha scaled to 0..1, so 128 becomes about 0.502.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(colorNear(layer->getSquareColors()[i], Color4F(0, 0, 0, 128 / 255.0f))) << i;
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(
                                         GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    // The position therefore names the lower left corner, which the pixel checks in
    // ContentSizeMovesTheFilledArea rely on.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setTag(4);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 4>");

    // The argument-less create gives a transparent black layer, opacity 0.
    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getOpacity(), 0);
    EXPECT_EQ(plain->getColor(), Color3B(0, 0, 0));
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    LayerColor* sized = LayerColor::create(Color4B(10, 20, 30, 40), 100, 50);
    EXPECT_TRUE(sized->getContentSize().equals(Size(100, 50)));
    EXPECT_EQ(sized->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(sized->getOpacity(), 40);
}

// A layer made with new and not yet initialised blends as premultiplied; initWithColor switches it
// to non-premultiplied. Because it bypasses create, it is released by hand at the end.
TEST_F(LayerColorTest, BlendIsPremultipliedUntilInitWithColor)
{
    auto* layer = new LayerColor();
    EXPECT_EQ(layer->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    layer->initWithColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(layer->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    layer->setBlendFunc(BlendFunc::ADDITIVE);
    // Reading the blend through the BlendProtocol interface must give the same value as through
    // the layer.
    BlendProtocol* blending = layer;
    EXPECT_EQ(blending->getBlendFunc(), BlendFunc::ADDITIVE);
    layer->release();
}

// Worked number: white seen through black at alpha 128 leaves 255 × (1 − 128/255) = 127. Rounding
// in the blend may give 128, hence the range, and the equal channels show the result is grey.
TEST_F(LayerColorTest, HalfBlackOverWhiteIsMiddleGrey)
{
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
    step();
    const Rgba grey = pixel(160, 284);
    EXPECT_GE(grey[0], 127);
    EXPECT_LE(grey[0], 128);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[0], grey[2]);
}

// The layer at (20, 30), 100 × 50, fills x 20..119 and y 30..79. So (118, 78) is inside, (150, 50)
// lies to its right and (50, 90) lies above it.
TEST_F(LayerColorTest, ContentSizeMovesTheFilledArea)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 100, 50);
    layer->setPosition(Vec2(20, 30));
    scene->addChild(layer);
    step();
    // The director clears to opaque black.
    EXPECT_TRUE(pixelNear(21, 31, e2d_test::kRed, 0));
    EXPECT_TRUE(pixelNear(118, 78, e2d_test::kRed, 0));
    EXPECT_TRUE(pixelNear(150, 50, e2d_test::kBlack, 0));
    EXPECT_TRUE(pixelNear(50, 90, e2d_test::kBlack, 0));

    // Now x 20..219 and y 30..129: (150, 50) and (50, 120) fall inside and (221, 50) falls
    // outside.
    layer->setContentSize(Size(200, 100));
    step();
    EXPECT_TRUE(pixelNear(150, 50, e2d_test::kRed, 0));
    EXPECT_TRUE(pixelNear(50, 120, e2d_test::kRed, 0));
    EXPECT_TRUE(pixelNear(221, 50, e2d_test::kBlack, 0));
}

TEST_F(LayerColorTest, ScaleAndRotationApplyToTheCornersOnTheCpu)
{
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 100, 100);
    layer->setPosition(Vec2(100, 100));
    layer->setScale(0.5f);
    scene->addChild(layer);
    step();
    // Half the size about the centre (150, 150): (125, 125)-(175, 175).
    const Vec3* corners = layer->getTransformedVertices();
    // Index 0 is the lower left corner and index 3 the upper right, computed on the CPU rather
    // than by the shader.
    EXPECT_NEAR(corners[0].x, 125.0f, 1e-3f);
    EXPECT_NEAR(corners[0].y, 125.0f, 1e-3f);
    EXPECT_NEAR(corners[3].x, 175.0f, 1e-3f);
    EXPECT_NEAR(corners[3].y, 175.0f, 1e-3f);
    // (130, 130) lies inside the scaled square (125..175); (120, 120) lies outside it.
    EXPECT_TRUE(pixelNear(130, 130, e2d_test::kGreen, 0));
    EXPECT_TRUE(pixelNear(120, 120, e2d_test::kBlack, 0));
}

TEST_F(LayerColorTest, EachLayerCountsOneDrawCallAndFourVertices)
{
    step();
    // The empty scene alone submits no batch.
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    scene->addChild(LayerGradient::create());
    step();
    // Each layer, plain or gradient, adds one batch of four vertices: 2 batches and 8 vertices.
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    EXPECT_EQ(renderer()->getDrawnVertices(), 8);
}

// A textured quad batch followed by a layer, rendered on both renderer paths. The root is visited
// directly with the chosen renderer rather than through the running scene. The green quad covers
// 0..100, the red layer covers 150..200, and (140, 175) lies outside both, so it must keep the
// cleared colour.
TEST_F(LayerColorTest, ALayerDrawsRightAfterAQuadBatchOnBothPaths)
{
    use2DProjection();
    const GLuint white = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprite, nullptr);
    V3F_C4B_T2F_Quad quad = e2d_test::rectQuad(0, 0, 100, 100, Color4B(0, 255, 0, 255));
    QuadCommand command;

    Node* root = Node::create();
    root->addChild(e2d_test::CommandNode::create(
                       {&command},
                       [&](Renderer*, const Mat4&) {
                           // Initialised during the node's draw, with blending off and an identity
                           // matrix, so the quad lands in window coordinates under the 2D
                           // projection.
                           command.init(0.0f, white, sprite, BlendFunc::DISABLE, &quad, 1,
                                        Mat4::IDENTITY);
                       }),
                   0);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 50, 50);
    layer->setPosition(Vec2(150, 150));
    root->addChild(layer, 1);

    for (const bool vao : {true, false})
    {
        SCOPED_TRACE(vao ? "VAO" : "plain");
        const e2d_test::RendererOnPath onPath(vao, renderer());
        Renderer* target = onPath.get();
        ASSERT_EQ(target->usesVAO(), vao);
        // Cleared on each pass so pixels left by the VAO pass cannot satisfy the plain pass.
        clearScreen();
        root->visit(target, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        target->render();
        EXPECT_TRUE(glPixelIs(50, 50, e2d_test::kGreen));
        EXPECT_TRUE(glPixelIs(175, 175, e2d_test::kRed));
        EXPECT_TRUE(glPixelIs(140, 175, e2d_test::kClear));
        // Switching from the quad batch to the layer's draw must leave no GL error on either path.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Gradients

using LayerGradientTest = LayerColorTest;

TEST_F(LayerGradientTest, TheStartColourBecomesTheNodesColourAtFullOpacity)
{
    LayerGradient* gradient =
        LayerGradient::create(Color4B(255, 0, 0, 200), Color4B(0, 0, 255, 100));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    // The node opacity starts at 255, while the two end opacities are kept apart as start and end
    // opacity.
    EXPECT_EQ(gradient->getOpacity(), 255);
    EXPECT_EQ(gradient->getStartOpacity(), 200);
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(gradient->getEndOpacity(), 100);
    EXPECT_EQ(gradient->getVector(), Vec2(0, -1));
    EXPECT_TRUE(gradient->isCompressedInterpolation());
    EXPECT_TRUE(gradient->getContentSize().equals(Size(320, 568)));
    EXPECT_EQ(gradient->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    gradient->setTag(9);
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = 9>");

    gradient->setStartColor(Color3B(0, 255, 0));
    // The start colour and the node colour are one value, so setting either changes both.
    EXPECT_EQ(gradient->getColor(), Color3B(0, 255, 0));

    LayerGradient* plain = LayerGradient::create();
    EXPECT_EQ(plain->getColor(), Color3B(0, 0, 0));
    EXPECT_EQ(plain->getEndColor(), Color3B(0, 0, 0));
    // The argument-less create runs black to black with both end opacities at 255.
    EXPECT_EQ(plain->getStartOpacity(), 255);
    EXPECT_EQ(plain->getEndOpacity(), 255);
}

struct CornerCase
{
    const char* name;
    Vec2 vector;
    // Node opacity, set after create, which scales both end alphas.
    std::uint8_t opacity;
    // Weights of the start colour at the corners (0,0), (w,0), (0,h), (w,h); -1: one colour.
    float weights[4];
};

/** Its row in test names and messages. */
void PrintTo(const CornerCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayerGradientCornerTest : public LayerColorTest,
                                public ::testing::WithParamInterface<CornerCase>
{
};

TEST_P(LayerGradientCornerTest, CornerColoursFollowTheVector)
{
    const CornerCase& c = GetParam();
    // Red at full alpha to blue at alpha 128.
    LayerGradient* gradient =
        LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 128), c.vector);
    // Set after create so the corners are recomputed with the new opacity.
    gradient->setOpacity(c.opacity);

    const float opacity = c.opacity / 255.0f;
    const Color4F start(1, 0, 0, opacity * 255 / 255.0f);
    const Color4F end(0, 0, 1, opacity * 128 / 255.0f);
    for (int i = 0; i < 4; ++i)
    {
        const float w = c.weights[i];
        // A negative weight expects the start colour at the node opacity alone. Otherwise the
        // expectation is end + (start − end) × w. For example, w = 0.5 at opacity 255 gives red
        // 0.5, blue 0.5 and alpha (1 + 0.502) / 2 ≈ 0.751.
        const Color4F expected = w < 0.0f ? Color4F(1, 0, 0, opacity)
                                          : Color4F(end.r + (start.r - end.r) * w, 0,
                                                    end.b + (start.b - end.b) * w,
                                                    end.a + (start.a - end.a) * w);
        EXPECT_TRUE(colorNear(gradient->getSquareColors()[i], expected)) << "corner " << i;
    }
}

// (0, 1) and (30, 30) give the same weights, so only the vector's direction counts, not its
// length. The zero vector yields one colour at any opacity, and halving the opacity leaves the
// weights unchanged.
INSTANTIATE_TEST_SUITE_P(
    Vectors, LayerGradientCornerTest,
    ::testing::Values(CornerCase{"Down", Vec2(0, -1), 255, {0, 0, 1, 1}},
                      CornerCase{"Diagonal", Vec2(1, 1), 255, {1, 0.5f, 0.5f, 0}},
                      CornerCase{"LongDiagonal", Vec2(30, 30), 255, {1, 0.5f, 0.5f, 0}},
                      CornerCase{"Left", Vec2(-1, 0), 255, {0, 1, 0, 1}},
                      CornerCase{"Zero", Vec2(0, 0), 255, {-1, -1, -1, -1}},
                      CornerCase{"HalfOpacityScalesBothAlphas", Vec2(0, -1), 128, {0, 0, 1, 1}},
                      CornerCase{"ZeroAtHalfOpacity", Vec2(0, 0), 128, {-1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST_F(LayerGradientTest, TheDefaultVectorPutsTheStartOnTopAndTheEndAtTheBottom)
{
    scene->addChild(LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255)));
    step();
    // Row 567 is the top of the 568-high window and takes the start colour; row 0 takes the end
    // colour. Row 284 lies about halfway and mixes the two nearly equally.
    EXPECT_TRUE(pixelNear(160, 567, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(5, 567, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(160, 0, Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(315, 0, Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(160, 284, Rgba{128, 0, 127, 255}));
}

/** Counts the corner-colour updates. */
class CountingGradient : public LayerGradient
{
public:
    // Built like the library's factory. The test resets updates after adding the layer, so calls
    // made during init or addChild are not counted.
    static CountingGradient* create()
    {
        auto* layer = new CountingGradient();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void updateColor() override
    {
        ++updates;
        // Defers to the base, so the corners are still computed while being counted.
        LayerGradient::updateColor();
    }
    int updates = 0;
};

// Position, size, scale and two drawn frames must leave the corners alone. Each of the five
// colour, opacity, end-colour, vector and start-colour setters must recompute them exactly once,
// for a total of 5.
TEST_F(LayerGradientTest, CornersChangeOnlyWithColourOpacityEndColourOrVector)
{
    CountingGradient* gradient = CountingGradient::create();
    scene->addChild(gradient);
    gradient->updates = 0;
    gradient->setPosition(Vec2(3, 4));
    gradient->setContentSize(Size(10, 10));
    gradient->setScale(2.0f);
    step(2);
    EXPECT_EQ(gradient->updates, 0);

    gradient->setColor(Color3B(1, 2, 3));
    gradient->setOpacity(7);
    gradient->setEndColor(Color3B(4, 5, 6));
    gradient->setVector(Vec2(1, 0));
    gradient->setStartColor(Color3B(9, 9, 9));
    EXPECT_EQ(gradient->updates, 5);
}

// Zero, NaN and infinite components all count as having no direction. Each setVector logs one line
// containing "no direction" and paints all corners in the start colour at full alpha.
TEST_F(LayerGradientTest, AVectorWithoutDirectionGivesOneColourWithALogLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vec2& vector : {Vec2(0, 0), Vec2(nan, 1), Vec2(inf, 0), Vec2(1, -inf)})
    {
        SCOPED_TRACE(std::to_string(vector.x) + ", " + std::to_string(vector.y));
        LayerGradient* gradient =
            LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
        // Made after create, so only the setVector line is counted.
        e2d_test::LogLines log;
        gradient->setVector(vector);
        EXPECT_EQ(log.countContaining("no direction"), 1) << log.joined();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(colorNear(gradient->getSquareColors()[i], Color4F(1, 0, 0, 1))) << i;
    }
    e2d_test::LogLines log;
    // Passing a directionless vector to create logs the same single line.
    LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, 0));
    EXPECT_EQ(log.countContaining("no direction"), 1) << log.joined();
}

} // namespace
