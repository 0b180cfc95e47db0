// Counts heap allocations made by C++ code on the test's own thread while a frame renders. The
// global operator new and delete are replaced for the whole test program (malloc underneath, so
// the sanitizers still watch the memory); counting is off except inside a CountingScope.

#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

#include "core/frame/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/RenderFixture.h"

#include "RenderTestSupport.h"

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* allocate(std::size_t size) noexcept
{
    if (t_counting)
        ++t_allocations;
    return std::malloc(size != 0 ? size : 1);
}

/** Counts the allocations of this thread while it lives. */
class CountingScope
{
public:
    CountingScope()
    {
        t_allocations = 0;
        t_counting = true;
    }
    ~CountingScope() { t_counting = false; }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    long allocations() const { return t_allocations; }
};

} // namespace

void* operator new(std::size_t size)
{
    if (void* pointer = allocate(size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}

namespace {

using namespace e2d;

class RendererAllocationTest : public e2d_test::RenderFixture
{
};

TEST_F(RendererAllocationTest, SteadyFrameAllocatesNothing)
{
    use2DProjection();
    const GLuint texture = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    const GLuint other = makeTexture(GL_RGBA, 1, 1, {0, 255, 255, 255});
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* uniforms =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    GLProgramState* meshProgram = e2d_test::meshState(GLProgram::SHADER_3D_POSITION);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(uniforms, nullptr);
    ASSERT_NE(meshProgram, nullptr);

    // Enough quads for a draw forced by a full array and a command split into runs.
    std::vector<V3F_C4B_T2F_Quad> quads(Renderer::VBO_SIZE + 100, e2d_test::rectQuad(0, 0, 1, 1));
    std::deque<QuadCommand> quadCommands(200);
    CustomCommand custom;
    custom.func = [] {
        DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1));
    };
    GroupCommand group;
    CustomCommand inGroup;
    inGroup.func = [] {};
    e2d_test::MeshBuffers meshBuffers(0, 0, 4, 4);
    MeshCommand meshes[2];
    QuadCommand oversized;

    Renderer* renderer = director()->getRenderer();
    const auto frame = [&](int number) {
        int i = 0;
        for (QuadCommand& command : quadCommands)
        {
            const float order = static_cast<float>((i * 7919 + number) % 11) - 5.0f;
            GLProgramState* state = i % 50 == 0 ? uniforms : sprite;
            command.init(order, i % 3 == 0 ? other : texture, state, BlendFunc::DISABLE,
                         quads.data() + i, 1 + i % 4, e2d_test::translation(float(i % 17), 2.0f));
            renderer->addCommand(&command);
            ++i;
        }
        oversized.init(3.0f, texture, sprite, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(),
                       static_cast<ssize_t>(quads.size()), Mat4::IDENTITY);
        renderer->addCommand(&oversized);
        custom.init(-2.0f);
        renderer->addCommand(&custom);
        group.init(1.0f);
        renderer->addCommand(&group);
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

    for (int warmUp = 0; warmUp < 3; ++warmUp)
        frame(warmUp);
    ASSERT_GT(renderer->getDrawnBatches(), 5);

    long allocations = 0;
    {
        CountingScope scope;
        for (int steady = 3; steady < 6; ++steady)
            frame(steady);
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
