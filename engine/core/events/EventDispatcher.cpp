/*
 * Delivers engine events to registered listeners, grouped by listener id into two sequences:
 * scene-graph listeners ranked by their node's drawing order, and fixed-priority listeners ranked
 * by number. Each delivery raises _inDispatch for its length. While it is raised, additions wait
 * in _toAddedListeners, and removals only mark listeners unregistered. updateListeners and
 * cleanUpListenersForID apply both once no walk of the affected sequences remains. Order is sorted
 * lazily: registrations, resumes and node changes set dirty flags per id, and each delivery sorts
 * its id first. Touch events take their own path: one-by-one listeners claim and may swallow
 * single touches, then all-at-once listeners receive what is left.
 */
#include "core/events/EventDispatcher.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>

#include "core/events/Event.h"
#include "core/events/EventCustom.h"
#include "core/events/EventListenerAcceleration.h"
#include "core/events/EventListenerCustom.h"
#include "core/events/EventListenerKeyboard.h"
#include "core/events/EventListenerTouchAllAtOnce.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/events/EventTouch.h"
#include "core/frame/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace e2d {

namespace {

// Reserved for each newly created sequence, so a sequence takes its first 100 listeners without
// reallocating; kQueueCapacity does the same for the pending-addition queue at construction.
const size_t kSequenceCapacity = 100;
const size_t kQueueCapacity = 50;

// True when any bit of flag is set in flags, e.g. flags 3 (both dirty bits) with flag 2 gives
// true, flags 1 with flag 2 gives false.
inline bool hasFlag(uint32_t flags, uint32_t flag)
{
    return (flags & flag) != 0;
}

/** Releases the listeners on scope exit, after the registry is consistent again: a listener's
 *  destructor may destroy objects that call back into the dispatcher. */
class DeferredRelease
{
public:
    // Runs when the enclosing function's local goes out of scope. Each function declares it before
    // its other work, so every release comes after the maps and sequences are edited.
    ~DeferredRelease()
    {
        for (EventListener* listener : _listeners)
            listener->release();
    }
    // The same listener may be added more than once; it is then released once per add.
    void add(EventListener* listener) { _listeners.push_back(listener); }

private:
    std::vector<EventListener*> _listeners;
};

/** Lends a touch-list copy kept by the dispatcher for the length of one touch delivery; nested
 *  deliveries borrow another one, so none of them allocates once each nesting level has had one. */
class TouchListLease
{
public:
    using Spares = std::vector<std::unique_ptr<std::vector<Touch*>>>;

    // Reuses the most recently returned spare if there is one; otherwise it builds a list reserved
    // to MAX_TOUCHES, so one delivery never grows it.
    explicit TouchListLease(Spares& spares) : _spares(spares)
    {
        if (spares.empty())
        {
            _list = std::make_unique<std::vector<Touch*>>();
            _list->reserve(EventTouch::MAX_TOUCHES);
        }
        else
        {
            _list = std::move(spares.back());
            spares.pop_back();
        }
    }
    // Cleared before it goes back, so the next lease starts empty but keeps its capacity.
    ~TouchListLease()
    {
        _list->clear();
        _spares.push_back(std::move(_list));
    }
    std::vector<Touch*>& list() { return *_list; }

private:
    TouchListLease(const TouchListLease&) = delete;
    TouchListLease& operator=(const TouchListLease&) = delete;

