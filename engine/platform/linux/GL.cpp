/*
 * Loads the GL entry table lazily. `entries` starts with every slot on a first<name> trampoline.
 * The first call through any slot runs load(), which resolves every name with eglGetProcAddress
 * once and overwrites the table, then forwards the call through the new entry. A name that cannot
 * be resolved gets a missing<name> stub that does nothing and returns zero. load succeeds only
 * when every core function resolved.
 */
#include "platform/linux/GL.h"

#include <mutex>

#define EGL_NO_X11
#include <EGL/egl.h>

#include "foundation/base/Log.h"

namespace e2d {
namespace gl {
namespace {

// Value-initialised T: 0 for integers and null for pointers; the void specialisation lets the same
// stub macro serve functions that return nothing.
template <typename T>
T zeroResult()
{
    return T();
}

template <>
void zeroResult<void>()
{
}

// Listed in the same order as GLFunction, so an enum value indexes its name here and in
// s_resolved.
const char* const kNames[] = {
#define E2D_GL_NAME(ret, name, params, args) "gl" #name,
    E2D_GL_FUNCTIONS(E2D_GL_NAME)
#undef E2D_GL_NAME
};

constexpr int kCount = static_cast<int>(GLFunction::Count);
// The core functions are taken to be the first kCoreCount entries of E2D_GL_FUNCTIONS, which is
// what the `index < kCoreCount` test relies on.
constexpr int kCoreCount = 0
#define E2D_GL_ONE(ret, name, params, args) +1
    E2D_GL_CORE_FUNCTIONS(E2D_GL_ONE)
#undef E2D_GL_ONE
    ;

std::once_flag s_loadOnce;
bool s_loaded = false;
bool s_resolved[kCount] = {};
// Only isResolved reads this flag; the table keeps the real entry, so calls still reach the
// driver.
bool s_hiddenForTesting[kCount] = {};

void loadOnce();

// Every entry starts here: load the whole table, then make the call through it.
#define E2D_GL_TRAMPOLINE(ret, name, params, args) \
    ret GL_APIENTRY first##name params \
    { \
        load(); \
        return entries.name args; \
    }
E2D_GL_FUNCTIONS(E2D_GL_TRAMPOLINE)
#undef E2D_GL_TRAMPOLINE

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// What an unresolved entry becomes: a call that does nothing and answers zero.
#define E2D_GL_MISSING(ret, name, params, args) \
    ret GL_APIENTRY missing##name params { return zeroResult<ret>(); }
E2D_GL_FUNCTIONS(E2D_GL_MISSING)
#undef E2D_GL_MISSING
#pragma GCC diagnostic pop

void loadOnce()
{
    bool coreComplete = true;
    int index = 0;
#define E2D_GL_RESOLVE(ret, name, params, args) \
    { \
        auto resolved = reinterpret_cast<decltype(entries.name)>(eglGetProcAddress("gl" #name)); \
        s_resolved[index] = resolved != nullptr; \
        entries.name = resolved != nullptr ? resolved : &missing##name; \
        if (!resolved && index < kCoreCount) \
        { \
            log("GL: %s could not be resolved", kNames[index]); \
            coreComplete = false; \
        } \
        ++index; \
    }
    // `index` advances in list order. A missing non-core function is recorded in s_resolved but
    // neither logged nor counted as a failure of load.
    E2D_GL_FUNCTIONS(E2D_GL_RESOLVE)
#undef E2D_GL_RESOLVE
    s_loaded = coreComplete;
}

} // namespace

GLEntryPoints entries = {
#define E2D_GL_FIRST(ret, name, params, args) &first##name,
    E2D_GL_FUNCTIONS(E2D_GL_FIRST)
#undef E2D_GL_FIRST
};

bool load()
{
    // call_once runs loadOnce a single time even when threads race; later calls only read
    // s_loaded.
    std::call_once(s_loadOnce, loadOnce);
    return s_loaded;
}

bool isResolved(GLFunction function)
{
    load();
    const int index = static_cast<int>(function);
    // Loads first, so the answer reflects resolution; an index outside the enum gives false.
    return index >= 0 && index < kCount && s_resolved[index] && !s_hiddenForTesting[index];
}

void setUnresolvedForTesting(GLFunction function, bool unresolved)
{
    const int index = static_cast<int>(function);
    if (index >= 0 && index < kCount)
        s_hiddenForTesting[index] = unresolved;
}

const char* name(GLFunction function)
{
    const int index = static_cast<int>(function);
    // An index outside the enum gives an empty name.
    return index >= 0 && index < kCount ? kNames[index] : "";
}

} // namespace gl
} // namespace e2d
