#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/base/Ref.h"

namespace e2d {

class Event;
class Node;

/** A subscription to one kind of event. The dispatcher files it under its listener id, orders it by
 *  its node (fixed priority 0) or by its fixed priority, and offers it events only while it is
 *  registered, enabled and not paused. The node is not retained. */
class EventListener : public Ref
{
public:
    enum class Type : int32_t
    {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    typedef std::string ListenerID;

    /** Ids of event kinds that have no listener class here. */
    static const ListenerID MOUSE_LISTENER_ID;
    static const ListenerID FOCUS_LISTENER_ID;
    static const ListenerID CONTROLLER_LISTENER_ID;

    virtual ~EventListener();

    /** Whether the listener has the callbacks it needs to be registered. */
    virtual bool checkAvailable() const = 0;
    /** A new, unregistered and paused, autoreleased listener of the same kind and callbacks. */
    virtual EventListener* clone() const = 0;

    /** Stores the three; the listener starts unregistered, paused and enabled. */
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    /** What the dispatcher's generic delivery calls; empty for the touch kinds. */
    const std::function<void(Event*)>& getCallback() const { return _onEvent; }
    void setCallback(const std::function<void(Event*)>& callback) { _onEvent = callback; }

    // Kept by the dispatcher.
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

    /** A disabled listener receives nothing; unlike pausing, nothing else changes the flag. */
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    EventListener();

    std::function<void(Event*)> _onEvent;
    Type _type{};
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

} // namespace e2d
