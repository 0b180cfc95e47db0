#pragma once

namespace e2d {

/**
 * The stencil bits shared by every node that clips through the stencil buffer (clipping nodes,
 * stencil-clipped layouts): each nesting level owns one bit, the outermost bit 0, so that nested
 * clips test their own bit and every bit below it.
 *
 * Two counters follow the nesting. The visit depth is raised and lowered while the tree is
 * visited, so a level can be told before anything is queued whether a bit is left for it; the
 * layer is raised and lowered by the render callbacks, which write and test the bits. Both return
 * to their rest values (0 and −1) after every frame. Frame thread only.
 */
class StencilLayers
{
public:
    StencilLayers() = delete;

    /** GL_STENCIL_BITS of the bound framebuffer, asked once and kept (0 without a stencil buffer,
     *  at most 32 so that every level's bit fits one 32-bit mask). */
    static int getStencilBits();

    /** Enters one nesting level at visit time; true when the level has a stencil bit of its own.
     *  Every call is paired with leaveVisit, whatever it answered. */
    static bool enterVisit();
    static void leaveVisit();
    /** Nesting levels entered and not yet left during the current visit. */
    static int getVisitDepth();

    /** Raises the layer at render time and answers it (0 for the outermost level). */
    static int pushLayer();
    static void popLayer();
    /** The layer whose bit is being written or tested; −1 outside every level. */
    static int getCurrentLayer();

    /** Forgets the stencil bits (asked again on next use) and puts both counters at rest; the
     *  director's purge calls it, as the next framebuffer may differ. */
    static void reset();
};

} // namespace e2d
