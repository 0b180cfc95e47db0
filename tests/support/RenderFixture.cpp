#include "support/RenderFixture.h"

#include <string>

#include "platform/Configuration.h"
#include "director/Director.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace e2d_test {

e2d::V3F_C4B_T2F_Quad rectQuad(float x, float y, float w, float h, const e2d::Color4B& colour)
{
    e2d::V3F_C4B_T2F_Quad quad;
    quad.tl = {e2d::Vec3(x, y + h, 0.0f), colour, e2d::Tex2F(0.0f, 0.0f)};
    quad.bl = {e2d::Vec3(x, y, 0.0f), colour, e2d::Tex2F(0.0f, 1.0f)};
    quad.tr = {e2d::Vec3(x + w, y + h, 0.0f), colour, e2d::Tex2F(1.0f, 0.0f)};
    quad.br = {e2d::Vec3(x + w, y, 0.0f), colour, e2d::Tex2F(1.0f, 1.0f)};
    return quad;
}

void RenderFixture::SetUp()
{
    GLFixture::SetUp();
    if (HasFatalFailure())
        return;
    resetGLState();
}

void RenderFixture::TearDown()
{
    for (GLuint texture : _textures)
        e2d::GLStateCache::deleteTexture(texture);
    _textures.clear();
    GLFixture::TearDown();
}

void RenderFixture::resetGLState()
{
    using namespace e2d;
    GLStateCache::invalidateStateCache();
    // The cache keeps its active unit through invalidation; binding on two units through it
    // leaves GL and the cache agreeing on unit 0 whatever either believed before.
    GLStateCache::bindTexture2DN(1, 0);
    GLStateCache::bindTexture2DN(0, 0);
    GLStateCache::invalidateStateCache();

    if (Configuration::getInstance()->supportsShareableVAO())
        glBindVertexArrayOES(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint index = 0; index < 16; ++index)
        glDisableVertexAttribArray(index);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Invalidation reset the matrix stacks; the defaults set the projection again.
    director()->setGLDefaultValues();
}

void RenderFixture::use2DProjection()
{
    director()->setProjection(e2d::Director::Projection::_2D);
}

void RenderFixture::clearScreen()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

GLuint RenderFixture::makeTexture(GLenum format, int width, int height,
                                  const std::vector<std::uint8_t>& bytes)
{
    const std::size_t bytesPerPixel = format == GL_RGBA ? 4 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
    if (bytes.size() != bytesPerPixel * static_cast<std::size_t>(width * height))
    {
        ADD_FAILURE() << "makeTexture: " << bytes.size() << " bytes for " << width << "×"
                      << height << " pixels of " << bytesPerPixel << " bytes";
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    e2d::GLStateCache::bindTexture2D(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, bytes.data());
    _textures.push_back(texture);
    return texture;
}

Rgba RenderFixture::glPixel(int x, int y) const
{
    return pixelAt(x, kHeight - 1 - y);
}

::testing::AssertionResult RenderFixture::glPixelIs(int x, int y, const Rgba& expected,
                                                    int tolerance) const
{
    const Rgba actual = glPixel(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "GL pixel (" << x << ", " << y << ") is "
                                         << describe(actual) << ", expected "
                                         << describe(expected) << " ±" << tolerance;
}

CommandNode* CommandNode::create(std::vector<e2d::RenderCommand*> commands, DrawHook hook)
{
    auto* node = new CommandNode();
    node->init();
    node->_commands = std::move(commands);
    node->_hook = std::move(hook);
    node->autorelease();
    return node;
}

void CommandNode::draw(e2d::Renderer* renderer, const e2d::Mat4& transform, std::uint32_t)
{
    ++_drawCount;
    if (_hook)
        _hook(renderer, transform);
    for (e2d::RenderCommand* command : _commands)
        renderer->addCommand(command);
}

} // namespace e2d_test
