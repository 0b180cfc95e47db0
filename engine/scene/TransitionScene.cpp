#include "scene/TransitionScene.h"

#include "core/base/Log.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"

namespace e2d {

TransitionScene::TransitionScene()
    : _inScene(nullptr)
    , _outScene(nullptr)
    , _duration(0.0f)
    , _isInSceneOnTop(false)
    , _isSendCleanupToScene(false)
{
}

TransitionScene::~TransitionScene()
{
    if (_inScene != nullptr)
        _inScene->release();
    if (_outScene != nullptr)
        _outScene->release();
}

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    // Made while another change runs: this one starts where that one ends (the director lets
    // it begin only then).
    auto* changing = dynamic_cast<TransitionScene*>(running);
    if (changing != nullptr && changing->getInScene() != nullptr)
        running = changing->getInScene();
    if (scene == nullptr || scene == this || scene == running ||
        scene == director->getRunningScene())
    {
        log("TransitionScene: a transition to %s is refused",
            scene == nullptr ? "no scene" : scene == this ? "itself" : "the running scene");
        return false;
    }
    if (_inScene != nullptr)
    {
        log("TransitionScene: already initialised; refused");
        return false;
    }
    if (!Scene::init())
        return false;

    // A negative duration would leave the fade's sequence unfinished, and the dispatcher off.
    if (!(t >= 0.0f))
    {
        log("TransitionScene: the duration %g is taken as 0", static_cast<double>(t));
        t = 0.0f;
    }
    _duration = t;
    _inScene = scene;
    _inScene->retain();
    _outScene = running;
    if (_outScene == nullptr)
        _outScene = Scene::create();
    _outScene->retain();

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_inScene == nullptr)
        return;
    if (_isInSceneOnTop)
    {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    }
    else
    {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

namespace {

/** Back to the place, size and turn a scene has when it runs alone. */
void resetScene(Scene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(Vec2(0.0f, 0.0f));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

} // namespace

void TransitionScene::finish()
{
    resetScene(_inScene, true);
    resetScene(_outScene, false);
    schedule(E2D_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    unschedule(E2D_SCHEDULE_SELECTOR(TransitionScene::setNewScene));

    Director* director = Director::getInstance();
    // The flag as the replaceScene that started this transition left it.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    _handingOver = true;
    director->replaceScene(_inScene);

    // The outgoing scene may be shown again elsewhere.
    _outScene->setVisible(true);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    if (_inScene == nullptr)
        return;
    // No touch reaches any listener while the picture changes.
    _eventDispatcher->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    if (_inScene == nullptr)
        return;
    _eventDispatcher->setEnabled(true);
    _outScene->onExit();
    // The dispatcher is on again: what the incoming scene posts from here is delivered.
    _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    if (_isSendCleanupToScene && _outScene != nullptr)
        _outScene->cleanup();
    // An incoming scene that never entered (the transition never began) goes with it.
    if (_inScene != nullptr && !_inScene->isRunning())
        _inScene->cleanup();
}

} // namespace e2d
