/*
 * Holds the GL work both renderer back ends share: a top-down RGBA read-back of the default
 * framebuffer, a check for the framebuffer-discard extension, a description string and a thin
 * discard call. readPixels puts the caller's framebuffer binding and pack alignment back as it
 * found them, so it can run mid-frame.
 */
#include "platform/E2DESRenderer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace e2d {

E2DESRenderer::~E2DESRenderer() = default;

std::vector<std::uint8_t> E2DESRenderer::readPixels(int x, int y, int width, int height) const
{
    std::vector<std::uint8_t> rgba;
    const Size backing = backingSize();
    const int backingWidth = static_cast<int>(backing.width);
    const int backingHeight = static_cast<int>(backing.height);
    // The bounds are tested as x > backingWidth - width, not x + width > backingWidth, so no sum
    // can overflow. For example, with a 640-wide backing, x = 600 and width = 50 fail because 600
    // > 590.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > backingWidth - width ||
        y > backingHeight - height)
        return rgba;

    GLint boundFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFrameBuffer());
    // Alignment 1 packs rows tightly, so rowBytes * height is exactly what GL writes, whatever
    // alignment the caller had set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<std::size_t>(height));
    // GL counts rows from the bottom.
    glReadPixels(x, backingHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());

    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));

    std::vector<std::uint8_t> row(rowBytes);
    // GL returned rows bottom-up. Swapping row top with row bottom until they meet turns the
    // buffer top-down; for example, height 3 swaps rows 0 and 2 and leaves row 1.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        std::uint8_t* a = rgba.data() + rowBytes * static_cast<std::size_t>(top);
        std::uint8_t* b = rgba.data() + rowBytes * static_cast<std::size_t>(bottom);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return rgba;
}

bool E2DESRenderer::discardAvailable()
{
    const GLubyte* list = glGetString(GL_EXTENSIONS);
    if (!list || !gl::isResolved(GLFunction::DiscardFramebufferEXT))
        return false;
    const char* text = reinterpret_cast<const char*>(list);
    const char* name = "GL_EXT_discard_framebuffer";
    const std::size_t length = std::strlen(name);
    // A bare substring hit could be the prefix of a longer extension name. A match counts only
    // when a space or an end of the list bounds it on both sides.
    for (const char* p = text; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        if ((p == text || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
}

std::string E2DESRenderer::formatDescription(const char* className) const
{
    const Size backing = backingSize();
    char text[128];
    std::snprintf(text, sizeof text, "<%s = %08" PRIX32 " | size = %ix%i>", className,
                  static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)),
                  static_cast<int>(backing.width), static_cast<int>(backing.height));
    return text;
}

void E2DESRenderer::discardAttachments(const GLenum* attachments, int count)
{
    if (count > 0)
        glDiscardFramebufferEXT(GL_FRAMEBUFFER, count, attachments);
}

} // namespace e2d
