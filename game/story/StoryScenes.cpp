/*
 * Holds one title-scene factory and one game-scene factory in function-local statics, lets screens
 * replace them, and builds scenes through them on request. Both create calls log one line and
 * return null when no factory is set or the factory yields none, so callers only need a null
 * check. fadeToTitle builds on createTitleScene and hands the director a fade only when both the
 * scene and the fade exist. forgetUnusedPictures trims the texture cache only when a director and
 * its cache exist.
 */
#include "story/StoryScenes.h"

#include "core/base/Log.h"
#include "core/frame/Director.h"
#include "renderer/TextureCache.h"
#include "scene/TransitionFade.h"

namespace {

StoryScenes::TitleSceneFactory& titleFactory()
{
    // A function-local static is constructed on first use, so a setter called during another
    // file's static initialisation still finds a constructed object to assign to.
    static StoryScenes::TitleSceneFactory factory;
    return factory;
}

StoryScenes::GameSceneFactory& gameFactory()
{
    static StoryScenes::GameSceneFactory factory;
    return factory;
}

} // namespace

void StoryScenes::setTitleSceneFactory(TitleSceneFactory factory)
{
    titleFactory() = std::move(factory);
}

void StoryScenes::setGameSceneFactory(GameSceneFactory factory)
{
    gameFactory() = std::move(factory);
}

e2d::Scene* StoryScenes::createTitleScene()
{
    if (!titleFactory())
    {
        e2d::log("StoryScenes: no title scene is registered; the scene stays");
        return nullptr;
    }
    e2d::Scene* scene = titleFactory()();
    if (!scene)
        e2d::log("StoryScenes: the title scene could not be made; the scene stays");
    return scene;
}

e2d::Scene* StoryScenes::createGameScene(int mode)
{
    if (!gameFactory())
    {
        e2d::log("StoryScenes: no game scene is registered; the scene stays");
        return nullptr;
    }
    e2d::Scene* scene = gameFactory()(mode);
    if (!scene)
        e2d::log("StoryScenes: the game scene of mode %d could not be made; the scene stays", mode);
    return scene;
}

void StoryScenes::fadeToTitle(float seconds)
{
    e2d::Scene* title = createTitleScene();
    if (!title)
        return;
    if (e2d::Scene* fade = e2d::TransitionFade::create(seconds, title))
        e2d::Director::getInstance()->replaceScene(fade);
}

void StoryScenes::forgetUnusedPictures()
{
    if (e2d::Director* director = e2d::Director::peekInstance())
    {
        if (e2d::TextureCache* textures = director->getTextureCache())
            textures->removeUnusedTextures();
    }
}

void StoryScenes::forgetForTesting()
{
    titleFactory() = nullptr;
    gameFactory() = nullptr;
}
