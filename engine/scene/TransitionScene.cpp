#include "scene/TransitionScene.h"

namespace e2d {

TransitionScene::TransitionScene()
{
}

TransitionScene::~TransitionScene()
{
}

} // namespace e2d
