// A steady frame of every kind of command allocates nothing on the frame thread.

#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/AllocationCounting.h"
#include "support/RenderFixture.h"

#include "RenderTestSupport.h"

namespace {

using namespace e2d;

// The base fixture's director, renderer and GL context are all this test needs.
class RendererAllocationTest : public e2d_test::RenderFixture
{
};

TEST_F(RendererAllocationTest, SteadyFrameAllocatesNothing)
{
    use2DProjection();
    // Two textures give two materials, so the quad commands break into several runs.
    const GLuint texture = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    const GLuint other = makeTexture(GL_RGBA, 1, 1, {0, 255, 255, 255});
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* uniforms =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // The 3D position program fed by meshState is what the two mesh commands draw with.
    GLProgramState* meshProgram = e2d_test::meshState(GLProgram::SHADER_3D_POSITION);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(uniforms, nullptr);
    ASSERT_NE(meshProgram, nullptr);

    // Enough quads for a draw forced by a full array and a command split into runs.
    std::vector<V3F_C4B_T2F_Quad> quads(Renderer::VBO_SIZE + 100, e2d_test::rectQuad(0, 0, 1, 1));
    // A deque of 200 commands: the renderer holds their addresses, which stay fixed, and each one
    // is re-initialised every frame without a new allocation.
    std::deque<QuadCommand> quadCommands(200);
    CustomCommand custom;
    custom.func = [] {
        DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1));
    };
    GroupCommand group;
    CustomCommand inGroup;
    inGroup.func = [] {};
    e2d_test::MeshBuffers meshBuffers(0, 0, 4, 4);
    // Two meshes with the same material exercise a mesh run of more than one command.
    MeshCommand meshes[2];
    QuadCommand oversized;

    Renderer* renderer = director()->getRenderer();
    const auto frame = [&](int number) {
        int i = 0;
        for (QuadCommand& command : quadCommands)
        {
            // Orders fall in -5 to 5 and change with the frame number, so the sort sees a
            // different input each frame: 7919 mod 11 is 10, so i = 1 in frame 3 gives (7919 + 3)
            // mod 11 = 2 and order -3.
            const float order = static_cast<float>((i * 7919 + number) % 11) - 5.0f;
            // Every 50th command uses the state with uniform values, whose material id is 0.
            GLProgramState* state = i % 50 == 0 ? uniforms : sprite;
            // quads.data() + i with up to 4 quads stays inside the vector, since i is below 200.
            command.init(order, i % 3 == 0 ? other : texture, state, BlendFunc::DISABLE,
                         quads.data() + i, 1 + i % 4, e2d_test::translation(float(i % 17), 2.0f));
            renderer->addCommand(&command);
            ++i;
        }
        // All quads in one command overflow the renderer's array, so draws are forced in the
        // middle of a command.
        oversized.init(3.0f, texture, sprite, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(),
                       static_cast<ssize_t>(quads.size()), Mat4::IDENTITY);
        renderer->addCommand(&oversized);
        custom.init(-2.0f);
        renderer->addCommand(&custom);
        group.init(1.0f);
        renderer->addCommand(&group);
        // The group's queue takes the commands added until popGroup.
        renderer->pushGroup(group.getRenderQueueID());
        inGroup.init(0.0f);
        renderer->addCommand(&inGroup);
        for (MeshCommand& mesh : meshes)
        {
            mesh.init(0.0f, 0, meshProgram, BlendFunc::DISABLE, meshBuffers.vertexBuffer,
                      meshBuffers.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                      Mat4::IDENTITY);
            renderer->addCommand(&mesh);
        }
        renderer->popGroup();
        renderer->render();
    };

    // Three warm-up frames let the renderer's containers reach their steady sizes; what they
    // allocate is not counted.
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        frame(warmUp);
    // Checks that the frames really drew, so a zero count below cannot come from drawing nothing.
    ASSERT_GT(renderer->getDrawnBatches(), 5);

    long allocations = 0;
    {
        // Only allocations made while the scope is alive are counted, i.e. during the three steady
        // frames.
        e2d_test::CountingScope scope;
        for (int steady = 3; steady < 6; ++steady)
            frame(steady);
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
