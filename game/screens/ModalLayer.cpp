#include "screens/ModalLayer.h"

#include <algorithm>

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

void ModalLayer::openScreen(e2d::Node* screen, int tag, int backdropTag)
{
    if (!screen)
        return;
    for (e2d::Node* child : getChildren())
    {
        if (child->getLocalZOrder() >= tag || child->getTag() == backdropTag || !child->isVisible() ||
            std::find(_openScreens.begin(), _openScreens.end(), child) != _openScreens.end())
            continue;
        child->setVisible(false);
        _hiddenUnderScreens.pushBack(child);
    }
    addChild(screen, tag, tag);
    _openScreens.push_back(screen);
}

void ModalLayer::removeChild(e2d::Node* child, bool cleanup)
{
    const auto open = std::find(_openScreens.begin(), _openScreens.end(), child);
    if (open != _openScreens.end())
    {
        _openScreens.erase(open);
        if (_openScreens.empty())
        {
            for (e2d::Node* hidden : _hiddenUnderScreens)
                hidden->setVisible(true);
            _hiddenUnderScreens.clear();
        }
    }
    e2d::Layer::removeChild(child, cleanup);
}

void ModalLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    _openScreens.clear();
    _hiddenUnderScreens.clear();
    e2d::Layer::removeAllChildrenWithCleanup(cleanup);
}
