/*
 * Builds and runs an offscreen ES 2 framebuffer for the headless back end. create makes the
 * renderer, and init makes its context current, then generates and binds a framebuffer with a
 * colour renderbuffer attached but given no storage. resizeFromLayer gives storage to the colour
 * buffer and, when a depth format was asked for, to a lazily made depth buffer. makeCurrent
 * rebinds the framebuffer before drawing, and presentRenderbuffer ends a frame with a flush
 * instead of a swap. The destructor deletes the GL names inside the renderer's own context and
 * puts back whatever other context the calling thread had.
 */
#include "platform/linux/E2DES2Renderer.h"

#include <new>

#define EGL_NO_X11
#include <EGL/egl.h>

#include "foundation/base/Log.h"

namespace e2d {

// Each glGetError call takes one recorded error, so other pending errors remain for the next call;
// callers here log the error but do not fail on it.
GLenum logPendingGLError(const char* operation, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %d", static_cast<unsigned>(error), operation, line);
    return error;
}

std::unique_ptr<E2DES2Renderer> E2DES2Renderer::create(unsigned depthFormat, unsigned pixelFormat,
                                                       void* sharegroup, bool multiSampling,
                                                       unsigned numberOfSamples)
{
    (void)numberOfSamples;
    // When init fails, the unique_ptr deletes the half-made renderer, and its destructor removes
    // any names already generated.
    std::unique_ptr<E2DES2Renderer> renderer(new (std::nothrow) E2DES2Renderer());
    if (!renderer)
        return nullptr;
    // The request is logged and dropped; numberOfSamples is ignored either way.
    if (multiSampling)
        log("E2DES2Renderer: multisampling is not available; drawing without it");
    if (!renderer->init(depthFormat, pixelFormat, sharegroup))
        return nullptr;
    return renderer;
}

bool E2DES2Renderer::init(unsigned depthFormat, unsigned pixelFormat, void* sharegroup)
{
    if (!context_.create(sharegroup))
        return false;
    depthFormat_ = depthFormat;
    pixelFormat_ = pixelFormat;

    // The context was made current just above, so these names belong to it.
    glGenFramebuffers(1, &defaultFramebuffer_);
    if (defaultFramebuffer_ == 0)
    {
        log("E2DES2Renderer: Can't create default frame buffer");
        return false;
    }
    glGenRenderbuffers(1, &colorRenderbuffer_);
    if (colorRenderbuffer_ == 0)
    {
        log("E2DES2Renderer: Can't create default render buffer");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colorRenderbuffer_);
    // Checked once while the context is current; presentRenderbuffer uses the answer on every
    // frame.
    discardSupported_ = discardAvailable();
    // A pending GL error is logged but does not make init fail.
    logPendingGLError("E2DES2Renderer::init", __LINE__);
    return true;
}

E2DES2Renderer::~E2DES2Renderer()
{
    if (!context_.isValid())
        return;
    // The names belong to our context: delete them there, and give the caller's context back.
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext previous = eglGetCurrentContext();
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface read = eglGetCurrentSurface(EGL_READ);
    const EGLContext own = static_cast<EGLContext>(context_.getContext());

    // If our context cannot be made current, the names are not deleted here; they are zeroed
    // anyway.
    if (context_.makeCurrent())
    {
        if (defaultFramebuffer_ != 0)
            glDeleteFramebuffers(1, &defaultFramebuffer_);
        if (colorRenderbuffer_ != 0)
            glDeleteRenderbuffers(1, &colorRenderbuffer_);
        if (depthBuffer_ != 0)
            glDeleteRenderbuffers(1, &depthBuffer_);
    }
    defaultFramebuffer_ = colorRenderbuffer_ = depthBuffer_ = 0;

    context_.destroy();
    // Nothing is restored when no context was current before, or when ours was, since ours no
    // longer exists.
    if (previous != EGL_NO_CONTEXT && previous != own)
        eglMakeCurrent(display, draw, read, previous);
}

bool E2DES2Renderer::isSizeInRange(int width, int height)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // For example, with a maximum of 8192, 8192x600 passes while 8193x600 and 0x600 fail; the
    // limit is read from whatever context is current.
    return width >= 1 && height >= 1 && width <= maxSize && height <= maxSize;
}

bool E2DES2Renderer::resizeFromLayer(int width, int height)
{
    if (!isSizeInRange(width, height))
    {
        log("E2DES2Renderer: a %dx%d framebuffer is out of range; keeping %dx%d", width, height,
            backingWidth_, backingHeight_);
        return false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    // The backing size is read back from the renderbuffer rather than taken from the arguments;
    // the depth storage below uses those read values so both attachments match.
    glRenderbufferStorage(GL_RENDERBUFFER, pixelFormat_, width, height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);
    logPendingGLError("E2DES2Renderer::resizeFromLayer", __LINE__);

    if (depthFormat_ != 0)
    {
        if (depthBuffer_ == 0)
        {
            // Made once and reused on later resizes; only its storage is replaced.
            glGenRenderbuffers(1, &depthBuffer_);
            if (depthBuffer_ == 0)
            {
                log("E2DES2Renderer: Can't create depth buffer");
                // At this point the colour storage and backing size already hold the new size.
                return false;
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth_, backingHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer_);
        // The packed depth-stencil format lets one renderbuffer serve both the depth and stencil
        // attachments.
        if (depthFormat_ == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depthBuffer_);
        // Leaves the colour renderbuffer bound, as it is when no depth buffer exists.
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    }
    logPendingGLError("E2DES2Renderer::resizeFromLayer", __LINE__);

    // GL errors above are only logged; completeness alone decides the result.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        log("E2DES2Renderer: the %dx%d framebuffer is incomplete (status 0x%04X)", width, height,
            static_cast<unsigned>(status));
        return false;
    }
    return true;
}

bool E2DES2Renderer::isComplete() const
{
    // The caller's framebuffer binding is saved and restored, so the check leaves no lasting
    // change in GL state.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return complete;
}

Size E2DES2Renderer::backingSize() const
{
    return Size(static_cast<float>(backingWidth_), static_cast<float>(backingHeight_));
}

bool E2DES2Renderer::makeCurrent()
{
    if (!context_.makeCurrent())
        return false;
    // A surfaceless context has no window framebuffer, so ours must be bound for drawing to land
    // anywhere.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    return true;
}

bool E2DES2Renderer::presentRenderbuffer()
{
    // Depth contents need not outlive the frame, so when discarding is available the driver is
    // told it may drop them; colour is kept for reads.
    if (depthFormat_ != 0 && discardSupported_)
    {
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
        discardAttachments(&depth, 1);
    }
    // There is no surface to swap, so a flush submits the frame; the result is always true.
    glFlush();
    return true;
}

std::string E2DES2Renderer::description() const
{
    return formatDescription("E2DES2Renderer");
}

} // namespace e2d
