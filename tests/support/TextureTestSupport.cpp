/*
 * Supports texture tests. It decodes bytes or raw RGBA into Images, and a fixture draws a texture
 * at pixel coordinates under the 2D projection. The fixture maps texels to the screen pixels they
 * cover and reads a texture's own contents back through a framebuffer to compare two textures.
 * SetUp saves the default alpha pixel format; TearDown restores it and clears the PVR
 * premultiplied flag, so tests may change both.
 */
#include "support/TextureTestSupport.h"

#include "foundation/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"

namespace e2d_test {

using e2d::Texture2D;

// Gives an empty result when the bytes cannot be decoded.
Held<e2d::Image> decodeImage(const Bytes& file)
{
    Held<e2d::Image> image(new e2d::Image());
    if (!image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())))
        return nullptr;
    return image;
}

Held<e2d::Image> rawImage(int width, int height, const Bytes& rgba, bool premultiplied)
{
    Held<e2d::Image> image(new e2d::Image());
    // The engine is given 8 bits a component and the caller's premultiplied flag; an empty result
    // means it refused the data.
    if (!image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8,
                                premultiplied))
        return nullptr;
    return image;
}

void TextureFixture::SetUp()
{
    RenderFixture::SetUp();
    // A fatal failure in the base setup stops here, before the projection is set or the screen
    // cleared.
    if (HasFatalFailure())
        return;
    _savedDefaultFormat = Texture2D::getDefaultAlphaPixelFormat();
    use2DProjection();
    clearScreen();
}

void TextureFixture::TearDown()
{
    Texture2D::setDefaultAlphaPixelFormat(_savedDefaultFormat);
    Texture2D::setPVRImagesHavePremultipliedAlpha(false);
    RenderFixture::TearDown();
}

void TextureFixture::drawTexture(Texture2D* texture, int x, int y)
{
    using namespace e2d;
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getGLProgram(), nullptr);
    // Alias (nearest) parameters keep each texel's exact colour on the pixel it covers.
    texture->setAliasTexParameters();

    const auto left = static_cast<float>(x);
    const auto bottom = static_cast<float>(y);
    const auto right = left + static_cast<float>(texture->getPixelsWide());
    const auto top = bottom + static_cast<float>(texture->getPixelsHigh());
    // A strip: top left, bottom left, top right, bottom right; the first row (t = 0) on top.
    const GLfloat positions[] = {left, top, 0, left, bottom, 0, right, top, 0, right, bottom, 0};
    // t = 0 goes with the top vertices, so texel (c, r) lands at screen pixel (x + c, y + height -
    // 1 - r), which drawnTexel inverts.
    const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};

    GLProgram* program = texture->getGLProgram();
    program->use();
    // An identity model-view is used because the positions are already in pixels under the 2D
    // projection set in SetUp.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // GL_ONE, GL_ZERO replaces the destination, so the pixels read back are the texel values
    // rather than blends with the cleared screen.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::bindTexture2D(texture->getName());
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Unbinding the array buffer makes the attribute pointers below refer to the local arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // One check covers errors raised anywhere in the draw sequence above.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

Rgba TextureFixture::drawnTexel(const Texture2D* texture, int column, int row, int x, int y) const
{
    // For a 4-high texture drawn at (10, 20), column 1 of row 0 is pixel (11, 20 + 4 - 1 - 0) =
    // (11, 23).
    return glPixel(x + column, y + texture->getPixelsHigh() - 1 - row);
}

void TextureFixture::expectSameTexture(const Texture2D* made, const Texture2D* expected)
{
    ASSERT_NE(made, nullptr);
    ASSERT_NE(expected, nullptr);
    // The made texture must have a reference count of exactly one.
    EXPECT_EQ(made->getReferenceCount(), 1u);
    EXPECT_EQ(made->getPixelsWide(), expected->getPixelsWide());
    EXPECT_EQ(made->getPixelsHigh(), expected->getPixelsHigh());
    EXPECT_EQ(made->getPixelFormat(), expected->getPixelFormat());
    EXPECT_EQ(made->hasPremultipliedAlpha(), expected->hasPremultipliedAlpha());
    // The contents are read from the textures through framebuffers, not from the screen, so no
    // blending or projection enters the comparison.
    EXPECT_EQ(readTexture(made), readTexture(expected));
}

Bytes TextureFixture::readTexture(const Texture2D* texture)
{
    GLint previous = 0;
    // The current framebuffer binding is saved so that the fixture's drawing target is rebound
    // afterwards.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(),
                           0);
    Bytes pixels(static_cast<std::size_t>(texture->getPixelsWide()) *
                 static_cast<std::size_t>(texture->getPixelsHigh()) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // Pack alignment 1 keeps rows unpadded, matching the width*height*4 buffer for any width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, texture->getPixelsWide(), texture->getPixelsHigh(), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    }
    else
    {
        ADD_FAILURE() << "the texture cannot be read through a framebuffer";
        // An incomplete framebuffer yields an empty result as well as a failure, so it never
        // equals a readable texture's bytes.
        pixels.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The framebuffer is deleted only after the previous binding is restored.
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

} // namespace e2d_test