    Spares& _spares;
    std::unique_ptr<std::vector<Touch*>> _list;
};

/** Offers one touch to a one-by-one listener; true when the listener holds (or just took) a claim
 *  on it. Claims are looked up again after each callback, which may have changed them. */
bool offerTouch(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event)
{
    using Code = EventTouch::EventCode;
    // The claim list belongs to the listener and persists across events: a touch claimed in BEGAN
    // is what lets later MOVED, ENDED and CANCELLED phases reach it.
    const Code code = event->getEventCode();
    std::vector<Touch*>& claimedTouches = listener->getClaimedTouches();

    // A BEGAN touch is offered to every listener with an onTouchBegan; the callback's return value
    // is the claim.
    if (code == Code::BEGAN)
    {
        if (!listener->onTouchBegan)
            return false;
        const bool claimed = listener->onTouchBegan(touch, event);
        // The callback may have removed its own listener; an unregistered listener records no
        // claim, but the true result still counts as a claim for swallowing.
        if (claimed && listener->isRegistered())
            claimedTouches.push_back(touch);
        return claimed;
    }

    // Past BEGAN, only listeners holding a claim see the touch, and only they report true.
    if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) == claimedTouches.end())
        return false;

    // A claimed MOVED touch counts as handled even when no onTouchMoved is set.
    if (code == Code::MOVED)
    {
        if (listener->onTouchMoved)
            listener->onTouchMoved(touch, event);
    }
    else if (code == Code::ENDED || code == Code::CANCELLED)
    {
        // ENDED and CANCELLED share the path: run the matching callback, then drop the claim
        // because the touch is finished.
        const std::function<void(Touch*, Event*)>& callback =
            code == Code::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
        if (callback)
            callback(touch, event);
        // Searched again rather than reusing the first iterator, because the callback may have
        // changed the claim list.
        if (listener->isRegistered())
        {
            auto position = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
            if (position != claimedTouches.end())
                claimedTouches.erase(position);
        }
    }
    // Any other code on a claimed touch also reports true, without calling back.
    return true;
}

