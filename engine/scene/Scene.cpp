#include "scene/Scene.h"

#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"

namespace e2d {

Scene* Scene::create()
{
    Scene* scene = new Scene();
    if (scene->init())
    {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene::Scene()
{
    // Centred on its anchor point, with the position naming the lower-left corner, as a layer.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene()
{
}

bool Scene::init()
{
    setContentSize(SceneDirector::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

Scene* Scene::getScene() const
{
    return const_cast<Scene*>(this);
}

} // namespace e2d
