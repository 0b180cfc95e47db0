/*
 * Builds components with the nothrow-new, init, autorelease pattern; init always succeeds and
 * every hook here is empty, so behaviour comes only from subclasses.
 */
#include "scene/Component.h"

#include <new>

namespace e2d {

Component* Component::create()
{
    auto* component = new (std::nothrow) Component();
    if (component && component->init())
    {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

Component::Component() : _owner(nullptr) {}

Component::~Component() = default;

bool Component::init()
{
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float /*delta*/) {}

} // namespace e2d
