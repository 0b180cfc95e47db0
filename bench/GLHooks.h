#pragma once

#include <cstdint>

namespace e2d_bench {

/** Benchmark argument: whether glDrawElements really draws. */
enum Draws : int
{
    kRendererOnly = 0,
    kDriverDraws = 1,
};

/**
 * While it lives, counts the bytes handed to GL for vertex buffers (glBufferData and
 * glBufferSubData on GL_ARRAY_BUFFER) and the state queries (glGetIntegerv, glGetBooleanv,
 * glGetFloatv, glIsEnabled), and, when asked, answers glDrawElements with nothing, so that a
 * benchmark shows the engine's own cost without the software rasteriser's. The real entry
 * points come back at destruction. One at a time.
 */
class GLHooks
{
public:
    explicit GLHooks(bool skipDraws);
    ~GLHooks();
    GLHooks(const GLHooks&) = delete;
    GLHooks& operator=(const GLHooks&) = delete;

    static std::uint64_t uploadedBytes();
    static void resetUploadedBytes();
    static std::uint64_t stateQueries();
    static void resetStateQueries();
};

} // namespace e2d_bench
