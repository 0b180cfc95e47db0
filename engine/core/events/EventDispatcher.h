#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/Ref.h"
#include "core/events/EventListener.h"

namespace e2d {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

/** Files listeners by listener id and hands every event to the listeners of its id: fixed
 *  priority below 0 first, then the scene-graph listeners front-most node first, then fixed
 *  priority above 0.
 *
 *  Orders are sorted lazily, just before an event of a dirty id goes out. While a delivery is in
 *  progress, additions are queued and removals only unregister, so the sequences being walked keep
 *  their length and order; the clean-up runs when no walk of that id is left.
 *
 *  Every filed or queued listener is retained once. Nodes are never retained: a node removes its
 *  listeners (removeEventListenersForTarget) before it goes away. */
class EventDispatcher : public Ref
{
public:
    EventDispatcher();
    ~EventDispatcher() override;

    /** Files the listener ordered by the node's place in the running scene's drawing order. The
     *  listener stays paused while the node is not running. A listener that fails checkAvailable is
     *  ignored; the node must not be null and the listener must not be registered already. */
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);

    /** A new custom listener for `eventName`, filed after every scene-graph listener (fixed
     *  priority 1) and active at once. The dispatcher holds it; remove it with removeEventListener.
     *  Null when the callback is empty. */
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    /** Unregisters the listener; null or unknown listeners are ignored. During a delivery it stays
     *  filed, skipped, until the walks of its id are over. */
    void removeEventListener(EventListener* listener);
    /** Unregisters the node's listeners, queued ones included, and, when recursive, those of its
     *  whole subtree. */
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    /** Unregisters every listener except those filed under the internal ids. */
    void removeAllEventListeners();
    /** Whether the listener is registered for the node, queued ones included. Only addresses
     *  are compared: a listener removed (and perhaps freed) since may be asked about. */
    bool hasEventListenerForTarget(const Node* target, const EventListener* listener) const;

    /** Pauses the node's listeners (and its subtree's, when recursive). */
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    /** Unpauses the node's listeners (and its subtree's, when recursive) and marks them for
     *  re-sorting. */
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    /** The node or one of its descendants changed its place in the drawing order: their listeners'
     *  ids are re-sorted before the next delivery. */
    void setPausedForTarget(Node* target, bool paused, bool recursive);
    void setDirtyForNode(Node* node);

    /** While disabled, dispatchEvent does nothing at all. Disabled at construction. */
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    /** Delivers the event now, on the calling thread; may be called from inside a listener.
     *  While disabled nothing is delivered, but a touch's begin or end still clears old claims. */
    void dispatchEvent(Event* event);
    /** Posts a custom event named `eventName` carrying `optionalUserData` (not owned). */
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

protected:
    /** The listeners of one listener id. The sequences hold pointers only; the references that keep
     *  the listeners alive belong to the dispatcher. */
    class EventListenerVector
    {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;

        /** Fixed priority 0 goes to the scene-graph sequence, anything else to the fixed one. */
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const
        {
            return _sceneGraphListeners;
        }
        int32_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(int32_t index) { _gt0Index = index; }

        /** How many deliveries are walking these sequences right now. */
        int32_t getWalkCount() const { return _walkCount; }
        void beginWalk() { ++_walkCount; }
        void endWalk() { --_walkCount; }

    private:
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        int32_t _gt0Index = 0;
        int32_t _walkCount = 0;
    };

    enum class DirtyFlag : uint32_t
    {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    /** Files a listener with a non-zero fixed priority; 0 is refused (it means scene graph). */
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);

    /** Queues the listener during a delivery, files it otherwise; retains it either way. */
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();

    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                Node* rootNode);
    /** Ranks the nodes with listeners below `node` in drawing order, by global z-order first. */
    void visitTarget(Node* node, bool isRootNode);

    /** Offers each usable listener of the entry, in delivery order, to `onEvent` until it answers
     *  true. The entry is counted as walked meanwhile, so that nothing erases from, re-sorts or
     *  deletes its sequences under the walk. */
    template <typename Offer>
    void dispatchEventToListeners(EventListenerVector* listeners, Offer&& onEvent);

    /** Touch events have their own delivery: each touch is offered to the one-by-one listeners
     *  front-most first, where a claimer that swallows ends its offer; what nobody swallowed then
     *  goes to the all-at-once listeners in one call. */
    void dispatchTouchEvent(EventTouch* event);

    /** For BEGAN, ENDED and CANCELLED: every one-by-one listener held here, filed or queued,
     *  drops its claims on the event's touches (a BEGAN carries a new touch, an end is a touch's
     *  last event). A claim whose end never reached its listener (paused, disabled, not offered,
     *  or the dispatcher disabled) would otherwise give the next finger at the same address to the
     *  old claimer. */
    void forgetClaimedTouches(const EventTouch* event);

    /** Run at the end of every delivery: erases the unregistered listeners of the event's id(s)
     *  once no walk of them is left, and, at the outermost delivery, drops empty entries and files
     *  the queued listeners. */
    void updateListeners(Event* event);
    void cleanUpListenersForID(const EventListener::ListenerID& listenerID);

    /** The id of the listeners an event goes to; empty for kinds without one. */
    const EventListener::ListenerID& getListenerID(Event* event) const;

    static bool isUsable(const EventListener* listener)
    {
        return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
    }

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>>
        _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    std::unordered_map<Node*, int32_t> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int32_t _inDispatch = 0;
    bool _isEnabled = false;
    int32_t _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
    /** Touch-list copies for touch deliveries, one per nesting level, kept between events so that
     *  a delivery allocates nothing. */
    std::vector<std::unique_ptr<std::vector<Touch*>>> _spareTouchLists;

private:
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
};

template <typename Offer>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, Offer&& onEvent)
{
    // Counting the walk keeps nested deliveries of the same id from erasing or re-sorting the
    // sequences read here.
    struct WalkGuard
    {
        EventListenerVector* entry;
        ~WalkGuard() { entry->endWalk(); }
    };
    listeners->beginWalk();
    WalkGuard guard{listeners};

    size_t i = 0;
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (fixed && !fixed->empty())
    {
        for (; i < static_cast<size_t>(listeners->getGt0Index()) && i < fixed->size(); ++i)
        {
            EventListener* l = (*fixed)[i];
            if (isUsable(l) && onEvent(l))
                return;
        }
    }

    if (std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners())
    {
        for (size_t j = 0; j < sceneGraph->size(); ++j)
        {
            EventListener* l = (*sceneGraph)[j];
            if (isUsable(l) && onEvent(l))
                return;
        }
    }

    fixed = listeners->getFixedPriorityListeners();
    if (fixed)
    {
        const size_t size = fixed->size();
        for (; i < size; ++i)
        {
            EventListener* l = (*fixed)[i];
            if (isUsable(l) && onEvent(l))
                return;
        }
    }
}

} // namespace e2d
