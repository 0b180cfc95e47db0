#pragma once

#include <vector>

#include "foundation/math/Vec2.h"

namespace e2d {
class Event;
class Touch;
} // namespace e2d

/**
 * What the input layer reports of the touches on the play: the screen half touched (1 none,
 * 2 left, 4 right), began, moved and ended positions, the movement since the last move, and in
 * all-touches mode the touches themselves. Every operation does nothing unless overridden.
 */
class TouchDelegate
{
public:
    virtual ~TouchDelegate() = default;

    virtual void touchAreaUpdated(int /*area*/) {}
    virtual void touchAreaChanged(int /*area*/) {}
    virtual void touchMovedBy(const e2d::Vec2& /*movement*/) {}
    virtual void touchBegan(const e2d::Vec2& /*position*/) {}
    virtual void touchMoved(const e2d::Vec2& /*position*/) {}
    virtual void touchEnded(const e2d::Vec2& /*position*/) {}
    virtual void touchesBegan(const std::vector<e2d::Touch*>& /*touches*/, e2d::Event* /*event*/) {}
    virtual void touchesMoved(const std::vector<e2d::Touch*>& /*touches*/, e2d::Event* /*event*/) {}
    virtual void touchesEnded(const std::vector<e2d::Touch*>& /*touches*/, e2d::Event* /*event*/) {}
    /** Never called. */
    virtual void touchesCancelled(const std::vector<e2d::Touch*>& /*touches*/,
                                  e2d::Event* /*event*/)
    {
    }
};
