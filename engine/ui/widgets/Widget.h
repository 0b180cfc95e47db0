#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/base/Map.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "scene/ProtectedNode.h"
#include "ui/widgets/LayoutParameter.h"

namespace e2d {

class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

/**
 * Base of the ui widgets: a node with protected children that takes touches of its own (enabled
 * and bright states, a highlight while pressed, a hit test that respects clipping layouts above
 * it, touch callbacks), sizes and places itself absolutely or in fractions of its parent, keeps
 * one layout parameter per kind for the layout managers, clones itself, and takes part in focus
 * moves between widgets.
 *
 * Hooks the subclasses fill (the renderer, the three looks, flipping, cloning) do nothing here.
 * The process has one current focused widget (null at start; cleared when it is destroyed).
 * Frame thread only.
 */
class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection : int32_t
    {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };

    enum class PositionType : int32_t
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class SizeType : int32_t
    {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class TouchEventType : int32_t
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };

    enum class TextureResType : int32_t
    {
        /** An image file name. */
        LOCAL = 0,
        /** A sprite-frame name. */
        PLIST = 1,
    };

    enum class BrightStyle : int32_t
    {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };

    typedef std::function<void(Ref*, TouchEventType)> TouchEventCallback;
    /** The legacy touch listener: a member function of the target, called with the widget and
     *  the touch's phase. Made with static_cast from the target class's member function. */
    typedef void (Ref::*SEL_TouchEvent)(Ref*, TouchEventType);

    /** A plain widget; null when `init` fails. */
    static Widget* create();

    /** Removes the touch listener; a current focused widget that is this one is cleared. */
    ~Widget() override;

    /** Renderer, bright look, focus callback, anchor (0.5, 0.5), size following the renderer,
     *  colour and opacity cascading to the children. */
    bool init() override;

    std::string getDescription() const override;

    // States

    /** A disabled widget, or one below a disabled widget, takes no touches. */
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    /** Not bright shows the disabled look. The look's hook runs every time. */
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    /** The pressed look; the look's hook runs only when the look changes. */
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }
    BrightStyle getBrightStyle() const { return _brightStyle; }

    /** Gives the widget a swallowing touch listener of its own (or takes it away). */
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    /** Whether the current touch began on the widget. */
    bool isHitted() const { return _hitted; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const;
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const;

    // Touches

    /** Called with each phase of a claimed touch, before the legacy listener. */
    void addTouchEventListener(const TouchEventCallback& callback);
    /** The legacy listener: `selector` on `target` (not retained) after the callback. */
    void addTouchEventListener(Ref* target, SEL_TouchEvent selector);

    /** Whether the world point lies on the content rectangle, edges included. */
    virtual bool hitTest(const Vec2& worldPoint);
    /** Whether every clipping layout above the widget contains the world point. */
    bool isClippingParentContainsPoint(const Vec2& worldPoint);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    /** Handed up unchanged, so that every widget ancestor sees its descendants' touches. */
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Size and position

    /** Keeps the size as the custom size; the content size follows the renderer while size is
     *  ignored. A running widget recomputes its size percent. Non-finite sizes are ignored. */
    void setContentSize(const Size& contentSize) override;
    virtual void setSize(const Size& size);
    virtual const Size& getSize() const;
    const Size& getCustomSize() const { return _customSize; }
    /** Fractions of the parent's size; a running widget takes its size from them at once. */
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    /** On: the content size is the renderer's; off: the custom size. */
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }

    /** A running widget in a widget parent also records the position as fractions of that
     *  parent's size. Non-finite positions are ignored. */
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    /** Fractions of the parent's size; a running widget moves there at once. */
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }

    /** Size and position from the parent's size, following the size and position types. */
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    /** Edges in the parent's space. */
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;

    // Layout parameters

    /** Replaces the parameter of the same type and makes that type current; null is ignored. */
    void setLayoutParameter(LayoutParameter* parameter);
    /** The parameter of the current type, or null. */
    LayoutParameter* getLayoutParameter() const override;
    /** The parameter of that type, whether current or not, or null. */
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    // Parents and cloning

    /** The parent when it is a widget, else null. */
    Widget* getWidgetParent();
    /** A copy of the widget and of its widget children. */
    Widget* clone();

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // Focus

    bool isFocused() const { return _focused; }
    /** True makes this the current focused widget; false clears it when it was. */
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    static Widget* getCurrentFocusedWidget();

    /** The next widget to focus in the direction from `current` (which may be null). */
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    /** Tells got and then lost, then dispatches an EventFocus(lost, got); nothing when both are
     *  the same. A lost widget that is not focused is replaced by the current focused one. */
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    /** The default focus-changed callback: lost unfocused, got focused and current. */
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    /** Told when focus leaves or reaches this widget; `init` binds it to onFocusChange. */
    std::function<void(Widget*, Widget*)> onFocusChanged;
    /** Lets the owner pick the next focused widget; empty by default. */
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // Node

    void onEnter() override;
    /** Unschedules the widget's update for good. */
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    Widget();

    /** The children that are widgets follow this widget's new size. */
    virtual void onSizeChanged();
    virtual void initRenderer();
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();
    /** The touch phases handed to the callbacks. */
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void updateFlippedX();
    virtual void updateFlippedY();
    /** Brings the renderers up to date before a draw. */
    virtual void adaptRenderers();

    virtual Widget* createCloneInstance();
    /** The widget's own properties, then copySpecialProperties, the layout parameters (new
     *  objects) and the size hook. */
    void copyProperties(Widget* model);
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);

    /** The nearest ancestor node that is a widget, or null. */
    static Widget* getAncestorWidget(Node* node);
    bool isAncestorsEnabled();
    bool isAncestorsVisible(Node* node);

    bool _enabled;
    bool _bright;
    bool _touchEnabled;
    bool _highlight;
    bool _ignoreSize;
    BrightStyle _brightStyle;
    SizeType _sizeType;
    PositionType _positionType;
    int _actionTag;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted;
    EventListenerTouchOneByOne* _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX;
    bool _flippedY;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType;
    bool _focused;
    bool _focusEnabled;
    Ref* _touchEventListener;
    SEL_TouchEvent _touchEventSelector;
    TouchEventCallback _touchEventCallback;

private:
    /** The callback, then the legacy listener, with the widget kept alive meanwhile. */
    void sendTouchEvent(TouchEventType type);
    /** The parent whose size percents are taken of: the widget parent, else the node parent. */
    Node* getSizeParent();
    /** Size percent of the custom size against the parent's size (0 where a side is not above
     *  0). */
    Vec2 sizePercentIn(const Size& parentSize) const;
    /** The renderer's own size while the widget ignores its custom size, else `size`. */
    void showSize(const Size& size);

    static Widget* s_focusedWidget;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
};

} // namespace ui
} // namespace e2d
