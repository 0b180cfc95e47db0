/*
 * Shadows the GL state the renderer changes most in file-local variables and issues a GL call only
 * when a request differs from the shadow. kNone marks a slot as unknown, so the first request of
 * each kind always reaches GL; invalidateStateCache returns the slots to unknown without touching
 * GL.
 */
#include "renderer/GLStateCache.h"

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"

namespace e2d {
namespace GLStateCache {

namespace {

constexpr GLuint kNone = 0xFFFFFFFFu;
// The generic attributes the mask covers.
constexpr GLuint kMaxVertexAttributes = 16;

GLuint s_currentProgram = kNone;
GLuint s_boundTextures[kMaxTextureUnits] = {kNone, kNone, kNone, kNone, kNone, kNone,
                                            kNone, kNone, kNone, kNone, kNone, kNone,
                                            kNone, kNone, kNone, kNone};
GLenum s_blendSrc = kNone;
GLenum s_blendDst = kNone;
GLenum s_activeTexture = kNone;
std::uint32_t s_attributeFlags = 0;
GLuint s_currentVAO = 0;

} // namespace

void invalidateStateCache()
{
    if (RenderDirector* director = RenderDirector::peekInstance())
        director->resetMatrixStack();
    s_attributeFlags = 0;
    s_currentProgram = kNone;
    for (GLuint& texture : s_boundTextures)
        texture = kNone;
    s_blendSrc = kNone;
    s_blendDst = kNone;
    s_currentVAO = 0;
}

void useProgram(GLuint program)
{
    if (program == s_currentProgram)
        return;
    s_currentProgram = program;
    glUseProgram(program);
}

void deleteProgram(GLuint program)
{
    if (program == s_currentProgram)
        s_currentProgram = kNone;
    glDeleteProgram(program);
}

void blendFunc(GLenum src, GLenum dst)
{
    if (src == s_blendSrc && dst == s_blendDst)
        return;
    s_blendSrc = src;
    s_blendDst = dst;
    // With GL_ONE and GL_ZERO the source is written unchanged, so blending is turned off instead
    // of computed.
    if (src == GL_ONE && dst == GL_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

void bindTexture2D(GLuint texture)
{
    bindTexture2DN(0, texture);
}

void bindTexture2DN(GLuint unit, GLuint texture)
{
    if (unit >= kMaxTextureUnits)
    {
        log("GLStateCache: texture unit %u refused (units 0 to %u)", unit, kMaxTextureUnits - 1);
        return;
    }
    // Compared per unit: a texture cached on another unit is still bound on this one.
    if (s_boundTextures[unit] == texture)
        return;
    s_boundTextures[unit] = texture;
    // activeTexture takes the GL enum, so unit 3 becomes GL_TEXTURE0 + 3, and it stays active
    // after the bind.
    activeTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void activeTexture(GLenum unit)
{
    if (s_activeTexture == unit)
        return;
    s_activeTexture = unit;
    glActiveTexture(unit);
}

void deleteTexture(GLuint texture)
{
    for (GLuint& bound : s_boundTextures)
    {
        // Every unit holding the deleted name forgets it, so a new texture that reuses the name is
        // bound again.
        if (bound == texture)
            bound = kNone;
    }
    glDeleteTextures(1, &texture);
}

void bindVAO(GLuint vao)
{
    // Without VAO support the call does nothing and s_currentVAO stays 0.
    if (!Configuration::getInstance()->supportsShareableVAO() || vao == s_currentVAO)
        return;
    s_currentVAO = vao;
    glBindVertexArrayOES(vao);
}

void enableVertexAttribs(std::uint32_t flags)
{
    // The arrays are enabled on VAO 0, so any bound VAO is unbound first and its own state is left
    // unchanged.
    bindVAO(0);
    // Example: shadow 0b011 and flags 0b101 give 0b110, so array 1 is disabled, array 2 enabled
    // and array 0 left alone.
    const std::uint32_t changed = flags ^ s_attributeFlags;
    for (GLuint i = 0; i < kMaxVertexAttributes; ++i)
    {
        const std::uint32_t bit = 1u << i;
        if ((changed & bit) == 0)
            continue;
        if (flags & bit)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    s_attributeFlags = flags;
}

void markProjectionChanged()
{
}

} // namespace GLStateCache
} // namespace e2d
