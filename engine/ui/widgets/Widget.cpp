/*
 * Base widget behaviour on top of ProtectedNode. Three flags drive the press-state hooks: enabled,
 * bright and highlight. A one-by-one touch listener feeds the onTouch methods, which hit-test,
 * pass the event up the widget parents and report it to the user's callbacks. Size and position
 * are kept both as absolute values and as fractions of the parent; updateSizeAndPosition
 * recomputes one from the other, and onSizeChanged pushes the change down to widget children.
 * Layout parameters are stored by type, and only the current type is read. Cloning runs
 * createCloneInstance, then copyProperties, then the children. One static pointer records which
 * widget has focus.
 */
#include "ui/widgets/Widget.h"

#include <cmath>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/Macros.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventFocus.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "scene/SceneDirector.h"
#include "foundation/math/Rect.h"
#include "ui/widgets/Layout.h"

namespace e2d {
namespace ui {

// Set by setFocused(true) and cleared by setFocused(false) or by the destructor of the widget it
// names.
Widget* Widget::s_focusedWidget = nullptr;

namespace {

// Rejects both NaN and infinities, so one bad value cannot poison positions or percentages.
bool isFinite(const Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool isFinite(const Size& s)
{
    return std::isfinite(s.width) && std::isfinite(s.height);
}

} // namespace

// A widget whose init fails is deleted here, and the caller gets null.
Widget* Widget::create()
{
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init())
    {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::Widget()
    : _enabled(true),
      _bright(true),
      _touchEnabled(false),
      _highlight(false),
      _ignoreSize(false),
      _brightStyle(BrightStyle::NONE),
      _sizeType(SizeType::ABSOLUTE),
      _positionType(PositionType::ABSOLUTE),
      _actionTag(0),
      _customSize(Size::ZERO),
      _sizePercent(Vec2::ZERO),
      _positionPercent(Vec2::ZERO),
      _hitted(false),
      _touchListener(nullptr),
      _flippedX(false),
      _flippedY(false),
      _layoutParameterType(LayoutParameter::Type::NONE),
      _focused(false),
      _focusEnabled(true),
      _touchEventListener(nullptr),
      _touchEventSelector(nullptr)
{
}

Widget::~Widget()
{
    // The dispatcher's callbacks capture this, so the listener is detached before the widget goes
    // away.
    if (_touchListener)
    {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (s_focusedWidget == this)
        s_focusedWidget = nullptr;
}

// Hooks run in order: the renderer is created before setBright calls the press-state hook that may
// use it. _ignoreSize starts false, so ignoreContentAdaptWithSize(true) is not a no-op: it shows
// the renderer's size while the requested size is kept in _customSize.
bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    initRenderer();
    setBright(true);
    onFocusChanged = [this](Widget* lost, Widget* got) { onFocusChange(lost, got); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// States

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
}

void Widget::setBright(bool bright)
{
    // Turning bright on always resets the style to NORMAL and calls the normal hook, even when the
    // widget was already bright. Turning it off leaves _brightStyle as it was.
    _bright = bright;
    if (_bright)
    {
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    }
    else
    {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted)
{
    // Repeated calls with the same value fire no hook.
    if (highlighted == _highlight)
        return;
    _highlight = highlighted;
    // A widget that is not bright records the highlight but shows the disabled state.
    if (!_bright)
    {
        onPressStateChangedToDisabled();
        return;
    }
    if (_highlight)
    {
        if (_brightStyle != BrightStyle::HIGHLIGHT)
        {
            _brightStyle = BrightStyle::HIGHLIGHT;
            onPressStateChangedToPressed();
        }
    }
    else if (_brightStyle != BrightStyle::NORMAL)
    {
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    }
}

// If no listener can be made, the flag stays false, so a later call can try again.
void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled)
        return;
    if (enabled)
    {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (!listener)
        {
            log("Widget: no touch listener could be made; touches stay off");
            return;
        }
        _touchListener = listener;
        _touchListener->retain();
        // Swallowing keeps a touch this widget claims in onTouchBegan from reaching listeners
        // beneath it.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        // Bound with scene-graph priority to this node, so dispatch order follows the node's place
        // in the tree.
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    }
    else
    {
        _eventDispatcher->removeEventListener(_touchListener);
        E2D_SAFE_RELEASE_NULL(_touchListener);
    }
    _touchEnabled = enabled;
}

void Widget::setFlippedX(bool flippedX)
{
    _flippedX = flippedX;
    updateFlippedX();
}

bool Widget::isFlippedX() const
{
    return _flippedX;
}

void Widget::setFlippedY(bool flippedY)
{
    _flippedY = flippedY;
    updateFlippedY();
}

bool Widget::isFlippedY() const
{
    return _flippedY;
}

// Touches

void Widget::addTouchEventListener(const TouchEventCallback& callback)
{
    _touchEventCallback = callback;
}

void Widget::addTouchEventListener(Ref* target, SEL_TouchEvent selector)
{
    _touchEventListener = target;
    _touchEventSelector = selector;
}

// Local coordinates run from the bottom-left corner: a 100x40 widget hits local points with x in
// 0-100 and y in 0-40, whatever its anchor.
bool Widget::hitTest(const Vec2& worldPoint)
{
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height).containsPoint(local);
}

// Finds the nearest clipping Layout above the widget, then recurses from it. The point must
// therefore lie inside every clipping ancestor; with none, every point passes.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint)
{
    Layout* clippingParent = nullptr;
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent())
    {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled())
        {
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent)
        return true;
    if (!clippingParent->hitTest(worldPoint))
        return false;
    return clippingParent->isClippingParentContainsPoint(worldPoint);
}

// Skips nodes that are not widgets between the two, and gives null for a null node or when no
// widget is found up the tree.
Widget* Widget::getAncestorWidget(Node* node)
{
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent())
    {
        if (auto* widget = dynamic_cast<Widget*>(parent))
            return widget;
    }
    return nullptr;
}

bool Widget::isAncestorsEnabled()
{
    for (Widget* ancestor = getAncestorWidget(this); ancestor;
         ancestor = getAncestorWidget(ancestor))
    {
        if (!ancestor->isEnabled())
            return false;
    }
    return true;
}

// Any hidden node above counts, whether it is a widget or not.
bool Widget::isAncestorsVisible(Node* node)
{
    for (Node* parent = node->getParent(); parent; parent = parent->getParent())
    {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this))
    {
        _touchBeganPosition = touch->getLocation();
        if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition))
            _hitted = true;
    }
    // Returning false leaves the touch unclaimed, so this widget gets no move, end or cancel for
    // it.
    if (!_hitted)
        return false;
    // The highlight is set and the parents are told before the user's BEGAN callback runs.
    setHighlighted(true);
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the touch is still inside the widget's own rectangle; clipping
    // parents are not checked here.
    setHighlighted(hitTest(_touchMovePosition));
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    _touchEndPosition = touch->getLocation();
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    // Captured before setHighlighted(false) clears it. A touch that ends inside the widget reports
    // ENDED; one that ends outside reports CANCELED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch*, Event*)
{
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(type, sender, touch);
}

