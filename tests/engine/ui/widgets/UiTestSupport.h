#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "scene/DrawNode.h"
#include "scene/Scene.h"
#include "ui/widgets/Layout.h"
#include "ui/widgets/Widget.h"

#include "engine/scene/EffectTestSupport.h"

namespace e2d_test {

/** A node of a test subclass with a protected constructor: new, init, autorelease. */
template <class T>
T* makeNode()
{
    T* node = new (std::nothrow) T();
    if (!node || !node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

/** A layout of the size, its lower left at (x, y). */
inline e2d::ui::Layout* layoutAt(float x, float y, float width, float height)
{
    e2d::ui::Layout* layout = e2d::ui::Layout::create();
    layout->setContentSize(e2d::Size(width, height));
    layout->setPosition(e2d::Vec2(x, y));
    return layout;
}

/** A plain widget of the size, anchored at its lower left at (x, y). */
inline e2d::ui::Widget* widgetAt(float x, float y, float width, float height)
{
    e2d::ui::Widget* widget = e2d::ui::Widget::create();
    widget->setAnchorPoint(e2d::Vec2::ZERO);
    widget->setContentSize(e2d::Size(width, height));
    widget->setPosition(e2d::Vec2(x, y));
    return widget;
}

/** A widget that counts its look hooks. */
class LookWidget : public e2d::ui::Widget
{
public:
    int normal = 0;
    int pressed = 0;
    int disabled = 0;

protected:
    void onPressStateChangedToNormal() override { ++normal; }
    void onPressStateChangedToPressed() override { ++pressed; }
    void onPressStateChangedToDisabled() override { ++disabled; }
};

/** A layout that writes the touches its descendants hand up, and counts its layout passes. */
class ProbeLayout : public e2d::ui::Layout
{
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    int passes = 0;

    void interceptTouchEvent(TouchEventType type, e2d::ui::Widget* sender,
                             e2d::Touch* touch) override
    {
        if (log)
            log->push_back(name + " sees " + std::to_string(static_cast<int>(type)) + " of " +
                           sender->getName());
        e2d::ui::Layout::interceptTouchEvent(type, sender, touch);
    }

    e2d::ui::LayoutManager* createLayoutManager() override
    {
        ++passes;
        return e2d::ui::Layout::createLayoutManager();
    }

    /** The stencil shape, null while stencil clipping is off. */
    e2d::DrawNode* stencilNode() const { return _clippingStencil; }
    /** The background picture, null until one is set. */
    e2d::Node* backgroundImage() const { return _backGroundImage; }
};

/** The drawing fixture with the touch helpers in world points (the view is 320 × 568 points of
 *  one pixel each, y up). */
class UiFixture : public EffectFixture
{
protected:
    /** A new scene holding the node, run and drawn twice. */
    e2d::Scene* showNode(e2d::Node* node)
    {
        e2d::Scene* scene = e2d::Scene::create();
        scene->addChild(node);
        show(scene);
        return scene;
    }

    void down(const e2d::Vec2& p, std::intptr_t id = 1) { touchDown(id, p.x, kHeight - p.y); }
    void move(const e2d::Vec2& p, std::intptr_t id = 1) { touchMove(id, p.x, kHeight - p.y); }
    void up(const e2d::Vec2& p, std::intptr_t id = 1) { touchUp(id, p.x, kHeight - p.y); }
    void cancel(const e2d::Vec2& p, std::intptr_t id = 1) { touchCancel(id, p.x, kHeight - p.y); }
};

} // namespace e2d_test
