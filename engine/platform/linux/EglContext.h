#pragma once

namespace e2d {

/**
 * An OpenGL ES 2 context on Mesa's surfaceless display: no window and no pbuffer, so drawing goes
 * to framebuffer objects. The display is opened once per process and shared by every context.
 * Mesa hands out ES 3.2 for the request unless MESA_GLES_VERSION_OVERRIDE says otherwise.
 */
class EglContext
{
public:
    EglContext() = default;
    /** destroy() */
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    /** Makes the context and makes it current. `shareContext` (an EGLContext on the same
     *  display, or null) shares its textures and buffers with the new one. False, after one log
     *  line naming the step and the EGL error, when any step fails; nothing is left half made.
     *  Calling it on a live context only makes that one current again. */
    bool create(void* shareContext = nullptr);

    /** Releases the context from this thread when it is current here, then destroys it. The
     *  display stays initialised: it is one per process and other contexts may live on it. */
    void destroy();

    bool isValid() const { return _context != nullptr; }
    /** Makes this context current on the calling thread. */
    bool makeCurrent();

    /** EGLDisplay and EGLContext, for code that talks to EGL itself. */
    void* getDisplay() const { return _display; }
    void* getContext() const { return _context; }

    /** The process's surfaceless display, initialised on the first call; null (after a log
     *  line) when Mesa's surfaceless platform cannot be had. */
    static void* surfacelessDisplay();

    /** Test seam: while set, create() asks EGL for a context version no driver has, so the
     *  real EGL failure path runs. */
    static void setFailureForTesting(bool fail);

private:
    void* _display = nullptr;
    void* _context = nullptr;
};

} // namespace e2d
