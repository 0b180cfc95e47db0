#pragma once

#include "foundation/math/Rect.h"

namespace e2d {

/**
 * One level of scissor clipping, for a node that clips what it draws to a rectangle: `push` runs
 * where its drawing starts and `pop` where it ends (both from render commands, while the renderer
 * runs). Inside a box that is already active the clip is the intersection of the two, an empty box
 * when they do not meet; `pop` restores the outer box, or switches the test off when there was
 * none. Rectangles are in world points and go through the director's GL view; without a view
 * nothing happens. Each clipping node keeps its own instance, so levels nest.
 */
class ScissorClip
{
public:
    void push(const Rect& frame);
    void pop();

    /** Whether the last push found a box already active (and pop restores it). */
    bool restoresOuterBox() const { return _restore; }

private:
    // The outer box as GL holds it (pixels), so that restoring it is exact at any view scale.
    int _outer[4] = {0, 0, 0, 0};
    bool _restore = false;
    bool _pushed = false;
};

} // namespace e2d