void Widget::sendTouchEvent(TouchEventType type)
{
    // A callback may remove the widget from its parent: it stays alive until both are told.
    retain();
    if (_touchEventCallback)
        _touchEventCallback(this, type);
    // When both the callback and the target-selector pair are set, both are called, the callback
    // first.
    if (_touchEventListener && _touchEventSelector)
        (_touchEventListener->*_touchEventSelector)(this, type);
    release();
}

void Widget::pushDownEvent()
{
    sendTouchEvent(TouchEventType::BEGAN);
}

void Widget::moveEvent()
{
    sendTouchEvent(TouchEventType::MOVED);
}

void Widget::releaseUpEvent()
{
    sendTouchEvent(TouchEventType::ENDED);
}

void Widget::cancelUpEvent()
{
    sendTouchEvent(TouchEventType::CANCELED);
}

// Size and position

Node* Widget::getSizeParent()
{
    // A node that is not a widget still counts as the size parent, but setPosition keeps
    // percentages only against a widget parent.
    if (Widget* parent = getWidgetParent())
        return parent;
    return _parent;
}

Vec2 Widget::sizePercentIn(const Size& parentSize) const
{
    // A side of 0 or less gives 0 for that axis instead of dividing by it. A custom size of 50x20
    // in a 200x0 parent gives (0.25, 0).
    return Vec2(parentSize.width > 0.0f ? _customSize.width / parentSize.width : 0.0f,
                parentSize.height > 0.0f ? _customSize.height / parentSize.height : 0.0f);
}

