/*
 * Snapshots the stencil test flag, its function, reference, masks and operations, the depth write
 * mask and the scissor flag, so that state before and after a clipping node can be compared with
 * ==.
 */
#include "support/StencilState.h"

#include <cstddef>

namespace e2d_test {

StencilState StencilState::read()
{
    StencilState s;
    s.enabled = glIsEnabled(GL_STENCIL_TEST);
    // The order of these names fixes what each values slot means, one slot per name for all seven.
    // Two snapshots compare equal only slot by slot in this order.
    const GLenum names[] = {GL_STENCIL_WRITEMASK, GL_STENCIL_FUNC, GL_STENCIL_REF,
                            GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
                            GL_STENCIL_PASS_DEPTH_PASS};
    for (std::size_t i = 0; i < s.values.size(); ++i)
        glGetIntegerv(names[i], &s.values[i]);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    return s;
}

} // namespace e2d_test
