#pragma once

namespace e2d {

/**
 * An OpenGL ES 2 context made current on the calling thread on Mesa's surfaceless display: no
 * window and no pbuffer, so drawing goes to framebuffer objects. Mesa hands out ES 3.2 for the
 * request unless MESA_GLES_VERSION_OVERRIDE says otherwise.
 */
class EglContext
{
public:
    EglContext() = default;
    /** destroy() */
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    /** Makes the context and makes it current. False, after one line on standard error naming
     *  the step and the EGL error, when any step fails; nothing is left half made. Calling it on
     *  a live context only makes that one current again. */
    bool create();

    /** Releases the context from this thread when it is current here, then destroys it. The
     *  display stays initialised: it is one per process and other contexts may live on it. */
    void destroy();

    bool isValid() const { return _context != nullptr; }
    /** Makes this context current on the calling thread. */
    bool makeCurrent();

    /** EGLDisplay and EGLContext, for code that talks to EGL itself. */
    void* getDisplay() const { return _display; }
    void* getContext() const { return _context; }

private:
    void* _display = nullptr;
    void* _context = nullptr;
};

} // namespace e2d
