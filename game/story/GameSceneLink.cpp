/*
 * Null without a director or when the running scene does not implement the link.
 */
#include "story/GameSceneLink.h"

#include "director/Director.h"
#include "scene/Scene.h"

GameSceneLink* GameSceneLink::running()
{
    e2d::Director* director = e2d::Director::peekInstance();
    return director ? dynamic_cast<GameSceneLink*>(director->getRunningScene()) : nullptr;
}
