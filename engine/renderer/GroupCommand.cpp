#include "renderer/GroupCommand.h"

#include "renderer/RenderDirector.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/Renderer.h"

namespace e2d {

namespace {

GroupCommandManager* managerOf(RenderDirector* director)
{
    Renderer* renderer = director != nullptr ? director->getRenderer() : nullptr;
    return renderer != nullptr ? renderer->getGroupCommandManager() : nullptr;
}

} // namespace

GroupCommand::GroupCommand()
{
    _type = Type::GROUP;
    if (GroupCommandManager* manager = managerOf(RenderDirector::getInstance()))
        _renderQueueID = manager->getGroupID();
}

GroupCommand::~GroupCommand()
{
    // A command freed after the purge (an autoreleased node released at exit) has no renderer
    // to give its id back to, and must not build a new director to find one.
    GroupCommandManager* manager = managerOf(RenderDirector::peekInstance());
    if (manager != nullptr && _renderQueueID >= 0)
        manager->releaseGroupID(_renderQueueID);
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    if (GroupCommandManager* manager = managerOf(RenderDirector::getInstance()))
    {
        if (_renderQueueID >= 0)
            manager->releaseGroupID(_renderQueueID);
        _renderQueueID = manager->getGroupID();
    }
}

} // namespace e2d
