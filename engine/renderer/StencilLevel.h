#pragma once

#include "platform/linux/GL.h"

namespace e2d {

/**
 * One nesting level of stencil clipping, as every node that clips through the stencil buffer
 * (clipping nodes, stencil-clipped layouts) runs it: the level takes the next bit of the stencil
 * buffer (see StencilLayers), clears it over the viewport, lets a shape write it, then lets only
 * fragments through where this bit and the bits of every enclosing level are set, and finally
 * puts back every piece of stencil and depth state it found.
 *
 * Visit time: enterVisit / leaveVisit around the queued commands, which tells whether the level
 * has a bit at all. Render time: beforeShape, the shape's drawing, afterShape, the clipped
 * drawing, restore. Frame thread only.
 */
class StencilLevel
{
public:
    StencilLevel();

    /** Enters a nesting level while the tree is visited; false when the stencil buffer has no bit
     *  left for it, which `owner` logs once for this level. Always paired with leaveVisit. */
    bool enterVisit(const char* owner);
    void leaveVisit();

    /** Takes the next layer, saves the stencil and depth state, clears the layer's bit over the
     *  viewport (sets it, when inverted) and makes the shape's fragments write it (clear it,
     *  when inverted) without touching colour or depth. */
    void beforeShape(bool inverted);
    /** Depth writes as they were; drawing now passes only where this layer's bit and every outer
     *  layer's bit are set. */
    void afterShape();
    /** Puts back what beforeShape saved and gives the layer back. */
    void restore();

private:
    GLboolean _savedStencilEnabled;
    GLuint _savedWriteMask;
    GLenum _savedFunc;
    GLint _savedRef;
    GLuint _savedValueMask;
    GLenum _savedFail;
    GLenum _savedPassDepthFail;
    GLenum _savedPassDepthPass;
    GLboolean _savedDepthWriteMask;
    GLuint _layerMask;
    GLuint _layerMaskAndBelow;
    bool _missingBitLogged;
};

} // namespace e2d
