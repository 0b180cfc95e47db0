#pragma once

#include <memory>

#include "platform/E2DESRenderer.h"
#include "platform/linux/EglContext.h"

namespace e2d {

/**
 * The headless renderer: an OpenGL ES 2 context on the surfaceless display, current without a
 * surface, and a framebuffer object of ours that stands in for the window's framebuffer: a
 * colour renderbuffer (GL_RGBA8_OES, or GL_RGB565) and, for a non-zero depth format, a depth
 * renderbuffer made on the first resize and kept (attached as depth and stencil for
 * GL_DEPTH24_STENCIL8_OES). Multisampling is not built: Mesa's ES 2.0 has no multisample
 * renderbuffer.
 */
class E2DES2Renderer : public E2DESRenderer
{
public:
    /** A renderer with its context current and its framebuffer bound (no storage until the
     *  first resize); null, after a log line, when no ES 2 context can be made current or a GL
     *  name cannot be had. `sharegroup` is another renderer's context() to share objects with. */
    static std::unique_ptr<E2DES2Renderer> create(unsigned depthFormat, unsigned pixelFormat,
                                                  void* sharegroup, bool multiSampling,
                                                  unsigned numberOfSamples);

    /** Deletes the framebuffer, colour buffer and depth buffer in that order in its own context,
     *  then gives the context up; a context that was current before (another one) is current
     *  again afterwards. */
    ~E2DES2Renderer() override;

    /** False, after a log line and with the old storage and size kept, for a side outside
     *  1..GL_MAX_RENDERBUFFER_SIZE; false, after a log line, when the framebuffer is not
     *  complete afterwards. */
    bool resizeFromLayer(int width, int height) override;
    Size backingSize() const override;
    void* context() const override { return context_.getContext(); }
    bool makeCurrent() override;
    /** Discards depth (GL_DEPTH_ATTACHMENT of our framebuffer), flushes; the colour stays. */
    bool presentRenderbuffer() override;
    GLuint colorRenderBuffer() const override { return colorRenderbuffer_; }
    GLuint defaultFrameBuffer() const override { return defaultFramebuffer_; }
    std::string description() const override;

    GLuint depthBuffer() const { return depthBuffer_; }
    unsigned depthFormat() const { return depthFormat_; }
    unsigned pixelFormat() const { return pixelFormat_; }
    /** Whether our framebuffer is complete now. */
    bool isComplete() const;

    /** Whether a side length fits a renderbuffer of the current context. */
    static bool isSizeInRange(int width, int height);

private:
    E2DES2Renderer() = default;
    bool init(unsigned depthFormat, unsigned pixelFormat, void* sharegroup);

    EglContext context_;
    unsigned depthFormat_ = 0;
    unsigned pixelFormat_ = 0;
    GLuint defaultFramebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    GLuint depthBuffer_ = 0;
    bool discardSupported_ = false;
};

/** Prints a pending GL error as "OpenGL error 0x%04X in %s %d" and answers it (0 for none). */
GLenum logPendingGLError(const char* operation, int line);

} // namespace e2d
