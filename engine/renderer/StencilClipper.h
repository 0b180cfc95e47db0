#pragma once

#include <functional>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"
#include "renderer/StencilLevel.h"

namespace e2d {

/**
 * What a node that clips through the stencil buffer queues around its visit, on its own
 * StencilLevel: a group for the whole clipped subtree and, when the level has a bit, a command
 * before the shape, one after it and one after the clipped drawing. The first runs the owner's
 * `beforeShape` (which calls level().beforeShape); the other two run afterShape and restore.
 * Frame thread only; not copied or moved, as the commands point back at it.
 */
class StencilClipper
{
public:
    /** `owner` names the node in the log line of a level with no bit left. */
    StencilClipper(const char* owner, std::function<void()> beforeShape);
    StencilClipper(const StencilClipper&) = delete;
    StencilClipper& operator=(const StencilClipper&) = delete;

    StencilLevel& level() { return _level; }

    /** Queues the clipped visit at `globalZOrder`: `visitShape` queues the shape (only when the
     *  level has a bit: without one, the enclosing levels' test clips the content), then
     *  `visitContent` queues what the shape clips. */
    template <typename VisitShape, typename VisitContent>
    void queue(Renderer* renderer, float globalZOrder, VisitShape&& visitShape,
               VisitContent&& visitContent)
    {
        // Decided before anything is queued.
        const bool hasBit = _level.enterVisit(_owner);
        _groupCommand.init(globalZOrder);
        renderer->addCommand(&_groupCommand);
        renderer->pushGroup(_groupCommand.getRenderQueueID());
        if (hasBit)
        {
            _beforeShapeCmd.init(globalZOrder);
            renderer->addCommand(&_beforeShapeCmd);
            visitShape();
            _afterShapeCmd.init(globalZOrder);
            renderer->addCommand(&_afterShapeCmd);
        }
        visitContent();
        if (hasBit)
        {
            _afterVisitCmd.init(globalZOrder);
            renderer->addCommand(&_afterVisitCmd);
        }
        renderer->popGroup();
        _level.leaveVisit();
    }

private:
    const char* _owner;
    StencilLevel _level;
    GroupCommand _groupCommand;
    CustomCommand _beforeShapeCmd;
    CustomCommand _afterShapeCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace e2d