/** The all-at-once callback of the event's phase; null for an unknown code. */
const std::function<void(const std::vector<Touch*>&, Event*)>* touchesCallback(
    EventListenerTouchAllAtOnce* listener, EventTouch::EventCode code)
{
    // Returns the address of the member, so the caller can test whether a callback is set without
    // copying the std::function.
    switch (code)
    {
    case EventTouch::EventCode::BEGAN:
        return &listener->onTouchesBegan;
    case EventTouch::EventCode::MOVED:
        return &listener->onTouchesMoved;
    case EventTouch::EventCode::ENDED:
        return &listener->onTouchesEnded;
    case EventTouch::EventCode::CANCELLED:
        return &listener->onTouchesCancelled;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// EventListenerVector

EventDispatcher::EventListenerVector::EventListenerVector() {}

// Both sequences are created on first push_back and owned here; either may be null.
EventDispatcher::EventListenerVector::~EventListenerVector()
{
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// Sums both sequences, counting a missing one as zero.
size_t EventDispatcher::EventListenerVector::size() const
{
    size_t count = 0;
    if (_sceneGraphListeners)
        count += _sceneGraphListeners->size();
    if (_fixedListeners)
        count += _fixedListeners->size();
    return count;
}

// True when each sequence is missing or empty; one allocated but empty sequence still counts as
// empty.
bool EventDispatcher::EventListenerVector::empty() const
{
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

// Fixed priority 0 marks a scene-graph listener, so the priority alone picks the sequence, and a
// missing one is created with the reserved capacity.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    std::vector<EventListener*>*& sequence =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (sequence == nullptr)
    {
        sequence = new std::vector<EventListener*>();
        sequence->reserve(kSequenceCapacity);
    }
    sequence->push_back(listener);
}

// Frees the sequence and nulls the pointer, so size, empty and push_back treat it as never
// created.
void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

// Frees both sequences; the listeners they pointed to are not released here.
void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---------------------------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher()
{
    // The constructor's scoped lease builds one touch list and returns it to _spareTouchLists
    // straight away.
    _toAddedListeners.reserve(kQueueCapacity);
    {
        // The outermost touch delivery's copy exists from the start.
        TouchListLease first(_spareTouchLists);
    }
    // Listeners filed under these survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    // These ids are skipped by removeAllEventListeners, which also then keeps the map itself.
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

// Tear-down runs in two passes: first everything that removeAllEventListeners removes, then the
// internal ids it spared.
EventDispatcher::~EventDispatcher()
{
    removeAllEventListeners();

    // The internal ids are spared only while the dispatcher lives; their listeners are ours too.
    std::vector<EventListener::ListenerID> remaining;
    // The keys are copied first because removeEventListenersForListenerID erases map entries,
    // which would invalidate a loop over the map.
    remaining.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap)
        remaining.push_back(entry.first);
    for (const auto& listenerID : remaining)
        removeEventListenersForListenerID(listenerID);

    // Queued listeners hold the reference taken in addEventListener; it is dropped once the queue
    // is cleared.
    DeferredRelease releases;
    for (EventListener* listener : _toAddedListeners)
    {
        listener->setRegistered(false);
        releases.add(listener);
    }
    _toAddedListeners.clear();
}

// ---------------------------------------------------------------------------------------------
// Registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // A scene-graph listener needs a node: forceAddEventListener dereferences the associated node
    // without checking it.
    if (listener == nullptr || node == nullptr)
        return;
    if (!listener->checkAvailable())
        return;

    // The pause state is left as it was; forceAddEventListener resumes the listener only if its
    // node is already running.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);

    addEventListener(listener);
}

// Zero is rejected because a zero priority files a listener as scene-graph, which needs a node.
void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // A rejected listener is left untouched and is not retained.
    if (listener == nullptr || fixedPriority == 0)
        return;
    if (!listener->checkAvailable())
        return;

    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // No node decides when it runs: it is active from the start.
    listener->setPaused(false);

    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback)
{
    // Filed at priority 1 and retained by the dispatcher in addEventListener; null is returned
    // when creation fails or the listener is not usable.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener == nullptr || !listener->checkAvailable())
        return nullptr;
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// During a delivery the listener waits in the queue, so no sequence that is being walked changes
// length. updateListeners of the outermost delivery files it.
void EventDispatcher::addEventListener(EventListener* listener)
{
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);

    // The dispatcher's own reference, taken both when filing and when queuing, and dropped when
    // the listener is removed or cleaned up.
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    // Files the listener without regard to _inDispatch; callers use it only when no walk can be
    // disturbed.
    const EventListener::ListenerID& listenerID = listener->getListenerID();

    // An entry is created on first use of an id, so a sequence exists only for ids that have had a
    // listener.
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
        found = _listenerMap.emplace(listenerID, std::make_unique<EventListenerVector>()).first;
    found->second->push_back(listener);

    // Zero priority: a scene-graph listener. Its node is recorded so that node operations can find
    // it, and a node already running makes it active at once.
    if (listener->getFixedPriority() == 0)
    {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);

        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        // Resuming also marks the node and its descendants dirty, which re-sorts this id before
        // its next delivery.
        if (node->isRunning())
            resumeEventListenersForTarget(node, false);
    }
    else
    {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

// The node's listener list is created on first use and may hold the same listener twice if it is
// filed twice.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        found = _nodeListenersMap.emplace(node, std::make_unique<std::vector<EventListener*>>())
                    .first;
    found->second->push_back(listener);
}

// Removes only the first occurrence, and drops the node's entry with its last listener so that
// lookups also mean the node has listeners.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;

    std::vector<EventListener*>& listeners = *found->second;
    auto position = std::find(listeners.begin(), listeners.end(), listener);
    if (position != listeners.end())
        listeners.erase(position);
    if (listeners.empty())
        _nodeListenersMap.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Removal

void EventDispatcher::removeEventListener(EventListener* listener)
{
    // A null listener is ignored; a listener that is not filed or queued is left unchanged.
    if (listener == nullptr)
        return;

    bool isFound = false;
    // Unregisters the listener if this sequence holds it. The erase and the release of the
    // dispatcher's reference happen only outside a delivery; during one, cleanUpListenersForID
    // erases it later.
    auto removeFrom = [this, listener, &isFound](std::vector<EventListener*>* listeners) {
        if (listeners == nullptr)
            return;
        auto position = std::find(listeners->begin(), listeners->end(), listener);
        if (position == listeners->end())
            return;

        isFound = true;
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode())
        {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        if (_inDispatch == 0)
        {
            listeners->erase(position);
            listener->release();
        }
    };

    // Every id is searched, because the caller does not pass the id; the search stops at the first
    // sequence holding the listener.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();)
    {
        EventListenerVector* listeners = entry->second.get();

        removeFrom(listeners->getSceneGraphPriorityListeners());
        if (isFound)
        {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
        else
        {
            removeFrom(listeners->getFixedPriorityListeners());
            if (isFound)
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }

        // An entry emptied here goes at once, together with its dirty flags, unless a walk still
        // holds it.
        if (listeners->empty() && listeners->getWalkCount() == 0)
        {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        }
        else
        {
            ++entry;
        }

        // This release balances the retain in removeFrom, so a listener removed during a delivery
        // keeps only the dispatcher's reference until clean-up.
        if (isFound)
        {
            listener->release();
            return;
        }
    }

    // Not filed anywhere: it may still wait in the queue, where it holds the reference from
    // addEventListener.
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (queued != _toAddedListeners.end())
    {
        listener->setRegistered(false);
        _toAddedListeners.erase(queued);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (target == nullptr)
        return;

    // The node's rank and dirty mark go too, so a later sort cannot rank a detached node.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        // Each removal shortens the node's sequence (and drops it with the last one).
        const std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners)
            removeEventListener(listener);
    }

    DeferredRelease releases;
    // Queued listeners of the node never reached a sequence, so they are dropped from the queue
    // directly and released after the loop.
    for (auto queued = _toAddedListeners.begin(); queued != _toAddedListeners.end();)
    {
        EventListener* listener = *queued;
        if (listener->getAssociatedNode() == target)
        {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            releases.add(listener);
            queued = _toAddedListeners.erase(queued);
        }
        else
        {
            ++queued;
        }
    }

    // Children are handled the same way to any depth, each with its own queue pass.
    if (recursive)
    {
        const Vector<Node*>& children = target->getChildren();
        for (ptrdiff_t i = 0; i < children.size(); ++i)
            removeEventListenersForTarget(children.at(i), true);
    }
}

void EventDispatcher::removeAllEventListeners()
{
    // Stays true only if no internal id is in the map; otherwise the map must not be cleared
    // wholesale.
    bool cleanMap = true;
    std::vector<EventListener::ListenerID> listenerIDs;
    listenerIDs.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap)
    {
        if (_internalCustomListenerIDs.count(entry.first) != 0)
            cleanMap = false;
        else
            listenerIDs.push_back(entry.first);
    }

    // Each removal may erase its entry; the ids were gathered first for that reason.
    for (const auto& listenerID : listenerIDs)
        removeEventListenersForListenerID(listenerID);

    // Outside a delivery this drops whatever entries are still left; during one, entries stay
    // because sequences may be under a walk.
    if (_inDispatch == 0 && cleanMap)
        _listenerMap.clear();
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& id)
{
    // The caller's string may live in an entry or a listener that goes away below.
    const EventListener::ListenerID listenerID = id;
    // Declared before the edits, so it releases after the entry and queue are consistent.
    DeferredRelease releases;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
    {
        EventListenerVector* listeners = found->second.get();
        // Unregisters and detaches every listener of the sequence. Outside a delivery it also
        // releases them and empties the sequence; during one they stay unregistered in place until
        // cleanUpListenersForID releases them.
        auto removeAll = [this, &releases](std::vector<EventListener*>* sequence) {
            if (sequence == nullptr)
                return;
            for (EventListener* listener : *sequence)
            {
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode())
                {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0)
                    releases.add(listener);
            }
            if (_inDispatch == 0)
                sequence->clear();
        };

        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        // The flags go with the listeners; a later registration of this id sets them again.
        _priorityDirtyFlagMap.erase(listenerID);

        // The entry is kept while a walk still holds the sequences, so that walk's pointers stay
        // valid.
        if (_inDispatch == 0 && listeners->getWalkCount() == 0)
            _listenerMap.erase(found);
    }

    // Queued listeners of the id are unregistered and released as well, so none is filed after
    // this call.
    for (auto queued = _toAddedListeners.begin(); queued != _toAddedListeners.end();)
    {
        EventListener* listener = *queued;
        if (listener->getListenerID() == listenerID)
        {
            listener->setRegistered(false);
            releases.add(listener);
            queued = _toAddedListeners.erase(queued);
        }
        else
        {
            ++queued;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Pausing and node order

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    // Pausing marks no node dirty; the paused listeners keep their place in the order.
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, false, recursive);
}

