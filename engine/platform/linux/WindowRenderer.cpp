/*
 * Drives the GL context GLFW made for one window. The constructor reads whether framebuffer 0 has
 * depth and whether discarding is available; a resize only records a size after checking it;
 * presenting discards depth before the swap. Every method checks the window pointer first, so
 * after detach they return false or null, or do nothing.
 */
#include "platform/linux/WindowRenderer.h"


#define EGL_NO_X11
#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include "foundation/base/Log.h"
#include "platform/linux/E2DES2Renderer.h"

namespace e2d {

WindowRenderer::WindowRenderer(GLFWwindow* window) : window_(window)
{
    if (!window_)
        return;
    // The context has to be current before glGetIntegerv can report the window surface's depth
    // bits.
    glfwMakeContextCurrent(window_);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    hasDepth_ = depthBits > 0;
    discardSupported_ = discardAvailable();
}

bool WindowRenderer::resizeFromLayer(int width, int height)
{
    if (!window_)
        return false;
    if (!E2DES2Renderer::isSizeInRange(width, height))
    {
        log("WindowRenderer: a %dx%d framebuffer is out of range; keeping %dx%d", width, height,
            backingWidth_, backingHeight_);
        return false;
    }
    // The completeness check applies to the bound framebuffer, so 0 is bound first. A failed check
    // leaves the recorded size as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        log("WindowRenderer: the window's framebuffer is incomplete (status 0x%04X)",
            static_cast<unsigned>(status));
        return false;
    }
    backingWidth_ = width;
    backingHeight_ = height;
    return true;
}

Size WindowRenderer::backingSize() const
{
    return Size(static_cast<float>(backingWidth_), static_cast<float>(backingHeight_));
}

void* WindowRenderer::context() const
{
    return window_ ? glfwGetEGLContext(window_) : nullptr;
}

bool WindowRenderer::makeCurrent()
{
    if (!window_)
        return false;
    glfwMakeContextCurrent(window_);
    // Binding 0 sends the next drawing to the window even if an offscreen framebuffer was left
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool WindowRenderer::presentRenderbuffer()
{
    if (!window_)
        return false;
    if (hasDepth_ && discardSupported_)
    {
        const GLenum depth = GL_DEPTH_EXT;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        discardAttachments(&depth, 1);
    }
    glfwSwapBuffers(window_);
    return true;
}

std::string WindowRenderer::description() const
{
    return formatDescription("WindowRenderer");
}

} // namespace e2d
