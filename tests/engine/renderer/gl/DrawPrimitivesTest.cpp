/*
 * Checks the immediate-mode primitive helpers against GL: exact pixel coverage of a solid
 * rectangle, one draw call and batch per polygon, lazy lookup of the shared program and its
 * uniform locations, the null-points guard, and correct drawing right after a renderer flush on
 * both the VAO and plain paths. The fixture sets a 2D projection, clears the screen and forces
 * GL_ONE, GL_ZERO blending so pixels compare exactly. countPixels reads back an area and counts
 * exact colour matches.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <vector>

#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/GLCallRecorder.h"
#include "support/RenderFixture.h"

namespace {

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::Rgba;
using e2d_test::kRed;
using e2d_test::kGreen;
using e2d_test::kWhite;
using e2d_test::kClear;

class DrawPrimitivesTest : public e2d_test::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        use2DProjection();
        clearScreen();
        // Replacement blending makes every drawn pixel exactly its colour, so exact Rgba
        // comparisons hold.
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    }

    Renderer* renderer() const { return director()->getRenderer(); }

    /** Pixels of `colour` in the area (0, 0)-(width, height). */
    int countPixels(int width, int height, const Rgba& colour) const
    {
        const std::vector<std::uint8_t> area = readPixels(0, kHeight - height, width, height);
        int count = 0;
        // Four bytes per pixel in RGBA order; the i + 3 bound keeps a trailing partial pixel from
        // being read past the end.
        for (std::size_t i = 0; i + 3 < area.size(); i += 4)
        {
            const Rgba pixel{area[i], area[i + 1], area[i + 2], area[i + 3]};
            count += pixel == colour ? 1 : 0;
        }
        return count;
    }
};