// Checks both the node's filed listeners and the queue, so a listener added during a delivery is
// found before it is filed.
bool EventDispatcher::hasEventListenerForTarget(const Node* target,
                                                const EventListener* listener) const
{
    if (target == nullptr || listener == nullptr)
        return false;
    // The const_cast only matches the map's key type for the lookup.
    auto found = _nodeListenersMap.find(const_cast<Node*>(target));
    if (found != _nodeListenersMap.end() &&
        std::find(found->second->begin(), found->second->end(), listener) != found->second->end())
        return true;
    // Filed during a delivery: queued, and not yet in the node's sequence.
    for (EventListener* queued : _toAddedListeners)
    {
        if (queued == listener && queued->getAssociatedNode() == target)
            return true;
    }
    return false;
}

void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive)
{
    if (target == nullptr)
        return;

    // Listeners still in the queue get the same state, so they are filed already paused or
    // resumed.
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        for (EventListener* listener : *found->second)
            listener->setPaused(paused);
    }
    for (EventListener* listener : _toAddedListeners)
    {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(paused);
    }

    // Resumed listeners go back into the order by the node's place in the tree.
    if (!paused)
        setDirtyForNode(target);

    // With recursive, the whole subtree gets the same state.
    if (recursive)
    {
        const Vector<Node*>& children = target->getChildren();
        for (ptrdiff_t i = 0; i < children.size(); ++i)
            setPausedForTarget(children.at(i), paused, true);
    }
}

