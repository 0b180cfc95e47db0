/*
 * Implements the base touch control. `init` sets the flags through the virtual setters and then
 * registers the control's own one-touch-at-a-time listener. Each event bit owns a heap-allocated
 * action list in `_dispatchTable`, made on first use and deleted with the control. Adding,
 * removing and sending split an event mask into single bits, lowest first, and work on one list
 * per bit. The base touch handlers claim nothing, so derived controls decide when events are sent.
 */
#include "ui/controls/Control.h"

#include "foundation/base/Log.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "ui/controls/Invocation.h"

namespace e2d {
namespace extension {

namespace {

// VALUE_CHANGED is 1 << 8 = 256, so the mask is 511 and covers bits 0 to 8.
constexpr int kLastEventBit = static_cast<int>(Control::EventType::VALUE_CHANGED);
constexpr int kAllEventBits = (kLastEventBit << 1) - 1;

/** The known bits of `events`; unknown ones are logged and dropped. */
int knownEventBits(Control::EventType events)
{
    // For example, 0x201 logs 0x200 as unknown and keeps 0x1 (TOUCH_DOWN).
    const int bits = static_cast<int>(events);
    if ((bits & ~kAllEventBits) != 0)
        log("Control: event bits 0x%x are no control events and are ignored",
            static_cast<unsigned>(bits & ~kAllEventBits));
    return bits & kAllEventBits;
}

} // namespace

Control* Control::create()
{
    auto* control = new Control();
    // A failed `init` deletes the half-built control and returns null.
    if (!control->init())
    {
        delete control;
        return nullptr;
    }
    control->autorelease();
    return control;
}

Control::Control()
    : _enabled(false)
    , _selected(false)
    , _highlighted(false)
    , _isOpacityModifyRGB(false)
    , _state(State::NORMAL)
{
}

Control::~Control()
{
    for (auto& entry : _dispatchTable)
        delete entry.second;
    _dispatchTable.clear();
}

bool Control::init()
{
    if (!Layer::init())
        return false;

    // The setters are virtual, so a derived control's overrides run here. `setEnabled(true)` also
    // puts the state back to NORMAL.
    _state = State::NORMAL;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    // Layer's own fields describe the listener, so its touch switch sees it as on.
    _touchMode = TOUCH_MODE_ONE_BY_ONE;
    _swallowsTouches = true;
    EventListenerTouchOneByOne* listener = createOneByOneTouchListener();
    listener->setSwallowTouches(true);
    _touchListener = listener;
    _touchEnabled = true;
    // The listener is tied to this node, so it follows the node's place in the scene graph.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

void Control::needsLayout()
{
}

void Control::sendActionsForControlEvents(EventType controlEvents)
{
    // Unknown bits are dropped before the loop, so they never create an empty list.
    const int bits = knownEventBits(controlEvents);
    // An action may release the last other reference to this control.
    retain();
    // Walking bit by bit from 1 up to 256 is what runs events lowest bit first.
    for (int bit = 1; bit <= kLastEventBit; bit <<= 1)
    {
        if ((bits & bit) == 0)
            continue;
        Vector<Invocation*>& list = dispatchListforControlEvent(static_cast<EventType>(bit));
        // A snapshot, retained: actions may change the list while it is walked.
        const Vector<Invocation*> snapshot = list;
        for (Invocation* invocation : snapshot)
        {
            // Because the snapshot is walked, actions added during sending wait for the next send.
            // The `contains` check skips actions that an earlier action removed.
            if (list.contains(invocation))
                invocation->invoke(this);
        }
    }
    release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action,
                                                  EventType controlEvents)
{
    const int bits = knownEventBits(controlEvents);
    for (int bit = 1; bit <= kLastEventBit; bit <<= 1)
    {
        if ((bits & bit) != 0)
            addTargetWithActionForControlEvent(target, action, static_cast<EventType>(bit));
    }
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action,
                                                 EventType controlEvent)
{
    dispatchListforControlEvent(controlEvent)
        .pushBack(Invocation::create(target, action, controlEvent));
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action,
                                                     EventType controlEvents)
{
    const int bits = knownEventBits(controlEvents);
    for (int bit = 1; bit <= kLastEventBit; bit <<= 1)
    {
        if ((bits & bit) != 0)
            removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(bit));
    }
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action,
                                                    EventType controlEvent)
{
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    // A null target with a null action empties the list. A null in only one of them matches any
    // value in the loop below.
    if (target == nullptr && action == nullptr)
    {
        list.clear();
        return;
    }
    for (auto it = list.begin(); it != list.end();)
    {
        Invocation* invocation = *it;
        const bool targetMatches = target == nullptr || invocation->getTarget() == target;
        const bool actionMatches = action == nullptr || invocation->getAction() == action;
        if (targetMatches && actionMatches)
            it = list.erase(it);
        else
            ++it;
    }
}

Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent)
{
    // `operator[]` inserts a null pointer for an event not seen before, so the list is allocated
    // once here and deleted in the destructor.
    Vector<Invocation*>*& list = _dispatchTable[static_cast<int>(controlEvent)];
    if (list == nullptr)
        list = new Vector<Invocation*>();
    return *list;
}

Vec2 Control::getTouchLocation(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

// The bounding box is in the parent's space, so the touch is converted into it. With no parent,
// the world location is used as it is.
bool Control::isTouchInside(Touch* touch)
{
    Vec2 location = touch->getLocation();
    if (_parent != nullptr)
        location = _parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const
{
    // The search starts at the parent, so the control's own visibility is not checked.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent())
    {
        if (!node->isVisible())
            return false;
    }
    return true;
}

void Control::setOpacityModifyRGB(bool value)
{
    _isOpacityModifyRGB = value;
    // Only the direct children are set here.
    for (Node* child : _children)
        child->setOpacityModifyRGB(value);
}

bool Control::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    // Returning false leaves the touch unclaimed, so the moved, ended and cancelled handlers get
    // nothing from the base class.
    return false;
}

void Control::onTouchMoved(Touch* /*touch*/, Event* /*event*/)
{
}

void Control::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
}

void Control::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
}

} // namespace extension
} // namespace e2d
