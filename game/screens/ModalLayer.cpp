#include "screens/ModalLayer.h"

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"

bool ModalLayer::init()
{
    return e2d::Layer::init();
}

void ModalLayer::onEnter()
{
    e2d::Layer::onEnter();
    auto* listener = e2d::EventListenerTouchOneByOne::create();
    if (!listener)
        return;
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](e2d::Touch*, e2d::Event*) { return true; };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void ModalLayer::onExit()
{
    // The layer's own listeners only: its children remove theirs as they leave. A touch
    // listener a subclass switched on goes too; the layer forgets it, so that the pointer it
    // keeps never outlives the dispatcher's reference and touch can be switched on again.
    _eventDispatcher->removeEventListenersForTarget(this, false);
    _touchListener = nullptr;
    _touchEnabled = false;
    e2d::Layer::onExit();
}

void ModalLayer::close()
{
    removeFromParentAndCleanup(true);
}
