#pragma once

#include "renderer/RenderDirector.h"

namespace e2d {

class ActionManager;
class EventDispatcher;
class Scene;

/** What the scene graph and the floors above it need of the frame driver: the action manager,
 *  the event dispatcher and the running scene. */
class SceneDirector : public RenderDirector
{
public:
    static SceneDirector* getInstance() { return static_cast<SceneDirector*>(PlatformDirector::getInstance()); }
    static SceneDirector* peekInstance() { return static_cast<SceneDirector*>(PlatformDirector::peekInstance()); }

    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    virtual Scene* getRunningScene() const = 0;
    virtual bool isSendCleanupToScene() const = 0;
    virtual void replaceScene(Scene* scene) = 0;

protected:
    SceneDirector() = default;
    ~SceneDirector() = default;
};

} // namespace e2d
