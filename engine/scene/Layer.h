#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/events/EventKeyboard.h"
#include "scene/Node.h"

namespace e2d {

class Acceleration;
class Event;
class EventListener;
class EventListenerTouchOneByOne;
class Touch;

/**
 * The window-sized node every screen is built on. It can take touches (one at a time or all at
 * once), keys and accelerometer readings through listeners it registers at scene-graph priority,
 * so the front-most layer is asked first and a layer hears nothing while it is not running. Each
 * listener calls the virtual handlers below, which subclasses override.
 *
 * The position names the lower-left corner; scale and rotation go about the centre.
 */
class Layer : public Node
{
public:
    /** Values of the touch mode. Any value other than 0 means one touch at a time. */
    enum
    {
        TOUCH_MODE_ALL_AT_ONCE = 0,
        TOUCH_MODE_ONE_BY_ONE = 1,
    };

    /** A window-sized layer, autoreleased; null when `init` fails. */
    static Layer* create();

    /** Input off, touch mode all at once, swallowing on; anchor (0.5, 0.5), ignored for the
     *  position. */
    Layer();
    ~Layer() override;

    /** Takes the director's window size as content size. */
    bool init() override;
    std::string getDescription() const override;

    /** Registers or removes the touch listener of the current mode; nothing when unchanged,
     *  unless the listener was removed by others since (a screen dropping all its listeners):
     *  switching on then registers a new one. The keyboard and the accelerometer do the same. */
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // Touch handlers. A one-at-a-time listener calls the first four; the default onTouchBegan
    // claims every touch that reaches it.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    /** While touch is on, a change replaces the listener: a touch the old one claimed is not
     *  delivered to the new one. */
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    /** Same replacement rule as setTouchMode. */
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const;

    virtual bool isAccelerometerEnabled() const;
    /** Switches the device's accelerometer with the layer's listener. */
    virtual void setAccelerometerEnabled(bool enabled);
    /** Reaches the device only while the accelerometer is on and the layer runs. */
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const;
    virtual void setKeyboardEnabled(bool enabled);

    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    /** The same as isKeyboardEnabled and setKeyboardEnabled, under their older names. */
    virtual bool isKeyboardEnabledAlias() const;
    virtual void setKeyboardEnabledAlias(bool enabled);

protected:
    /** A new one-at-a-time touch listener whose four callbacks call this layer's handlers
     *  through the virtual table (so a subclass's overrides answer); not registered. */
    EventListenerTouchOneByOne* createOneByOneTouchListener();
    /** Nulls `listener` when the dispatcher no longer holds it for this layer. */
    void forgetRemovedListener(EventListener*& listener) const;

    // Game layers that switch touch on themselves use these fields and the same bindings.
    bool _touchEnabled;
    bool _accelerometerEnabled;
    bool _keyboardEnabled;
    /** Owned by the dispatcher, which holds it while registered; a listener removed behind
     *  the layer's back is forgotten at the next switch, unseen. */
    EventListener* _touchListener;
    EventListener* _keyboardListener;
    EventListener* _accelerationListener;
    int32_t _touchMode;
    bool _swallowsTouches;

private:
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
};

} // namespace e2d