// Walks the whole subtree even without a recursive request, marking only nodes that have
// listeners.
void EventDispatcher::setDirtyForNode(Node* node)
{
    if (node == nullptr)
        return;

    if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
        _dirtyNodes.insert(node);

    const Vector<Node*>& children = node->getChildren();
    for (ptrdiff_t i = 0; i < children.size(); ++i)
        setDirtyForNode(children.at(i));
}

// ---------------------------------------------------------------------------------------------
// Sorting

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    // Flags accumulate by OR: FIXED_PRIORITY then SCENE_GRAPH_PRIORITY leaves both bits set until
    // the next sort.
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end())
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        found->second = static_cast<DirtyFlag>(static_cast<uint32_t>(found->second) |
                                               static_cast<uint32_t>(flag));
}

// Turns each dirty node into a SCENE_GRAPH_PRIORITY flag on every id its listeners use, so one
// node change re-sorts each of those ids.
void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    if (_dirtyNodes.empty())
        return;

    for (Node* node : _dirtyNodes)
    {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end())
            continue;
        for (EventListener* listener : *found->second)
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
    // Nodes removed from the tree before this call are skipped above because they have no listener
    // entry.
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    // An id that is not dirty keeps its current order.
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE)
        return;

    // An outer delivery of this id is still walking the sequences: keep the flags, the next
    // delivery sorts.
    const EventListenerVector* listeners = getListeners(listenerID);
    if (listeners != nullptr && listeners->getWalkCount() > 0)
        return;

    // The flags are read and cleared before sorting, so the sort functions see a clean state.
    const uint32_t flags = static_cast<uint32_t>(found->second);
    found->second = DirtyFlag::NONE;

    if (hasFlag(flags, static_cast<uint32_t>(DirtyFlag::FIXED_PRIORITY)))
        sortEventListenersOfFixedPriority(listenerID);

    if (hasFlag(flags, static_cast<uint32_t>(DirtyFlag::SCENE_GRAPH_PRIORITY)))
    {
        // Peeking: sorting must never be what brings an engine into being.
        Director* director = Director::peekInstance();
        Scene* rootNode = director ? director->getRunningScene() : nullptr;
        if (rootNode != nullptr)
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        else
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (fixed == nullptr)
        return;

    // Ascending and stable, so equal priorities keep the order they were added in.
    std::stable_sort(fixed->begin(), fixed->end(),
                     [](const EventListener* a, const EventListener* b) {
                         return a->getFixedPriority() < b->getFixedPriority();
                     });

    // Counts the leading negative priorities: sorted priorities -5, -1, 1, 3 give index 2, the
    // position of the first non-negative one.
    int32_t index = 0;
    for (const EventListener* listener : *fixed)
    {
        if (listener->getFixedPriority() >= 0)
            break;
        ++index;
    }
    listeners->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(
    const EventListener::ListenerID& listenerID, Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (sceneGraph == nullptr)
        return;

    // Ranks are rebuilt from scratch on each sort, starting again at 1.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();

    visitTarget(rootNode, true);

    // Unreached nodes enter the map with rank 0 and go behind every reached one.
    std::stable_sort(sceneGraph->begin(), sceneGraph->end(),
                     [this](const EventListener* a, const EventListener* b) {
                         // Higher rank first, so the node drawn last, on top, receives the event
                         // first; listeners of one node keep their filing order.
                         return _nodePriorityMap[a->getAssociatedNode()] >
                                _nodePriorityMap[b->getAssociatedNode()];
                     });
}

// Visits in drawing order: children with negative local z, then the node, then the other children.
// Nodes with listeners are grouped by global z.
void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // In drawing order also when no frame has been drawn since a child was added or reordered.
    node->sortAllChildren();
    const Vector<Node*>& children = node->getChildren();
    const ptrdiff_t childrenCount = children.size();
    const bool hasListeners = _nodeListenersMap.find(node) != _nodeListenersMap.end();

    if (childrenCount > 0)
    {
        ptrdiff_t i = 0;
        // Children below zero are drawn before their parent.
        for (; i < childrenCount; ++i)
        {
            Node* child = children.at(i);
            // The first non-negative child, or a null one, ends the before-parent pass; the second
            // loop resumes from there and skips nulls.
            if (child == nullptr || child->getLocalZOrder() >= 0)
                break;
            visitTarget(child, false);
        }

        if (hasListeners)
            _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);

        for (; i < childrenCount; ++i)
        {
            Node* child = children.at(i);
            if (child != nullptr)
                visitTarget(child, false);
        }
    }
    else if (hasListeners)
    {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    // Only the root call ranks: global z groups in ascending order, and tree order within a group.
    // With global z 0 for all, a child at local z -1, the root and a child at 1 get ranks 1, 2 and
    // 3. A child at global z -5 is ranked 1 before all of them.
    if (isRootNode)
    {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap)
            globalZOrders.push_back(entry.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());

        for (float globalZOrder : globalZOrders)
        {
            for (Node* ranked : _globalZOrderNodeMap[globalZOrder])
                _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
        // Cleared so the next sort starts with no groups left over.
        _globalZOrderNodeMap.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Delivery

void EventDispatcher::dispatchEvent(Event* event)
{
    if (event == nullptr)
        return;

    // Touch events carry no single listener id, so they are recognised here and take their own
    // path.
    EventTouch* touchEvent =
        event->getType() == Event::Type::TOUCH ? static_cast<EventTouch*>(event) : nullptr;
    // When disabled, only claim bookkeeping runs; no callback is called and no sort happens.
    if (!_isEnabled)
    {
        // Nothing is delivered, but an end lost here must not leave its claims behind.
        if (touchEvent != nullptr)
            forgetClaimedTouches(touchEvent);
        return;
    }

    // Dirty nodes become id flags before sorting, so nodes changed since the last delivery are
    // ranked again.
    updateDirtyFlagForSceneGraph();

    // Raises _inDispatch for the rest of this call on every return path; updateListeners runs
    // inside it, so the outermost delivery sees 1.
    struct DispatchGuard
    {
        int32_t& count;
        explicit DispatchGuard(int32_t& c) : count(c) { ++count; }
        ~DispatchGuard() { --count; }
    } guard(_inDispatch);

    if (touchEvent != nullptr)
    {
        // Stale claims go before a new touch is offered and after a touch's last delivery.
        const bool began = touchEvent->getEventCode() == EventTouch::EventCode::BEGAN;
        // BEGAN clears the touches' old claims first, so a reused touch starts unclaimed; other
        // phases clear them after delivery, where MOVED is ignored.
        if (began)
            forgetClaimedTouches(touchEvent);
        dispatchTouchEvent(touchEvent);
        if (!began)
            forgetClaimedTouches(touchEvent);
        return;
    }

    // The id is copied by reference; a custom event's id is its name and lives as long as the
    // event.
    const EventListener::ListenerID& listenerID = getListenerID(event);
    sortEventListeners(listenerID);

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
    {
        // The lambda's result ends the walk: it returns true as soon as a callback stops the
        // event.
        dispatchEventToListeners(found->second.get(), [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            const std::function<void(Event*)>& callback = listener->getCallback();
            if (callback)
                callback(event);
            return event->isStopped();
        });
    }

    // Runs even when nothing is filed for the id, so queued additions are still filed at the
    // outermost level.
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // On the heap: a listener may retain the event like any other Ref.
    EventCustom* event = new (std::nothrow) EventCustom(eventName);
    if (event == nullptr)
        return;
    event->setUserData(optionalUserData);
    dispatchEvent(event);
    // Released after dispatchEvent returns, with every nested delivery it started finished.
    event->release();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    const EventListener::ListenerID& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const EventListener::ListenerID& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;

    // Both touch ids are sorted before either is walked, because both are delivered from the same
    // event.
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    EventListenerVector* oneByOne = getListeners(oneByOneID);
    const bool hasAllAtOnce = getListeners(allAtOnceID) != nullptr;
    if (oneByOne == nullptr && !hasAllAtOnce)
        return;

    // Swallowed touches are taken out only when someone will receive what is left.
    const bool needsMutableSet = oneByOne != nullptr && hasAllAtOnce;
    TouchListLease lease(_spareTouchLists);
    std::vector<Touch*>& mutableTouches = lease.list();
    mutableTouches.assign(event->getTouches().begin(), event->getTouches().end());

    // A stopping listener ends the walk; the clean-up then runs once the walk is over, so that no
    // sequence is cleaned while it is being walked.
    bool stoppedInOffer = false;

    if (oneByOne != nullptr)
    {
        // Position of the current touch in mutableTouches. It advances only when the touch stays,
        // so index n and the copy stay aligned. With touches t0, t1, t2 and t1 swallowed: n=0
        // gives cursor 1; n=1 erases index 1 and cursor stays 1; n=2 finds t2 at 1; left are t0
        // and t2.
        size_t cursor = 0;
        // By index: a callback may append to the event's touches.
        for (size_t n = 0; n < event->getTouches().size(); ++n)
        {
            Touch* touch = event->getTouches()[n];
            bool swallowed = false;

            // Each touch walks the one-by-one listeners separately; a swallow ends that touch's
            // walk, so later listeners never see it.
            dispatchEventToListeners(oneByOne, [&](EventListener* listener) {
                auto* touchListener = static_cast<EventListenerTouchOneByOne*>(listener);
                event->setCurrentTarget(touchListener->getAssociatedNode());
                const bool claimed = offerTouch(touchListener, touch, event);

                if (event->isStopped())
                {
                    stoppedInOffer = true;
                    return true;
                }
                if (claimed && touchListener->isRegistered() && touchListener->isSwallowTouches())
                {
                    // The bounds check covers touches appended to the event during the walk, which
                    // the copy does not hold.
                    if (needsMutableSet && cursor < mutableTouches.size())
                    {
                        mutableTouches.erase(mutableTouches.begin() +
                                             static_cast<std::ptrdiff_t>(cursor));
                        swallowed = true;
                    }
                    return true;
                }
                return false;
            });

            // A stop ends the walk and then cleans up right away, because the stopped delivery
            // returns below without reaching the final update.
            if (stoppedInOffer)
                updateListeners(event);
            if (event->isStopped())
                return;
            if (!swallowed)
                ++cursor;
        }
    }

    // Looked up again: callbacks above may have emptied and dropped the entry.
    EventListenerVector* allAtOnce = getListeners(allAtOnceID);
    // All-at-once listeners run only while some touch is left, and they receive the set without
    // the swallowed ones.
    if (allAtOnce != nullptr && !mutableTouches.empty())
    {
        dispatchEventToListeners(allAtOnce, [&](EventListener* listener) {
            auto* touchListener = static_cast<EventListenerTouchAllAtOnce*>(listener);
            event->setCurrentTarget(touchListener->getAssociatedNode());
            // An unknown phase, or a phase without a callback, skips the listener without ending
            // the walk.
            const auto* callback = touchesCallback(touchListener, event->getEventCode());
            if (callback != nullptr && *callback)
                (*callback)(mutableTouches, event);

            if (event->isStopped())
            {
                stoppedInOffer = true;
                return true;
            }
            return false;
        });

        if (stoppedInOffer)
            updateListeners(event);
        if (event->isStopped())
            return;
    }

    // The final clean-up, run when no callback stopped the event.
    updateListeners(event);
}

void EventDispatcher::forgetClaimedTouches(const EventTouch* event)
{
    // MOVED never ends a touch, so its claims stay.
    if (event->getEventCode() == EventTouch::EventCode::MOVED)
        return;
    const std::vector<Touch*>& touches = event->getTouches();
    if (touches.empty())
        return;

    // The queue holds listeners of every type, so the type test keeps out anything without a claim
    // list.
    auto forget = [&touches](EventListener* listener) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE)
            return;
        std::vector<Touch*>& claimed =
            static_cast<EventListenerTouchOneByOne*>(listener)->getClaimedTouches();
        claimed.erase(std::remove_if(claimed.begin(), claimed.end(),
                                     [&touches](Touch* touch) {
                                         return std::find(touches.begin(), touches.end(),
                                                          touch) != touches.end();
                                     }),
                      claimed.end());
    };

    // Both sequences are searched, because a one-by-one listener may be filed by node or by
    // priority.
    if (const EventListenerVector* filed = getListeners(EventListenerTouchOneByOne::LISTENER_ID))
    {
        for (const std::vector<EventListener*>* sequence :
             {filed->getSceneGraphPriorityListeners(), filed->getFixedPriorityListeners()})
        {
            if (sequence != nullptr)
            {
                for (EventListener* listener : *sequence)
                    forget(listener);
            }
        }
    }
    // Queued listeners may already hold claims, taken in a BEGAN callback that ran after they were
    // queued.
    for (EventListener* listener : _toAddedListeners)
        forget(listener);
}

