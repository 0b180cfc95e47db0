/*
 * Creates OpenGL ES 2 contexts on Mesa's surfaceless EGL platform. surfacelessDisplay opens and
 * initialises the display once per process: it checks the client extensions, fetches
 * eglGetPlatformDisplayEXT and requires EGL_KHR_surfaceless_context. create then picks an ES 2
 * config, or none where EGL_KHR_no_config_context allows it. It creates the context, optionally
 * sharing with another, and makes it current with no draw or read surface. Each failed EGL step is
 * logged with the error name taken from eglGetError.
 */
#include "platform/linux/EglContext.h"

#include <atomic>
#include <cstring>
#include <mutex>

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "foundation/base/Log.h"

namespace e2d {

namespace {

// Atomic so tests may flip it from any thread; it is read once per create.
std::atomic<bool> s_failForTesting{false};

// Unlisted codes, including extension errors, print as unknown along with their number.
const char* eglErrorName(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

// Must run straight after the failing call, before another EGL call replaces the error.
void logEglFailure(const char* step)
{
    const EGLint error = eglGetError();
    log("EGL: %s failed: %s (0x%04x)", step, eglErrorName(error), static_cast<unsigned>(error));
}

/** Whole-word search in a space-separated extension list. */
bool hasExtension(const char* list, const char* name)
{
    // A null list, as eglQueryString gives on failure, has no extensions.
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // For example, "EGL_EXT_platform" in "EGL_EXT_platform_base EGL_EXT_platform" first matches
    // inside the longer name and is rejected because '_' follows; it then matches the whole last
    // word.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

EGLDisplay openSurfacelessDisplay()
{
    // Client extensions are queried without a display; both platform extensions are needed before
    // eglGetPlatformDisplayEXT can be used.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !hasExtension(clientExtensions, "EGL_EXT_platform_base"))
    {
        log("EGL: the Mesa surfaceless platform is not available");
        return EGL_NO_DISPLAY;
    }
    // The entry point belongs to an extension, so it is looked up at run time instead of linked.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        logEglFailure("eglGetProcAddress(eglGetPlatformDisplayEXT)");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        logEglFailure("eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        logEglFailure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    // Needed because create makes its contexts current with EGL_NO_SURFACE.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        log("EGL: EGL_KHR_surfaceless_context is not available");
        return EGL_NO_DISPLAY;
    }
    return display;
}

} // namespace

void* EglContext::surfacelessDisplay()
{
    // call_once makes the first caller open the display; a failure is kept, so later calls return
    // null without trying again.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::call_once(once, [] { display = openSurfacelessDisplay(); });
    return display;
}

void EglContext::setFailureForTesting(bool fail)
{
    s_failForTesting.store(fail);
}

EglContext::~EglContext()
{
    destroy();
}

bool EglContext::create(void* shareContext)
{
    // A second create on a live context makes no new context.
    if (_context)
        return makeCurrent();

    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    // The API binding is per thread, so it is set on every create.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        logEglFailure("eglBindAPI");
        return false;
    }

    // EGL_DONT_CARE for the surface type lets configs without window or pbuffer support match,
    // since no surface is ever made.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount))
    {
        logEglFailure("eglChooseConfig");
        return false;
    }
    if (configCount < 1)
    {
        // Without a surface the config only matters for its client API; a driver without any
        // ES 2 config may still take a context without one.
        if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
        {
            log("EGL: no OpenGL ES 2 config");
            return false;
        }
        config = EGL_NO_CONFIG_KHR;
    }

    const EGLint version = s_failForTesting.load() ? 0x7FFF : 2;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    EGLContext share = shareContext ? static_cast<EGLContext>(shareContext) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        logEglFailure("eglCreateContext");
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        logEglFailure("eglMakeCurrent");
        eglDestroyContext(display, context);
        return false;
    }

    // The members are set only after every step has succeeded, so isValid stays false on any
    // failure.
    _display = display;
    _context = context;
    return true;
}

bool EglContext::makeCurrent()
{
    if (!_context)
        return false;
    if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
    {
        logEglFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

void EglContext::destroy()
{
    if (!_context)
        return;
    // Released from this thread first so that destruction is not held back by the context being
    // current here; a context current on another thread is not released.
    if (eglGetCurrentContext() == _context)
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(_display, _context);
    _context = nullptr;
    _display = nullptr;
}

} // namespace e2d
