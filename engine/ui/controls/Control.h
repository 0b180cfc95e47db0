#pragma once

#include <unordered_map>

#include "foundation/base/Vector.h"
#include "scene/Layer.h"

namespace e2d {
namespace extension {

class Invocation;

/**
 * The base of the touch controls: enabled, selected and highlighted flags, a state, a touch
 * listener of its own (one touch at a time, swallowing what it claims, at scene-graph priority)
 * bound to the virtual touch handlers, and for each control event an ordered list of actions
 * (a target and one of its member functions) that sendActionsForControlEvents calls with the
 * control as sender. Targets are not retained. The base claims no touch: derived controls
 * decide when events happen. Frame thread only.
 */
class Control : public Layer
{
public:
    /** One bit per event. */
    enum class EventType
    {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };

    enum class State
    {
        NORMAL = 1 << 0,
        HIGH_LIGHTED = 1 << 1,
        DISABLED = 1 << 2,
        SELECTED = 1 << 3,
    };

    /** A member function of the target's class, called with (sender, event). */
    typedef void (Ref::*Handler)(Ref* sender, EventType event);

    /** Initialised and autoreleased. */
    static Control* create();

    Control();
    ~Control() override;

    /** The layer's set-up, the flags through their virtual setters, then the touch listener. */
    bool init() override;

    /** State normal (1) when enabled, disabled (4) when not; then needsLayout. */
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    /** Rearranges the parts of a derived control; nothing here. */
    virtual void needsLayout();

    /**
     * Calls the actions of every event bit set, lowest bit first, each event's in order of
     * registration. The control stays alive throughout. An action may add or remove actions:
     * removed ones that have not run yet are skipped, added ones run from the next sending.
     * Bits above VALUE_CHANGED are ignored (one log line).
     */
    virtual void sendActionsForControlEvents(EventType controlEvents);
    /** One action per set bit, appended; a pair registered twice runs twice. */
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action,
                                                     EventType controlEvents);
    /** Null target and action: every action of the events; a null target or action alone
     *  matches any. */
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action,
                                                        EventType controlEvents);

    /** The touch in this control's space. */
    virtual Vec2 getTouchLocation(Touch* touch);
    /** The touch, in the parent's space, lies in the bounding box. */
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }
    /** Every ancestor up to the root is visible. */
    bool hasVisibleParents() const;

    /** Stored and passed to every child. */
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /** The list of one event's actions (made empty on the first ask). */
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);

protected:
    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    void removeTargetWithActionForControlEvent(Ref* target, Handler action,
                                               EventType controlEvent);

    bool _enabled;
    bool _selected;
    bool _highlighted;
    std::unordered_map<int, Vector<Invocation*>*> _dispatchTable;
    bool _isOpacityModifyRGB;
    State _state;

private:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

inline Control::EventType operator&(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) & static_cast<int>(b));
}

} // namespace extension
} // namespace e2d

/** A member function as a control action. */
#define E2D_CONTROL_SELECTOR(_SELECTOR) static_cast<e2d::extension::Control::Handler>(&_SELECTOR)
