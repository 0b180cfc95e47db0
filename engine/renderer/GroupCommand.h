#pragma once

#include "renderer/RenderCommand.h"

namespace e2d {

/**
 * Stands for a render queue of its own, executed at this command's place. It holds one
 * render-queue id of the director's renderer from construction to destruction; an owner pushes
 * the id while its children are visited so that their commands go into that queue.
 */
class GroupCommand : public RenderCommand
{
public:
    GroupCommand();
    ~GroupCommand() override;

    /** Stores the order, gives the id back and takes one again (usually the same). */
    void init(float globalOrder);
    /** −1 when no renderer could give an id. */
    int getRenderQueueID() const { return _renderQueueID; }

private:
    int _renderQueueID = -1;
};

} // namespace e2d