void Widget::setContentSize(const Size& contentSize)
{
    if (!isFinite(contentSize))
    {
        log("Widget: a size that is not finite is ignored");
        return;
    }
    ProtectedNode::setContentSize(contentSize);
    // Records the requested size even when _ignoreSize shows the renderer's size instead.
    _customSize = contentSize;
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    // The percentage is only refreshed while the widget is running; before that, onEnter derives
    // it.
    if (_running)
    {
        if (Node* parent = getSizeParent())
            _sizePercent = sizePercentIn(parent->getContentSize());
    }
    onSizeChanged();
}

void Widget::setSize(const Size& size)
{
    setContentSize(size);
}

const Size& Widget::getSize() const
{
    return getContentSize();
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (!isFinite(percent))
    {
        log("Widget: a size percent that is not finite is ignored");
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // Before the widget is running, the percentage only re-shows the current custom size; it takes
    // effect against the parent in updateSizeAndPosition.
    if (_running)
    {
        if (Node* parent = getSizeParent())
        {
            const Size& parentSize = parent->getContentSize();
            size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
        }
    }
    showSize(size);
    _customSize = size;
    // The percent asked for stays, even where the size cannot give it back (a side of 0).
    _sizePercent = percent;
    onSizeChanged();
}

void Widget::showSize(const Size& size)
{
    // In ignore mode the base setter is called directly, so _customSize is left untouched.
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    else
        setContentSize(size);
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    if (ignore == _ignoreSize)
        return;
    _ignoreSize = ignore;
    // The custom size is kept while the renderer's size is shown.
    showSize(_customSize);
    onSizeChanged();
}

void Widget::setPosition(const Vec2& position)
{
    if (!isFinite(position))
    {
        log("Widget: a position that is not finite is ignored");
        return;
    }
    // Only a widget parent with both sides above 0 gives a percentage; a parent with a side of 0
    // resets it to zero.
    if (_running)
    {
        if (Widget* parent = getWidgetParent())
        {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width > 0.0f && parentSize.height > 0.0f)
                _positionPercent = Vec2(position.x / parentSize.width,
                                        position.y / parentSize.height);
            else
                _positionPercent = Vec2::ZERO;
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    if (!isFinite(percent))
    {
        log("Widget: a position percent that is not finite is ignored");
        return;
    }
    _positionPercent = percent;
    // While not running, the percentage is only stored; it becomes a position when onEnter calls
    // updateSizeAndPosition.
    if (_running)
    {
        if (Node* parent = getSizeParent())
        {
            const Size& parentSize = parent->getContentSize();
            ProtectedNode::setPosition(
                Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

void Widget::updateSizeAndPosition()
{
    updateSizeAndPosition(_parent ? _parent->getContentSize() : Size::ZERO);
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    // In PERCENT mode, a (0.5, 0.25) percentage in a 200x100 parent gives a 100x25 size. The
    // percentage is written back because showSize may recompute it from the new size, and a parent
    // side of 0 would turn it into 0.
    if (_sizeType == SizeType::PERCENT)
    {
        const Vec2 percent = _sizePercent;
        const Size size(parentSize.width * percent.x, parentSize.height * percent.y);
        showSize(size);
        _customSize = size;
        _sizePercent = percent;
    }
    else
    {
        showSize(_customSize);
        // ABSOLUTE mode works the other way: the size stands, and the percentage is derived from
        // it.
        _sizePercent = sizePercentIn(parentSize);
    }
    // Children are resized before this widget's position changes.
    onSizeChanged();

    Vec2 position = getPosition();
    if (_positionType == PositionType::PERCENT)
    {
        position = Vec2(parentSize.width * _positionPercent.x,
                        parentSize.height * _positionPercent.y);
    }
    else if (parentSize.width > 0.0f && parentSize.height > 0.0f)
    {
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
    }
    else
    {
        _positionPercent = Vec2::ZERO;
    }
    setPosition(position);
}

float Widget::getLeftBoundary() const
{
    // At x = 50 with anchor 0.5 and width 20, the left edge is 40 and the right edge 60. Scale and
    // rotation are not taken into account.
    return getPosition().x - getAnchorPoint().x * _contentSize.width;
}

float Widget::getBottomBoundary() const
{
    return getPosition().y - getAnchorPoint().y * _contentSize.height;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + _contentSize.height;
}

Node* Widget::getVirtualRenderer()
{
    return this;
}

Size Widget::getVirtualRendererSize() const
{
    return _contentSize;
}

void Widget::onSizeChanged()
{
    const Size& size = getContentSize();
    // Only widget children follow; other nodes keep their size and position.
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
    {
        if (auto* child = dynamic_cast<Widget*>(_children.at(i)))
            child->updateSizeAndPosition(size);
    }
}

// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    // A null parameter is ignored, and the current type stays as it was.
    if (!parameter)
        return;
    const auto type = parameter->getLayoutType();
    // A parameter of a type already stored replaces the old one, and its type becomes the one the
    // managers read.
    _layoutParameterDictionary.insert(static_cast<int>(type), parameter);
    _layoutParameterType = type;
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return getLayoutParameter(_layoutParameterType);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const
{
    auto found = _layoutParameterDictionary.find(static_cast<int>(type));
    // A type never set gives null, and the layout managers skip such a widget.
    return found == _layoutParameterDictionary.end() ? nullptr : found->second;
}

// Parents and cloning

Widget* Widget::getWidgetParent()
{
    return dynamic_cast<Widget*>(_parent);
}

Widget* Widget::clone()
{
    Widget* clonedWidget = createCloneInstance();
    if (!clonedWidget)
        return nullptr;
    // Properties are copied before the children are added, so each child is sized against the
    // copy's final size.
    clonedWidget->copyProperties(this);
    clonedWidget->copyClonedWidgetChildren(this);
    return clonedWidget;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    for (Node* child : model->getChildren())
    {
        if (auto* widget = dynamic_cast<Widget*>(child))
        {
            // Children that are not widgets are not copied, and a failed child clone is dropped.
            if (Widget* copy = widget->clone())
                addChild(copy);
        }
    }
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set directly before setContentSize, so the size is shown in the model's mode.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _touchEventListener = model->_touchEventListener;
    _touchEventSelector = model->_touchEventSelector;
    // Copied without setFocused, so the copy never becomes the widget recorded in s_focusedWidget.
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;

    // Runs after the base fields, so a subclass sees a copy whose common state is already the
    // model's.
    copySpecialProperties(model);

    for (const auto& entry : model->_layoutParameterDictionary)
        setLayoutParameter(entry.second->clone());
    // The map's order is not the order the parameters were set in: the copy reads the same
    // kind as the model.
    if (getLayoutParameter(model->_layoutParameterType))
        _layoutParameterType = model->_layoutParameterType;

    // Brings any children already present into line with the copied size.
    onSizeChanged();
}

// Focus

void Widget::setFocused(bool focused)
{
    _focused = focused;
    if (focused)
        s_focusedWidget = this;
    else if (s_focusedWidget == this)
        s_focusedWidget = nullptr;
}

Widget* Widget::getCurrentFocusedWidget()
{
    return s_focusedWidget;
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus)
        widgetLostFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // If the widget named as losing focus does not have it, the widget that actually holds focus
    // is used instead.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = s_focusedWidget;
    // Moving focus to the widget that already has it sends nothing.
    if (widgetLoseFocus == widgetGetFocus)
        return;
    // The gaining widget's handler runs before the losing one's, and both get the same pair.
    if (widgetGetFocus && widgetGetFocus->onFocusChanged)
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged)
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    SceneDirector::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // A custom handler that returns a widget takes precedence, and focus moves from this widget to
    // that one.
    if (onNextFocusedWidget && onNextFocusedWidget(direction))
    {
        Widget* next = onNextFocusedWidget(direction);
        dispatchFocusEvent(this, next);
        return next;
    }
    // Otherwise, an unfocused widget returns the current widget unchanged unless the current
    // widget is a layout. Else the search goes to this widget's parent layout or, failing that, to
    // the current layout.
    if (!isFocused() && !dynamic_cast<Layout*>(current))
        return current;
    if (auto* parent = dynamic_cast<Layout*>(_parent))
        return parent->findNextFocusedWidget(direction, current);
    if (auto* layout = dynamic_cast<Layout*>(current))
        return layout->findNextFocusedWidget(direction, current);
    return current;
}

// Node

void Widget::onEnter()
{
    // Size and position are recomputed against the parent before the base onEnter, so the widget
    // is sized by the time it is running.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden widget returns before adaptRenderers, so its renderers are not adapted while it
    // stays hidden.
    if (!_visible)
        return;
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// Hooks of the subclasses

void Widget::initRenderer() {}
// Empty in the base; subclasses override these to restyle their renderers.
void Widget::onPressStateChangedToNormal() {}
void Widget::onPressStateChangedToPressed() {}
void Widget::onPressStateChangedToDisabled() {}
void Widget::updateFlippedX() {}
void Widget::updateFlippedY() {}
void Widget::adaptRenderers() {}

} // namespace ui
} // namespace e2d
