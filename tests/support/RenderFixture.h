#pragma once

#include "support/GLFixture.h"
#include "support/NoVAOSupport.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "scene/Node.h"

namespace e2d {
class RenderCommand;
class Renderer;
} // namespace e2d

namespace e2d_test {

/** The quad of the rectangle (x, y)-(x + w, y + h), texture coordinates (0, 0) at its top left
 *  to (1, 1) at its bottom right, every vertex in `colour`. */
e2d::V3F_C4B_T2F_Quad rectQuad(float x, float y, float w, float h,
                               const e2d::Color4B& colour = e2d::Color4B::WHITE);

/**
 * The GL fixture for drawing tests: every test starts with the state cache forgotten, GL put in
 * the state the cache then assumes, and the director's GL defaults applied. Textures made with
 * makeTexture are deleted at the end of the test.
 */
class RenderFixture : public GLFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Forgets the state cache, brings GL to the state it then assumes (unit 0 active, nothing
     *  bound, no attribute enabled, blending off) and applies the director's GL defaults. */
    void resetGLState();
    /** The director's 2D projection: one unit a pixel, origin at the bottom left. */
    void use2DProjection();
    /** Clears the colour buffer to transparent black. */
    static void clearScreen();

    /** A texture of raw bytes: `format` GL_RGBA, GL_ALPHA or GL_LUMINANCE_ALPHA (4, 1 or 2 bytes
     *  a pixel, rows top first), nearest filtering, clamped; bound on unit 0 through the cache. */
    GLuint makeTexture(GLenum format, int width, int height,
                       const std::vector<std::uint8_t>& bytes);

    /** The pixel (x, y) counted from the bottom left, as the 2D projection counts. */
    Rgba glPixel(int x, int y) const;
    ::testing::AssertionResult glPixelIs(int x, int y, const Rgba& expected,
                                         int tolerance = 0) const;

private:
    std::vector<GLuint> _textures;
};

/** A node whose draw runs an optional hook (to re-initialise commands with the node's transform)
 *  and then queues the given commands, in order. */
class CommandNode : public e2d::Node
{
public:
    using DrawHook = std::function<void(e2d::Renderer*, const e2d::Mat4&)>;

    static CommandNode* create(std::vector<e2d::RenderCommand*> commands = {},
                               DrawHook hook = nullptr);

    void setCommands(std::vector<e2d::RenderCommand*> commands) { _commands = std::move(commands); }
    void setDrawHook(DrawHook hook) { _hook = std::move(hook); }
    int getDrawCount() const { return _drawCount; }

    void draw(e2d::Renderer* renderer, const e2d::Mat4& transform, std::uint32_t flags) override;

private:
    std::vector<e2d::RenderCommand*> _commands;
    DrawHook _hook;
    int _drawCount = 0;
};

} // namespace e2d_test
