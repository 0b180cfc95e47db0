/*
 * Tests of render commands on their own and through the director's renderer: how quad and mesh
 * commands derive their material ids, the defaults of fresh commands, reuse of group queue ids, a
 * group command destroyed after the director is purged, mesh drawing on the VAO and plain paths,
 * and the mesh matrix-palette callback. Program states come from the shared GLProgramState cache,
 * so a change made to one state is seen by later lookups of the same key. GL calls are observed
 * through GLCallRecorder's per-function counts and onCall hooks, and pixels through the fixture's
 * glPixelIs.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <xxhash.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/Configuration.h"
#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/GLCallRecorder.h"
#include "support/RenderFixture.h"

#include "RenderTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::MeshBuffers;
using e2d_test::translation;
using e2d_test::Rgba;

class RenderCommandTest : public e2d_test::RenderFixture
{
protected:
    // Repeated calls with the same key return the cache's shared state.
    static GLProgramState* state(const char* key)
    {
        return GLProgramState::getOrCreateWithGLProgramName(key);
    }
};

TEST_F(RenderCommandTest, MaterialIdFollowsProgramTextureAndBlendOnly)
{
    GLProgramState* plain = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* other = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgramState* withUniforms = state(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(withUniforms, nullptr);
    // The batching case needs a state with no uniform values and one with some; the id-0 case
    // below rests on this difference.
    ASSERT_EQ(plain->getUniformCount(), 0u);
    ASSERT_GT(withUniforms->getUniformCount(), 0u);

    // The two quads differ in place and size; the cases pass one or both to show quads and count
    // stay out of the id.
    V3F_C4B_T2F_Quad quads[2] = {e2d_test::rectQuad(0, 0, 4, 4), e2d_test::rectQuad(9, 9, 1, 1)};

    QuadCommand reference;
    reference.init(0.0f, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY);
    // The expected id is XXH32 with seed 0 over four 32-bit words, 16 bytes in all: program name,
    // texture 7, blend source and blend destination.
    const std::uint32_t key[4] = {plain->getGLProgram()->getProgram(), 7u,
                                  BlendFunc::ALPHA_PREMULTIPLIED.src,
                                  BlendFunc::ALPHA_PREMULTIPLIED.dst};
    EXPECT_EQ(reference.getMaterialID(), XXH32(key, sizeof key, 0));
    // Id 0 is what a command that never batches gets, as the uniform-value case below shows, so a
    // batchable command must not hash to it.
    EXPECT_NE(reference.getMaterialID(), 0u);

    struct Case
    {
        const char* name;
        float order;
        GLuint texture;
        GLProgramState* state;
        BlendFunc blend;
        ssize_t count;
        Mat4 mv;
        bool sameAsReference;
    };
    // The first two cases change only order, matrix and quad count, none of which is hashed, so
    // their ids equal the reference; each of the last three changes one hashed word.
    const Case cases[] = {
        {"other matrix, quads and order", 5.0f, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, 2,
         translation(30, 40), true},
        {"negative order", -3.0f, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, 1, Mat4::IDENTITY,
         true},
        {"other texture", 0.0f, 8, plain, BlendFunc::ALPHA_PREMULTIPLIED, 1, Mat4::IDENTITY,
         false},
        {"other blend", 0.0f, 7, plain, BlendFunc::ALPHA_NON_PREMULTIPLIED, 1, Mat4::IDENTITY,
         false},
        {"other program", 0.0f, 7, other, BlendFunc::ALPHA_PREMULTIPLIED, 1, Mat4::IDENTITY,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuadCommand command;
        command.init(c.order, c.texture, c.state, c.blend, quads, c.count, c.mv);
        EXPECT_EQ(command.getMaterialID() == reference.getMaterialID(), c.sameAsReference);
        EXPECT_NE(command.getMaterialID(), 0u);
    }

    QuadCommand uniforms;
    uniforms.init(0.0f, 7, withUniforms, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY);
    // A state with uniform values forces id 0 whatever its texture and blend.
    EXPECT_EQ(uniforms.getMaterialID(), 0u) << "a state with uniform values never batches";

    // Re-initialising with the same material keeps the id; a new texture changes it.
    const std::uint32_t before = reference.getMaterialID();
    // Re-initialising must still refresh the quads pointer and the global order while the id stays
    // unchanged.
    reference.init(2.0f, 7, plain, BlendFunc::ALPHA_PREMULTIPLIED, quads + 1, 1, translation(1, 1));
    EXPECT_EQ(reference.getMaterialID(), before);
    EXPECT_EQ(reference.getQuads(), quads + 1);
    EXPECT_EQ(reference.getGlobalOrder(), 2.0f);
    // Texture 9 changes the second hashed word, so the id is recomputed.
    reference.init(2.0f, 9, plain, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY);
    EXPECT_NE(reference.getMaterialID(), before);
}

TEST_F(RenderCommandTest, NewCommandsHaveTheirTypeAndDefaults)
{
    QuadCommand quad;
    CustomCommand custom;
    GroupCommand group;
    MeshCommand mesh;
    RenderCommand unknown;
    EXPECT_EQ(quad.getType(), RenderCommand::Type::QUAD);
    EXPECT_EQ(custom.getType(), RenderCommand::Type::CUSTOM);
    EXPECT_EQ(group.getType(), RenderCommand::Type::GROUP);
    EXPECT_EQ(mesh.getType(), RenderCommand::Type::MESH);
    EXPECT_EQ(unknown.getType(), RenderCommand::Type::UNKNOWN);
    // A fresh quad command has id 0, blending disabled and no quads until init.
    EXPECT_EQ(quad.getMaterialID(), 0u);
    EXPECT_EQ(quad.getBlendType(), BlendFunc::DISABLE);
    EXPECT_EQ(quad.getQuadCount(), 0);

    // Without a callback, executing does nothing (and does not throw).
    custom.init(1.0f);
    custom.execute();
    int calls = 0;
    custom.func = [&calls] { ++calls; };
    custom.execute();
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderCommandTest, ReleasedGroupIdIsHandedOutBeforeANewQueue)
{
    Renderer* renderer = director()->getRenderer();
    // The fixture may already hold queues, so counts are taken relative to this start.
    const int queuesAtStart = renderer->getRenderQueueCount();

    auto first = std::make_unique<GroupCommand>();
    GroupCommand second;
    // Queue 0 is the renderer's main queue, so every group id is above it.
    EXPECT_GT(first->getRenderQueueID(), 0);
    EXPECT_GT(second.getRenderQueueID(), 0);
    EXPECT_NE(first->getRenderQueueID(), second.getRenderQueueID());
    // Neither command found a free id, so each made a new queue.
    EXPECT_EQ(renderer->getRenderQueueCount(), queuesAtStart + 2);

    // With one command alive, init gives its id back and takes it again.
    const int secondID = second.getRenderQueueID();
    second.init(0.0f);
    second.init(3.0f);
    EXPECT_EQ(second.getRenderQueueID(), secondID);
    EXPECT_EQ(second.getGlobalOrder(), 3.0f);

    const int firstID = first->getRenderQueueID();
    // Destroying the first command hands its id back; the third takes it without a new queue.
    first.reset();
    GroupCommand third;
    EXPECT_EQ(third.getRenderQueueID(), firstID);
    EXPECT_EQ(renderer->getRenderQueueCount(), queuesAtStart + 2);

    // No free id is left, so a new queue is made; with queuesAtStart queues before the test, the
    // first two commands took queuesAtStart and queuesAtStart + 1, and this one gets queuesAtStart
    // + 2.
    GroupCommand fourth;
    EXPECT_EQ(renderer->getRenderQueueCount(), queuesAtStart + 3);
    EXPECT_EQ(fourth.getRenderQueueID(), queuesAtStart + 2);
}

TEST_F(RenderCommandTest, GroupCommandDestroyedAfterThePurgeMakesNoDirector)
{
    auto group = std::make_unique<GroupCommand>();
    // end followed by mainLoop purges the director, as the ASSERT_EQ confirms.
    director()->end();
    director()->mainLoop();
    ASSERT_EQ(Director::peekInstance(), nullptr);

    // The group's destructor gives its id back; the expectation is that this does not bring a
    // director back into being.
    group.reset();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST_F(RenderCommandTest, MeshDrawsOnBothPathsAndRebindsItsBuffersOnlyWithoutVAO)
{
    use2DProjection();
    for (const bool vao : {true, false})
    {
        SCOPED_TRACE(vao ? "VAO" : "no VAO");
        // In the plain case the scope exists before the command is built and lasts the whole
        // iteration.
        std::unique_ptr<e2d_test::ScopedNoVAOSupport> noVAO;
        if (!vao)
            noVAO = std::make_unique<e2d_test::ScopedNoVAOSupport>();
        // A context without shareable VAOs counts as a failure of the VAO case, not a skip.
        if (vao && !Configuration::getInstance()->supportsShareableVAO())
        {
            ADD_FAILURE() << "the context has no VAO support";
            continue;
        }

        // With the 2D projection these are pixel coordinates: the rectangle (10, 20)-(30, 40).
        MeshBuffers buffers(10, 20, 30, 40);
        GLProgramState* state = e2d_test::meshState(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        ASSERT_NE(state, nullptr);
        MeshCommand mesh;
        mesh.init(0.0f, 0, state, BlendFunc::DISABLE, buffers.vertexBuffer, buffers.indexBuffer,
                  GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY);
        // The u_color program draws in the display colour, here opaque green.
        mesh.setDisplayColor(Vec4(0.0f, 1.0f, 0.0f, 1.0f));

        int vertexBufferBinds = 0;
        GLCallRecorder recorder;
        // Only binds of this mesh's vertex buffer to GL_ARRAY_BUFFER are counted.
        recorder.calls().BindBuffer.onCall = [&](GLenum target, GLuint buffer) {
            if (target == GL_ARRAY_BUFFER && buffer == buffers.vertexBuffer)
                ++vertexBufferBinds;
        };
        for (int frame = 0; frame < 3; ++frame)
        {
            clearScreen();
            Renderer* renderer = director()->getRenderer();
            renderer->addCommand(&mesh);
            renderer->render();
            EXPECT_EQ(renderer->getDrawnBatches(), 1);
            EXPECT_EQ(renderer->getDrawnVertices(), 6);
        }
        // On the VAO path the buffer bind and attribute pointer happen once, when the VAO is built
        // on the first frame, and later frames only bind the VAO; without a VAO each of the three
        // frames repeats them.
        EXPECT_EQ(vertexBufferBinds, vao ? 1 : 3);
        EXPECT_EQ(recorder.calls().VertexAttribPointer.count, vao ? 1 : 3);
        EXPECT_EQ(recorder.calls().GenVertexArraysOES.count, vao ? 1 : 0);
        EXPECT_EQ(mesh.getVAO() != 0, vao);

        // (10, 20) and (29, 39) are the inside corners; (30, 30), (20, 40) and (9, 30) lie just
        // past the right, top and left edges.
        EXPECT_TRUE(glPixelIs(10, 20, {0, 255, 0, 255}));
        EXPECT_TRUE(glPixelIs(29, 39, {0, 255, 0, 255}));
        EXPECT_TRUE(glPixelIs(30, 30, {0, 0, 0, 0}));
        EXPECT_TRUE(glPixelIs(20, 40, {0, 0, 0, 0}));
        EXPECT_TRUE(glPixelIs(9, 30, {0, 0, 0, 0}));
    }
}

TEST_F(RenderCommandTest, MeshSetsAPaletteCallbackOnlyWithRowsAndAPalette)
{
    // Only the third row's z is 1, so data[4 * 2 + 2] checks that the rows arrive in order.
    const std::array<Vec4, 3> palette = {Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0)};
    struct Case
    {
        const char* name;
        const Vec4* palette;
        int size;
        bool callback;
    };
    // A callback is expected only when both a row count above zero and a palette pointer are
    // given.
    const Case cases[] = {
        {"rows and a palette", palette.data(), 3, true},
        {"no rows", palette.data(), 0, false},
        {"no palette", nullptr, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh state each time: a callback, once set, stays with the shared state.
        GLProgramStateCache::destroyInstance();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
        ASSERT_NE(state, nullptr);
        UniformValue* value = state->getUniformValue("u_matrixPalette");
        ASSERT_NE(value, nullptr);
        // The palette's location filters the Uniform4fv calls below down to palette writes.
        const GLint location = value->getUniform()->location;

        MeshCommand mesh;
        // No buffers and no indices: only what batchDraw applies to the program state is observed.
        mesh.init(0.0f, 0, state, BlendFunc::DISABLE, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0,
                  Mat4::IDENTITY);
        mesh.setMatrixPalette(c.palette, c.size);

        int paletteWrites = 0;
        GLCallRecorder recorder;
        recorder.calls().Uniform4fv.onCall = [&](GLint at, GLsizei count, const GLfloat* data) {
            if (at == location)
            {
                ++paletteWrites;
                // The write covers the three rows given to setMatrixPalette.
                EXPECT_EQ(count, 3);
                EXPECT_EQ(data[4 * 2 + 2], 1.0f);
            }
        };
        mesh.batchDraw();
        EXPECT_EQ(value->usesCallback(), c.callback);
        // The skinning program keeps its palette in the program's value cache: the first write
        // of these rows reaches GL.
        EXPECT_EQ(paletteWrites, c.callback ? 1 : 0);
    }
}

TEST_F(RenderCommandTest, MeshMaterialIdFollowsWhatItsSetUpBinds)
{
    // Both meshes share this state, so any id difference comes from the command's own set-up.
    GLProgramState* state = e2d_test::meshState(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    MeshCommand a;
    MeshCommand b;
    a.init(0.0f, 3, state, BlendFunc::DISABLE, 11, 12, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
           Mat4::IDENTITY);
    b.init(1.0f, 3, state, BlendFunc::DISABLE, 11, 12, GL_TRIANGLE_STRIP, GL_UNSIGNED_SHORT, 4,
           translation(5, 5));
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID()) << "matrix, order, primitive and count are "
                                                       "not part of the set-up";
    // Depth writing is part of the id, and turning it off again restores equality, so the id is
    // recomputed from the current flags, not merely altered.
    b.setDepthWriteEnabled(true);
    EXPECT_NE(a.getMaterialID(), b.getMaterialID());
    b.setDepthWriteEnabled(false);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    // Vertex buffer 13 instead of 11 changes the id; the index buffer and texture are unchanged.
    b.init(1.0f, 3, state, BlendFunc::DISABLE, 13, 12, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
           Mat4::IDENTITY);
    EXPECT_NE(a.getMaterialID(), b.getMaterialID());
}

} // namespace