void EventDispatcher::updateListeners(Event* event)
{
    // A touch delivery walks both touch ids, so both are cleaned; any other event cleans only its
    // own id.
    if (event->getType() == Event::Type::TOUCH)
    {
        cleanUpListenersForID(EventListenerTouchOneByOne::LISTENER_ID);
        cleanUpListenersForID(EventListenerTouchAllAtOnce::LISTENER_ID);
    }
    else
    {
        cleanUpListenersForID(getListenerID(event));
    }

    // Map clean-up and queued additions belong to the outermost delivery.
    if (_inDispatch > 1)
        return;

    // Entries left empty by removals during the delivery go now, along with their flags, unless a
    // walk still holds them.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();)
    {
        if (entry->second->empty() && entry->second->getWalkCount() == 0)
        {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        }
        else
        {
            ++entry;
        }
    }

    // Filed only after the clean-up, so none of them is erased as part of an empty entry. Their
    // resume can mark nodes dirty for the next delivery.
    if (!_toAddedListeners.empty())
    {
        // The queue's references pass to the sequences.
        for (size_t i = 0; i < _toAddedListeners.size(); ++i)
            forceAddEventListener(_toAddedListeners[i]);
        _toAddedListeners.clear();
    }
}

void EventDispatcher::cleanUpListenersForID(const EventListener::ListenerID& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
        return;

    EventListenerVector* listeners = found->second.get();
    // A delivery of this id further out is still walking the sequences; the last walk erases.
    if (listeners->getWalkCount() > 0)
        return;

    DeferredRelease releases;
    // Compacts in place, keeping registered listeners in their sorted order and collecting the
    // rest for release after both sequences are done.
    auto eraseUnregistered = [&releases](std::vector<EventListener*>* sequence) {
        if (sequence == nullptr)
            return;
        auto kept = sequence->begin();
        for (auto it = sequence->begin(); it != sequence->end(); ++it)
        {
            if ((*it)->isRegistered())
                *kept++ = *it;
            else
                releases.add(*it);
        }
        sequence->erase(kept, sequence->end());
    };

    eraseUnregistered(listeners->getSceneGraphPriorityListeners());
    eraseUnregistered(listeners->getFixedPriorityListeners());

    // Emptied sequences are freed and nulled, so the entry reads as empty and updateListeners can
    // drop it.
    if (listeners->getSceneGraphPriorityListeners() &&
        listeners->getSceneGraphPriorityListeners()->empty())
        listeners->clearSceneGraphListeners();
    if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty())
        listeners->clearFixedListeners();
}

// ---------------------------------------------------------------------------------------------
// Lookup

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) const
{
    // Null for an id never filed, or one whose entry has been erased.
    auto found = _listenerMap.find(listenerID);
    return found != _listenerMap.end() ? found->second.get() : nullptr;
}

const EventListener::ListenerID& EventDispatcher::getListenerID(Event* event) const
{
    // A default-constructed id, returned for every type not listed; touch events never ask,
    // because dispatchEvent handles them first.
    static const EventListener::ListenerID none;

    switch (event->getType())
    {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListener::MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListener::FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListener::CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        // A custom event's id is its name, so listeners filed under that name receive it.
        return static_cast<EventCustom*>(event)->getEventName();
    default:
        return none;
    }
}

} // namespace e2d
