#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/Size.h"
#include "platform/linux/GL.h"

namespace e2d {

/**
 * What the view needs from the owner of its GL context and framebuffers. The headless back end
 * (E2DES2Renderer) draws into a framebuffer object of its own on a surfaceless context; the
 * window back end (WindowRenderer) draws into framebuffer 0 of the window's EGL surface.
 *
 * All calls come from the main thread, with the renderer's context current unless said otherwise.
 */
class E2DESRenderer
{
public:
    virtual ~E2DESRenderer();

    /** Stands for resizing from the layer: gives the default framebuffer (width × height) pixels
     *  of storage. The window back end cannot resize its surface and only records the size it
     *  is told (the framebuffer size GLFW reports). True when the framebuffer is complete; false,
     *  after one log line, when it is not or the size is out of range (the old size stays). */
    virtual bool resizeFromLayer(int width, int height) = 0;

    /** The size of the colour buffer in pixels after the last resize. */
    virtual Size backingSize() const = 0;

    /** The EGLContext, for code that talks to EGL itself. */
    virtual void* context() const = 0;

    /** Makes the context current and binds the default framebuffer (a surfaceless context has
     *  no usable framebuffer 0). False, after a log line, when EGL refuses. */
    virtual bool makeCurrent() = 0;

    /** Ends the frame: discards the depth (and stencil) contents, which no frame reads again,
     *  then presents: the window swaps its buffers, the headless renderer flushes and keeps the
     *  colour for read-back. False when presenting failed (the caller may ignore it). */
    virtual bool presentRenderbuffer() = 0;

    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint defaultFrameBuffer() const = 0;
    /** Multisampling is not built: both are always 0. */
    virtual GLuint msaaFrameBuffer() const { return 0; }
    virtual GLuint msaaColorBuffer() const { return 0; }

    /** "<ClassName = 0012ABCD | size = 640x1136>". */
    virtual std::string description() const = 0;

    /**
     * Reads a rectangle of the default framebuffer as RGBA bytes, rows from the top down, with
     * (x, y) the rectangle's top-left corner in pixels from the top-left of the view (the way a
     * screenshot or a touch counts). A rectangle that is empty or does not lie wholly inside the
     * backing size gives an empty result. Both back ends share this.
     */
    std::vector<std::uint8_t> readPixels(int x, int y, int width, int height) const;

protected:
    E2DESRenderer() = default;

    /** Whether the current context lists GL_EXT_discard_framebuffer and its entry point was
     *  resolved; asked once at creation. */
    static bool discardAvailable();
    /** "<className = 0012ABCD | size = WxH>" for this object and its backing size. */
    std::string formatDescription(const char* className) const;
    /** Discards the contents of the given attachments of the bound framebuffer. */
    static void discardAttachments(const GLenum* attachments, int count);

private:
    E2DESRenderer(const E2DESRenderer&) = delete;
    E2DESRenderer& operator=(const E2DESRenderer&) = delete;
};

} // namespace e2d
