#pragma once

#include "foundation/math/Color.h"
#include "scene/TransitionScene.h"

namespace e2d {

/**
 * The screen fades to a solid colour over the first half of the duration, the scenes swap
 * while it is covered, and the colour fades away from the incoming scene over the second half.
 * The colour is a window-sized colour layer, a child of the transition drawn over both scenes.
 */
class TransitionFade : public TransitionScene
{
public:
    /** The tag of the colour layer (the 32-bit pattern 0xFADEFADE). */
    static constexpr int kSceneFade = static_cast<int>(0xFADEFADEu);

    /** Through black; null for a refused incoming scene (see initWithDuration). */
    static TransitionFade* create(float duration, Scene* scene);
    /** Through the colour; the layer always starts transparent. */
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    TransitionFade();
    ~TransitionFade() override;

    /** The colour layer is added and its fade sequence started. */
    void onEnter() override;
    /** The colour layer is taken away. */
    void onExit() override;

    /** The fade colour; its alpha is always 0. */
    const Color4B& getColor4B() const { return _color; }

protected:
    Color4B _color;

private:
    TransitionFade(const TransitionFade&) = delete;
    TransitionFade& operator=(const TransitionFade&) = delete;
};

} // namespace e2d
