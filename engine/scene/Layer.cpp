/*
 * A full-window node that turns touch, keyboard and accelerometer events into calls on its own
 * virtual handlers; all of these are empty here except onTouchBegan. Each setXEnabled registers a
 * listener with scene-graph priority on this node, or removes it, after first dropping its pointer
 * if the dispatcher no longer holds that listener for this target. Changing the touch mode or
 * swallowing while touch is on switches touch off and on again, so the next listener is built with
 * the new settings.
 */
#include "scene/Layer.h"

#include "core/base/StringFormat.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerAcceleration.h"
#include "core/events/EventListenerKeyboard.h"
#include "core/events/EventListenerTouchAllAtOnce.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/frame/Director.h"
#include "platform/Device.h"

namespace e2d {

Layer* Layer::create()
{
    // Plain new rather than the nothrow form; a failing init deletes the layer and yields null.
    Layer* layer = new Layer();
    if (layer->init())
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Layer::Layer()
    : _touchEnabled(false)
    , _accelerometerEnabled(false)
    , _keyboardEnabled(false)
    , _touchListener(nullptr)
    , _keyboardListener(nullptr)
    , _accelerationListener(nullptr)
    , _touchMode(TOUCH_MODE_ALL_AT_ONCE)
    , _swallowsTouches(true)
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // The node's destructor removes the listeners from the dispatcher.
}

bool Layer::init()
{
    // Fills the window as it is at init; a later change of window size does not resize the layer
    // here.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

// Takes the pointer by reference and clears it in place when the dispatcher no longer lists it for
// this layer; the listener itself is never dereferenced here.
void Layer::forgetRemovedListener(EventListener*& listener) const
{
    // Only the address is compared: the dispatcher may have freed a listener removed by others.
    if (listener && !_eventDispatcher->hasEventListenerForTarget(this, listener))
        listener = nullptr;
}

void Layer::setTouchEnabled(bool enabled)
{
    // A screen may drop all of its listeners, this layer's among them: switching on again then
    // registers a new one.
    forgetRemovedListener(_touchListener);
    // Returns early only when nothing would change: the same state, and either disabled or a
    // listener still registered. An enabled layer whose listener was forgotten falls through and
    // registers a fresh one.
    if (_touchEnabled == enabled && (!enabled || _touchListener))
        return;
    _touchEnabled = enabled;

    if (!enabled)
    {
        // Disabling removes the listener and clears the pointer, so a later enable builds a new
        // one.
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
        return;
    }
    if (_touchListener != nullptr)
        return;

    // The lambdas call through the virtual table, so a subclass's handlers answer.
    if (_touchMode != TOUCH_MODE_ALL_AT_ONCE)
    {
        // Any mode other than all-at-once gets the one-by-one listener, the only kind that takes
        // the swallow flag.
        auto* listener = createOneByOneTouchListener();
        listener->setSwallowTouches(_swallowsTouches);
        _touchListener = listener;
    }
    else
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    // Registered with this layer as target, which is what forgetRemovedListener later looks up.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

EventListenerTouchOneByOne* Layer::createOneByOneTouchListener()
{
    auto* listener = EventListenerTouchOneByOne::create();
    // Only the began handler returns a value, and that value is handed back to the listener.
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) {
        onTouchCancelled(touch, event);
    };
    return listener;
}

// Returns true for every touch.
bool Layer::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    return true;
}

void Layer::onTouchMoved(Touch* /*touch*/, Event* /*event*/)
{
}

void Layer::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
}

void Layer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
}

void Layer::onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/)
{
}

void Layer::onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/)
{
}

void Layer::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/)
{
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/)
{
}

void Layer::onAcceleration(Acceleration* /*acceleration*/, Event* /*event*/)
{
}

// Switching off then on replaces the listener with one of the new mode; with touch off only the
// field changes, and it takes effect on the next enable.
void Layer::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int Layer::getTouchMode() const
{
    return _touchMode;
}

// Same re-registration as for the mode: the swallow flag is read only when a one-by-one listener
// is built.
void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::isSwallowsTouches() const
{
    return _swallowsTouches;
}

bool Layer::isAccelerometerEnabled() const
{
    return _accelerometerEnabled;
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    forgetRemovedListener(_accelerationListener);
    if (_accelerometerEnabled == enabled && (!enabled || _accelerationListener))
        return;
    _accelerometerEnabled = enabled;
    // The device sensor follows the flag, whether or not a listener is created below.
    Device::setAccelerometerEnabled(enabled);

    // Any old listener is removed before a new one is made, so at most one is registered per
    // layer.
    _eventDispatcher->removeEventListener(_accelerationListener);
    _accelerationListener = nullptr;
    if (enabled)
    {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) {
                onAcceleration(acceleration, event);
            });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

// Applied only while enabled and running; otherwise the interval is dropped, not kept for later.
void Layer::setAccelerometerInterval(double interval)
{
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

bool Layer::isKeyboardEnabled() const
{
    return _keyboardEnabled;
}

void Layer::setKeyboardEnabled(bool enabled)
{
    forgetRemovedListener(_keyboardListener);
    if (_keyboardEnabled == enabled && (!enabled || _keyboardListener))
        return;
    _keyboardEnabled = enabled;

    // Same replace-then-add order as for the accelerometer.
    _eventDispatcher->removeEventListener(_keyboardListener);
    _keyboardListener = nullptr;
    if (enabled)
    {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeyPressed(keyCode, event);
        };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeyReleased(keyCode, event);
        };
        _keyboardListener = listener;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
    }
}

void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/)
{
}

void Layer::onKeyReleased(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/)
{
}

// Another name for the keyboard flag and its setter, with identical behaviour.
bool Layer::isKeyboardEnabledAlias() const
{
    return _keyboardEnabled;
}

void Layer::setKeyboardEnabledAlias(bool enabled)
{
    setKeyboardEnabled(enabled);
}

} // namespace e2d
