#pragma once

#include "platform/linux/GL.h"

#include <array>

namespace e2d_test {

/** The stencil, depth-write and scissor state a clipping node must leave as it found it. */
struct StencilState
{
    GLboolean enabled = GL_FALSE;
    std::array<GLint, 7> values{};
    GLboolean depthMask = GL_FALSE;
    GLboolean scissor = GL_FALSE;

    /** The current context's state; call it where GL may be called (a render command). */
    static StencilState read();
    bool operator==(const StencilState& o) const
    {
        return enabled == o.enabled && values == o.values && depthMask == o.depthMask &&
               scissor == o.scissor;
    }
};

} // namespace e2d_test