TEST_F(DrawPrimitivesTest, SolidRectCoversExactlyItsPixels)
{
    DrawPrimitives::drawSolidRect(Vec2(10, 20), Vec2(50, 40), Color4F(1, 0, 0, 1));

    // The rectangle (10, 20)-(50, 40) is 40 wide and 20 tall, so exactly 800 red pixels means the
    // far edges x = 50 and y = 40 are excluded, as the clear probes below confirm.
    EXPECT_EQ(countPixels(64, 64, kRed), 40 * 20);
    struct Case
    {
        int x;
        int y;
        Rgba colour;
    };
    // (10, 20) and (49, 39) are the first and last covered pixels; each clear case sits one pixel
    // outside one edge.
    const Case cases[] = {
        {10, 20, kRed}, {49, 39, kRed}, {30, 30, kRed}, {9, 30, kClear},
        {50, 30, kClear}, {30, 19, kClear}, {30, 40, kClear},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(glPixelIs(c.x, c.y, c.colour));
}

TEST_F(DrawPrimitivesTest, PolygonOfNPointsCountsOneBatchAndNVertices)
{
    const std::vector<Vec2> points = {Vec2(100, 100), Vec2(140, 100), Vec2(150, 130),
                                      Vec2(120, 150), Vec2(95, 130),  Vec2(96, 120),
                                      Vec2(97, 110),  Vec2(98, 105)};
    // Each pass draws the first n points, and must add one batch and n vertices, since a triangle
    // fan submits every point once.
    for (unsigned int n : {3u, 5u, 8u})
    {
        SCOPED_TRACE(n);
        // The counters are cumulative, so values taken before each draw are compared with the
        // values after it.
        const ssize_t batches = renderer()->getDrawnBatches();
        const ssize_t vertices = renderer()->getDrawnVertices();
        GLCallRecorder recorder;
        DrawPrimitives::drawSolidPoly(points.data(), n, Color4F(0, 1, 0, 1));
        EXPECT_EQ(renderer()->getDrawnBatches(), batches + 1);
        EXPECT_EQ(renderer()->getDrawnVertices(), vertices + static_cast<ssize_t>(n));
        ASSERT_EQ(recorder.calls().DrawArrays.count, 1);
        // DrawArrays.last holds the arguments of the latest call: element 0 is the mode and
        // element 2 the vertex count.
        EXPECT_EQ(std::get<0>(recorder.calls().DrawArrays.last), GLenum(GL_TRIANGLE_FAN));
        EXPECT_EQ(std::get<2>(recorder.calls().DrawArrays.last), static_cast<GLsizei>(n));
    }
    // (120, 120) lies inside the five-point polygon, so green there shows the fans reached the
    // framebuffer.
    EXPECT_TRUE(glPixelIs(120, 120, kGreen));
}

TEST_F(DrawPrimitivesTest, AfterFreeTheNextDrawLooksTheProgramUpAgain)
{
    const Vec2 from(0, 0);
    const Vec2 to(8, 8);
    // Creating the cache before the recorder exists keeps the cache's own GL calls out of the
    // counts below.
    GLProgramCache::getInstance();
    {
        GLCallRecorder recorder;
        DrawPrimitives::drawSolidRect(from, to, Color4F(1, 0, 0, 1));
        EXPECT_EQ(recorder.calls().GetUniformLocation.count, 2) << "u_color and u_pointSize";
        recorder.clearCounts();
        // The second draw reuses the stored locations, so no lookup reaches GL.
        DrawPrimitives::drawSolidRect(from, to, Color4F(1, 0, 0, 1));
        EXPECT_EQ(recorder.calls().GetUniformLocation.count, 0);
    }
    ASSERT_NE(DrawPrimitives::getProgram(), nullptr);

    // free drops the program pointer, so the next draw must fetch the program and both locations
    // again.
    DrawPrimitives::free();
    EXPECT_EQ(DrawPrimitives::getProgram(), nullptr);
    {
        GLCallRecorder recorder;
        DrawPrimitives::drawSolidRect(from, to, Color4F(1, 0, 0, 1));
        EXPECT_EQ(recorder.calls().GetUniformLocation.count, 2);
    }

    // After the program cache is rebuilt, the primitives use the new cache's program.
    DrawPrimitives::free();
    // With the program freed and the cache destroyed, the next draw must take its program from a
    // newly built cache, and the comparison below shows no stale pointer was kept.
    GLProgramCache::destroyInstance();
    clearScreen();
    DrawPrimitives::drawSolidRect(Vec2(20, 20), Vec2(30, 30), Color4F(0, 1, 0, 1));
    EXPECT_EQ(DrawPrimitives::getProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
    EXPECT_TRUE(glPixelIs(25, 25, kGreen));
}

TEST_F(DrawPrimitivesTest, NullPointsDrawNothing)
{
    // LogLines captures log output for its scope; exactly one line naming drawSolidPoly is
    // expected for the rejected call.
    e2d_test::LogLines log;
    const ssize_t batches = renderer()->getDrawnBatches();
    GLCallRecorder recorder;
    // Null points with a count of 4 must return before any draw call or batch count.
    DrawPrimitives::drawSolidPoly(nullptr, 4, Color4F(1, 0, 0, 1));
    EXPECT_EQ(recorder.calls().DrawArrays.count, 0);
    EXPECT_EQ(renderer()->getDrawnBatches(), batches);
    EXPECT_EQ(log.countContaining("drawSolidPoly"), 1) << log.joined();
}

TEST_F(DrawPrimitivesTest, RectangleDrawnRightAfterARendererFlushIsCorrect)
{
    // A white 1x1 texture makes the quad's pixels exactly white.
    GLuint white = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprite, nullptr);
    V3F_C4B_T2F_Quad quad = e2d_test::rectQuad(10, 10, 20, 20);

    for (const bool vao : {true, false})
    {
        SCOPED_TRACE(vao ? "VAO path" : "plain path");
        // The same sequence runs once with vertex array objects and once without; onPath supplies
        // the renderer used for that path in the loop body.
        const e2d_test::RendererOnPath onPath(vao, renderer());
        Renderer* target = onPath.get();
        clearScreen();
        // The commands are locals declared before render(), so they stay valid while the renderer
        // draws them.
        QuadCommand quads;
        quads.init(0.0f, white, sprite, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
        CustomCommand rect;
        rect.init(0.0f);
        rect.func = [] {
            DrawPrimitives::drawSolidRect(Vec2(40, 10), Vec2(60, 30), Color4F(1, 0, 0, 1));
        };
        // The quad is queued before the custom command, so the rectangle draws straight after the
        // quad batch.
        target->addCommand(&quads);
        target->addCommand(&rect);
        target->render();
        // And once more straight after the render.
        DrawPrimitives::drawSolidRect(Vec2(70, 10), Vec2(80, 30), Color4F(0, 1, 0, 1));

        EXPECT_TRUE(glPixelIs(15, 15, kWhite));
        EXPECT_TRUE(glPixelIs(45, 25, kRed));
        EXPECT_TRUE(glPixelIs(75, 25, kGreen));
        // Each exact count matches its shape's area (20x20, 10x20, 20x20), so no shape was lost,
        // clipped or drawn in the wrong colour.
        EXPECT_EQ(countPixels(100, 40, kRed), 20 * 20);
        EXPECT_EQ(countPixels(100, 40, kGreen), 10 * 20);
        EXPECT_EQ(countPixels(100, 40, kWhite), 20 * 20);
    }
}

} // namespace
