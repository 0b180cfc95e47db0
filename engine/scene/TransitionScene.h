#pragma once

#include "scene/Scene.h"

namespace e2d {

/** A scene that hands over from an outgoing to an incoming scene. The director only tells it apart
 *  from other scenes: a transition makes both scenes enter and exit itself. */
class TransitionScene : public Scene
{
public:
    TransitionScene();
    ~TransitionScene() override;

private:
    TransitionScene(const TransitionScene&) = delete;
    TransitionScene& operator=(const TransitionScene&) = delete;
};

} // namespace e2d
