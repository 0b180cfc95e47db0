/*
 * Fades a colour layer over the transition in, swaps the scenes under it, fades it out and
 * finishes, all as one action sequence that onEnter starts on the layer.
 */
#include "scene/TransitionFade.h"

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/LayerColor.h"

namespace e2d {

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    TransitionFade* transition = new TransitionFade();
    // A refused incoming scene deletes the transition, which is not yet autoreleased, and gives
    // null.
    if (!transition->initWithDuration(duration, scene))
    {
        delete transition;
        return nullptr;
    }
    transition->_color = Color4B(color.r, color.g, color.b, 0);
    transition->autorelease();
    return transition;
}

TransitionFade::TransitionFade() : _color(0, 0, 0, 0)
{
}

TransitionFade::~TransitionFade()
{
}

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    // Until the layer covers the screen, only the outgoing scene shows under it.
    _inScene->setVisible(false);
    addChild(layer, 2, kSceneFade);

    Node* fade = getChildByTag(kSceneFade);
    // With a duration of 1, each fade takes 0.5 seconds and the scenes swap at 0.5.
    const float half = _duration / 2.0f;
    auto* sequence = Sequence::create(FadeIn::create(half),
                                      CallFunc::create([this]() { hideOutShowIn(); }),
                                      FadeOut::create(half),
                                      CallFunc::create([this]() { finish(); }), nullptr);
    fade->runAction(sequence);
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kSceneFade, false);
}

} // namespace e2d
