/*
 * Implements the scene-graph node: a local transform built lazily from position, anchor, scale,
 * rotation and skew; a z-ordered list of children walked by the lifecycle calls and by visit; and
 * retained links to the director's scheduler, action manager and event dispatcher. Setters only
 * store values and mark state dirty. getNodeToParentTransform rebuilds the local matrix on demand,
 * and visit combines it with the parent's matrix into _modelViewTransform before drawing the
 * children below zero, then the node itself, then the rest. Child lists may change while they are
 * walked: walks recorded in _childWalks have their next position moved back by noteRemovedFromList
 * when an earlier entry is erased. Colour and opacity cascade down the tree by multiplying
 * channels when enabled.
 */
#include "scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <regex>
#include <vector>

#include "scene/actions/ActionManager.h"
#include "foundation/base/Log.h"
#include "foundation/base/ScriptEngineManager.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/Touch.h"
#include "scene/SceneDirector.h"
#include "foundation/time/Scheduler.h"
#include "renderer/GLProgramState.h"
#include "scene/ComponentContainer.h"
#include "scene/Scene.h"

namespace e2d {

namespace {

// Degrees to radians as the transform has always used it: π/180 rounded to a float.
constexpr float kDegreesToRadians = 0.0174532924f;

} // namespace

// Shared by every node and starting at 1; each add or reorder takes the next value, so among
// children of equal local z-order the one added or reordered last sorts last.
int Node::s_globalOrderOfArrival = 1;

// Compares local z-order first and order of arrival second; the order of arrival decides ties
// because std::sort is not stable.
bool nodeComparisonLess(Node* n1, Node* n2)
{
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() &&
            n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

Node* Node::create()
{
    Node* node = new Node();
    if (node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The trig cache starts with NaN angles so the first rotationTrig call computes, and the transform
// and its inverse start dirty so the first read builds them.
Node::Node()
    : _rotationX(0.0f),
      _rotationY(0.0f),
      _rotationZ_X(0.0f),
      _rotationZ_Y(0.0f),
      _scaleX(1.0f),
      _scaleY(1.0f),
      _scaleZ(1.0f),
      _position(Vec2::ZERO),
      _positionZ(0.0f),
      _normalizedPosition(Vec2::ZERO),
      _usingNormalizedPosition(false),
      _skewX(0.0f),
      _skewY(0.0f),
      _anchorPointInPoints(Vec2::ZERO),
      _anchorPoint(Vec2::ZERO),
      _contentSize(Size::ZERO),
      _contentSizeDirty(false),
      _modelViewIsPlanar(true),
      _rotationTrig{NAN, NAN, 1.0f, 0.0f, 1.0f, 0.0f},
      _transformIsPlanar(true),
      _transformDirty(true),
      _inverseDirty(true),
      _useAdditionalTransform(false),
      _transformUpdated(true),
      _localZOrder(0),
      _globalZOrder(0.0f),
      _parent(nullptr),
      _tag(INVALID_TAG),
      _hashOfName(0),
      _userData(nullptr),
      _userObject(nullptr),
      _glProgramState(nullptr),
      _orderOfArrival(0),
      _scheduler(nullptr),
      _actionManager(nullptr),
      _eventDispatcher(nullptr),
      _running(false),
      _visible(true),
      _ignoreAnchorPointForPosition(false),
      _reorderChildDirty(false),
      _isTransitionFinished(false),
      _drawReadsModelViewStack(true),
      _scriptType(kScriptTypeNone),
      _displayedOpacity(255),
      _realOpacity(255),
      _displayedColor(Color3B::WHITE),
      _realColor(Color3B::WHITE),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _componentContainer(nullptr)
{
    // Each link is retained for the node's lifetime and may be null; the uses below test for null
    // before calling through it.
    SceneDirector* director = SceneDirector::getInstance();
    _scheduler = director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    _actionManager = director->getActionManager();
    if (_actionManager)
        _actionManager->retain();
    _eventDispatcher = director->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();

    // The script type is fixed at construction from the engine present then, and
    // sendScriptEventFirst and sendScriptEventLast read it.
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node()
{
    if (_userObject)
    {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState)
    {
        _glProgramState->release();
        _glProgramState = nullptr;
    }

    // The children may outlive this node when others hold them; they must not point back.
    for (Node* child : _children)
        child->_parent = nullptr;

    // Components go before their container is deleted, and both before the engine links are
    // released.
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager)
    {
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler)
    {
        // Timers are keyed by address: left behind, a removed node's paused timers would be
        // resumed by the next node allocated at the same place.
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher)
    {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    // The children vector releases the children as it is destroyed.
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// Z-orders

void Node::setLocalZOrder(int localZOrder)
{
    // An unchanged order returns before the parent is touched, so no new order of arrival is drawn
    // and the parent's list is not marked for sorting.
    if (_localZOrder == localZOrder)
        return;
    _localZOrder = localZOrder;
    // reorderChild only stamps the child and marks the list; the sort happens at the parent's next
    // visit.
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

void Node::setZOrder(int localZOrder)
{
    setLocalZOrder(localZOrder);
}

// Stores the value only, for callers that handle the list order themselves, such as addChildHelper
// and reorderInList.
void Node::setLocalZOrderWithoutReorder(int localZOrder)
{
    _localZOrder = localZOrder;
}

int Node::getLocalZOrder() const
{
    return _localZOrder;
}

int Node::getZOrder() const
{
    return getLocalZOrder();
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder)
        return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

float Node::getGlobalZOrder() const
{
    return _globalZOrder;
}

// Scale

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
}

float Node::getScaleX() const
{
    return _scaleX;
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
}

float Node::getScaleY() const
{
    return _scaleY;
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
        return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

float Node::getScaleZ() const
{
    return _scaleZ;
}

void Node::setScale(float scale)
{
    // setScale(float) sets all three axes, while setScale(x, y) leaves Z alone; getScale returns X
    // only, so after setScale(2, 3) it gives 2.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

float Node::getScale() const
{
    return _scaleX;
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// Position

void Node::setNormalizedPosition(const Vec2& position)
{
    // The pixel position is derived from this in takeParentFlags, and only on a visit whose flags
    // carry FLAGS_CONTENT_SIZE_DIRTY and when the node has a parent.
    if (_normalizedPosition.equals(position))
        return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    markTransformDirty();
}

const Vec2& Node::getPosition() const
{
    return _position;
}

const Vec2& Node::getNormalizedPosition() const
{
    return _normalizedPosition;
}

void Node::setPosition(float x, float y)
{
    setPosition(Vec2(x, y));
}

// Both pointers must be valid; nothing is checked.
void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x)
{
    setPosition(Vec2(x, _position.y));
}

float Node::getPositionX() const
{
    return _position.x;
}

void Node::setPositionY(float y)
{
    setPosition(Vec2(_position.x, y));
}

float Node::getPositionY() const
{
    return _position.y;
}

void Node::setPosition3D(const Vec3& position)
{
    // Z is stored directly, so unlike setPositionZ this leaves the global z-order unchanged.
    _positionZ = position.z;
    setPosition(Vec2(position.x, position.y));
}

Vec3 Node::getPosition3D() const
{
    return Vec3(_position.x, _position.y, _positionZ);
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
        return;
    markTransformDirty();
    _positionZ = positionZ;
    // The Z position also becomes the global z-order, so the dispatcher is told of this node as
    // well.
    setGlobalZOrder(positionZ);
}

void Node::setPositionZAlias(float positionZ)
{
    setPositionZ(positionZ);
}

float Node::getPositionZ() const
{
    return _positionZ;
}

float Node::getPositionZAlias() const
{
    return getPositionZ();
}

// Skew, anchor, size, visibility, rotation

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
        return;
    _skewX = skewX;
    markTransformDirty();
}

float Node::getSkewX() const
{
    return _skewX;
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
        return;
    _skewY = skewY;
    markTransformDirty();
}

float Node::getSkewY() const
{
    return _skewY;
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint.equals(anchorPoint))
        return;
    _anchorPoint = anchorPoint;
    // Example: anchor (0.5, 0.5) on a 100×40 node gives (50, 20) in points.
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x,
                                _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

const Vec2& Node::getAnchorPoint() const
{
    return _anchorPoint;
}

const Vec2& Node::getAnchorPointInPoints() const
{
    return _anchorPointInPoints;
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize))
        return;
    _contentSize = contentSize;
    // Same recomputation for the new size: a node anchored at (0.5, 0.5) that grows from 100×40 to
    // 200×40 moves its anchor in points from (50, 20) to (100, 20).
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x,
                                _contentSize.height * _anchorPoint.y);
    // Picked up by takeParentFlags, and passed to the children in the visit flags so any child
    // with a normalized position recomputes it.
    _contentSizeDirty = true;
    markTransformDirty();
}

const Size& Node::getContentSize() const
{
    return _contentSize;
}

void Node::setVisible(bool visible)
{
    if (_visible == visible)
        return;
    _visible = visible;
    // Only becoming visible marks the transform; visit returns early for a hidden node, so hiding
    // needs no mark.
    if (_visible)
        markTransformDirty();
}

bool Node::isVisible() const
{
    return _visible;
}

float Node::getRotation() const
{
    // Returns the X rotation-skew angle; after setRotationSkewY alone it does not reflect the Y
    // angle.
    return _rotationZ_X;
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z)
        return;
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    // The Z rotation sets both skew angles alike, and getRotation3D reports the X one.
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

Vec3 Node::getRotation3D() const
{
    return Vec3(_rotationX, _rotationY, _rotationZ_X);
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZ_X == rotationX)
        return;
    // Setting one axis alone makes the two angles differ, so rotationTrig computes a separate sine
    // and cosine for each.
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewXAlias(float rotationX)
{
    setRotationSkewX(rotationX);
}

float Node::getRotationSkewX() const
{
    return _rotationZ_X;
}

float Node::getRotationSkewXAlias() const
{
    return getRotationSkewX();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZ_Y == rotationY)
        return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::setRotationSkewYAlias(float rotationY)
{
    setRotationSkewY(rotationY);
}

float Node::getRotationSkewY() const
{
    return _rotationZ_Y;
}

float Node::getRotationSkewYAlias() const
{
    return getRotationSkewY();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPointForPosition == ignore)
        return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

bool Node::isIgnoreAnchorPointForPosition() const
{
    return _ignoreAnchorPointForPosition;
}

// Children

bool Node::refuseChild(const Node* child) const
{
    // Logs and refuses only null and the node itself; any other child passes.
    if (!child)
    {
        log("Node::addChild: a null child is refused");
        return true;
    }
    if (child == this)
    {
        log("Node::addChild: a node cannot be its own child");
        return true;
    }
    return false;
}

void Node::addChild(Node* child)
{
    if (refuseChild(child))
        return;
    // Keeps the child's own z-order and name; the name form of addChildHelper leaves the child's
    // tag as it was.
    addChild(child, child->getLocalZOrder(), child->_name);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (refuseChild(child))
        return;
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (refuseChild(child))
        return;
    // The tag form leaves the child's name as it was.
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (refuseChild(child))
        return;
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                          bool setTag)
{
    if (_children.empty())
        _children.reserve(4);

    // The new child goes to the end of the list; the dirty mark makes the next visit sort it into
    // place, after any sibling of equal z-order because its order of arrival is the newest.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->setLocalZOrderWithoutReorder(localZOrder);

    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);

    // setParent marks the child's transform dirty, so its model-view is rebuilt on the next visit.
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    // A child joining a running node enters at once, and also finishes its transition when this
    // node already has.
    if (_running)
    {
        child->onEnter();
        if (_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    // Recomputes this node's displayed values and, through the cascade, every child's, so the new
    // child takes this node's tint and opacity.
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

int Node::nextOrderOfArrival()
{
    // Returns the value before the step; after INT_MAX the counter goes on from INT_MIN, and
    // sorting compares these as signed values.
    const int order = s_globalOrderOfArrival;
    // Wraps instead of overflowing after 2^31 adds.
    s_globalOrderOfArrival =
        static_cast<int>(static_cast<unsigned int>(s_globalOrderOfArrival) + 1u);
    return order;
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children)
    {
        // Returns the first match in the list's current order, which reflects z-order only after a
        // sort.
        if (child && child->_tag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    // Uses the same std::hash as setName, so equal names always give equal hashes.
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children)
    {
        // The hash rules most children out before any byte is compared.
        if (child && child->_hashOfName == hash && child->_name == name)
            return child;
    }
    return nullptr;
}

/** The walks of enumerateChildren over one regular expression per level of the path, each
 *  matching a whole name. The callback may remove any node, the match included: every walk
 *  survives it. */
struct Node::ChildSearch
{
    using Levels = std::vector<std::regex>;

    /** True when the callback asked to stop. */
    static bool atLevel(const Node* node, const Levels& levels, size_t level,
                        const std::function<bool(Node*)>& callback)
    {
        // Only the last level calls back; the earlier levels descend into the matching children.
        // Example: with the path "a/b", children named a are found first, then the callback gets
        // each of their children named b.
        const bool last = level + 1 == levels.size();
        bool stop = false;
        node->forEachChildIn(node->_children, [&](Node* child) {
            if (std::regex_match(child->_name, levels[level]))
                stop = last ? callback(child) : atLevel(child, levels, level + 1, callback);
            // A true result ends this walk and, through the return value, every walk above it.
            return stop;
        });
        return stop;
    }

    static bool throughSubtree(const Node* node, const Levels& levels,
                               const std::function<bool(Node*)>& callback)
    {
        // Tries the path from this node first, then from every descendant in depth-first order, so
        // "//a" reaches nodes named a at any depth.
        if (atLevel(node, levels, 0, callback))
            return true;
        bool stop = false;
        node->forEachChildIn(node->_children, [&](Node* child) {
            stop = throughSubtree(child, levels, callback);
            return stop;
        });
        return stop;
    }
};

void Node::enumerateChildren(const std::string& path,
                             const std::function<bool(Node*)>& callback) const
{
    // A node never matches itself: the search starts with its children.
    if (!callback)
    {
        log("Node::enumerateChildren: an empty callback is refused");
        return;
    }

    std::string pattern = path;
    bool recursive = false;
    // Example: "//item" becomes a search from every level for "item"; the path needs more than the
    // two slashes to count as one.
    if (pattern.size() > 2 && pattern.compare(0, 2, "//") == 0)
    {
        recursive = true;
        pattern.erase(0, 2);
    }
    // Example: "a/.." becomes "[[:alnum:]]+/a", two levels.
    if (path.size() > 3 && pattern.size() >= 3 &&
        pattern.compare(pattern.size() - 3, 3, "/..") == 0)
    {
        pattern.erase(pattern.size() - 3);
        pattern.insert(0, "[[:alnum:]]+/");
    }

    // Every level is compiled once for the whole walk, and before it: a bad expression anywhere
    // in the path calls nothing.
    ChildSearch::Levels levels;
    size_t start = 0;
    try
    {
        for (;;)
        {
            // Each slash-separated piece becomes one level; an empty piece, from "a//b" or a
            // trailing slash, gives an empty expression that matches only an empty name.
            const size_t slash = pattern.find('/', start);
            const std::string level = pattern.substr(start, slash == std::string::npos
                                                                ? std::string::npos
                                                                : slash - start);
            // The ECMAScript grammar is used, and regex_match requires the whole name to match.
            levels.emplace_back(level, std::regex::ECMAScript);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    catch (const std::regex_error& error)
    {
        log("Node::enumerateChildren: \"%s\" is not a valid expression (%s)", path.c_str(),
            error.what());
        return;
    }

    if (recursive)
        ChildSearch::throughSubtree(this, levels, callback);
    else
        ChildSearch::atLevel(this, levels, 0, callback);
}

ptrdiff_t Node::getChildrenCount() const
{
    return _children.size();
}

void Node::setParent(Node* parent)
{
    // Only the pointer changes; neither parent's child list is touched.
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    // A node without a parent is left as it is.
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty())
        return;
    // getIndex gives -1 for a node not in the list, so removing a node that is not a child does
    // nothing.
    ptrdiff_t index = _children.getIndex(child);
    if (index != -1)
        detachFromList(_children, child, index, cleanup);
}

void Node::letGoOfChild(Node* child, bool doCleanup)
{
    // Let go already by a removal of all children still under way: no second exit or cleanup.
    if (child->_parent != this)
        return;
    // Exit calls run only while this node is running, the start of the exit transition first.
    // Clean-up stops the child's actions and timers, and the parent pointer is cleared last so
    // exit code still sees the parent.
    if (_running)
    {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    child->setParent(nullptr);
}

void Node::detachFromList(Vector<Node*>& list, Node* child, ptrdiff_t index, bool doCleanup)
{
    letGoOfChild(child, doCleanup);

    // The exit calls may have changed the list; erase the child where it is now.
    if (index >= list.size() || list.at(index) != child)
        index = list.getIndex(child);
    if (index != -1)
    {
        // Walks under way over this list step back before the erase, so none skips the entry that
        // follows the removed one.
        noteRemovedFromList(list, index);
        list.erase(index);
    }
}

void Node::detachAllFromList(Vector<Node*>& list, bool doCleanup)
{
    // The list stays whole until every child has been let go: an exit call still finds its
    // siblings, and one that adds a child is reached too.
    forEachChildIn(list, [&](Node* child) { letGoOfChild(child, doCleanup); });
    // -1 resets every walk over this list to 0, so each ends on the now empty list.
    noteRemovedFromList(list, -1);
    list.clear();
}

void Node::noteRemovedFromList(const Vector<Node*>& list, ptrdiff_t index)
{
    // Nested walks link outward through outer, and only those over this same list object are
    // adjusted. Example: a walk whose next is 4 moves to 3 for an erase at 2; an erase at 4 or
    // later leaves it.
    for (ChildWalk* walk = _childWalks; walk; walk = walk->outer)
    {
        if (walk->list != &list)
            continue;
        if (index < 0)
            walk->next = 0;
        else if (index < walk->next)
            --walk->next;
    }
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    // Only the first child with the tag is removed.
    Node* child = getChildByTag(tag);
    if (child)
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    Node* child = getChildByName(name);
    if (child)
        removeChild(child, cleanup);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    detachAllFromList(_children, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder)
{
    reorderInList(child, localZOrder, _reorderChildDirty);
}

void Node::reorderInList(Node* child, int localZOrder, bool& dirty)
{
    // The sort waits for the next visit; the fresh order of arrival puts the child after siblings
    // of the same z-order.
    dirty = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    child->setLocalZOrderWithoutReorder(localZOrder);
}

void Node::sortAllChildren()
{
    sortChildList(_children, _reorderChildDirty);
}

void Node::sortChildList(Vector<Node*>& list, bool& dirty)
{
    if (!dirty)
        return;
    // Runs at most once per change, when visit finds the list marked.
    std::sort(list.begin(), list.end(), nodeComparisonLess);
    dirty = false;
}

// Identity and user data

int Node::getTag() const
{
    return _tag;
}

void Node::setTag(int tag)
{
    _tag = tag;
}

std::string Node::getName() const
{
    return _name;
}

void Node::setName(const std::string& name)
{
    _name = name;
    // The hash is kept with the name so getChildByName compares bytes only when the hashes agree.
    _hashOfName = std::hash<std::string>()(name);
}

void Node::setUserData(void* userData)
{
    // Neither owned nor retained.
    _userData = userData;
}

void Node::setUserObject(Ref* userObject)
{
    // Retain first: the new object may be the old one.
    retainInto(_userObject, userObject);
}

// Lifecycle

bool Node::sendScriptEventFirst(int event)
{
    // Only a JavaScript engine can take over an event: a true answer skips the native handler and
    // sendScriptEventLast. Clean-up goes through the IfNotFromScript variant.
    if (_scriptType != kScriptTypeJavascript)
        return false;
    if (event == kNodeOnCleanup)
        return ScriptEngineManager::sendNodeEventToScriptIfNotFromScript(this, event);
    return ScriptEngineManager::sendNodeEventToScript(this, event);
}

void Node::sendScriptEventLast(int event)
{
    // A Lua engine gets every event after the native handler has run.
    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToScriptAlways(this, event);
}

bool Node::isRunning() const
{
    return _running;
}

void Node::onEnter()
{
    if (sendScriptEventFirst(kNodeOnEnter))
        return;

    _isTransitionFinished = false;
    // An entering child may add or remove children of this node.
    forEachChildIn(_children, [](Node* child) { child->onEnter(); });
    // Actions and timers added while the node was not running were added paused (runAction and
    // schedule pass !_running); resume starts them here, after the children have entered.
    resume();
    _running = true;

    sendScriptEventLast(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish()
{
    if (sendScriptEventFirst(kNodeOnEnterTransitionDidFinish))
        return;

    _isTransitionFinished = true;
    forEachChildIn(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });

    sendScriptEventLast(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (sendScriptEventFirst(kNodeOnExitTransitionDidStart))
        return;

    forEachChildIn(_children, [](Node* child) { child->onExitTransitionDidStart(); });

    sendScriptEventLast(kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (sendScriptEventFirst(kNodeOnExit))
        return;

    // The node pauses and stops running before its children exit, the reverse of onEnter.
    pause();
    _running = false;
    forEachChildIn(_children, [](Node* child) { child->onExit(); });

    sendScriptEventLast(kNodeOnExit);
}

void Node::cleanup()
{
    if (sendScriptEventFirst(kNodeOnCleanup))
        return;

    // Stops this node's actions and timers before its children clean up.
    stopAllActions();
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    forEachChildIn(_children, [](Node* child) { child->cleanup(); });

    sendScriptEventLast(kNodeOnCleanup);
}

// Drawing

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/)
{
}

void Node::draw()
{
    // Draws with the model-view cached by the last visit and the transform marked dirty.
    draw(SceneDirector::getInstance()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

// Caches the sines and cosines together with the two angles they belong to.
__attribute__((always_inline)) inline const Node::RotationTrig& Node::rotationTrig() const
{
    RotationTrig& trig = _rotationTrig;
    // The angles start as NaN, which equals nothing: the first call computes.
    if (trig.angleX == _rotationZ_X && trig.angleY == _rotationZ_Y)
        return trig;
    // One sine and cosine of the negated angle: the cosine is even, and sincosf gives what sinf
    // and cosf give.
    sincosf(-(_rotationZ_X * kDegreesToRadians), &trig.sinX, &trig.cosX);
    // Example: setRotation(90) gives both axes sine -1 and cosine about 0.
    if (_rotationZ_Y == _rotationZ_X)
    {
        // setRotation turns both axes alike.
        trig.cosY = trig.cosX;
        trig.sinY = trig.sinX;
    }
    else
    {
        sincosf(-(_rotationZ_Y * kDegreesToRadians), &trig.sinY, &trig.cosY);
    }
    // The angles are stored after computing, so a repeated call with an unchanged rotation returns
    // the cache.
    trig.angleX = _rotationZ_X;
    trig.angleY = _rotationZ_Y;
    return trig;
}

namespace {

/** Vec2::equals with the zero vector, inline. */
bool isZeroAnchor(const Vec2& anchor)
{
    return std::fabs(anchor.x) < FLT_EPSILON && std::fabs(anchor.y) < FLT_EPSILON;
}

} // namespace

// Writes only the plane elements (0, 1, 4, 5, 10, 12, 13, 14); the others hold identity values
// because the matrix is reset whenever it was last not planar.
__attribute__((always_inline)) inline void Node::buildPlaneTransform() const
{
    float x = _position.x;
    float y = _position.y;
    // The origin moves by the anchor in points, which the anchor offset below cancels. Example:
    // anchor (50, 20), scale 1, no rotation gives x = position + 50 - 50, so the position names
    // the lower-left corner.
    if (_ignoreAnchorPointForPosition)
    {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f)
    {
        const RotationTrig& trig = rotationTrig();
        cx = trig.cosX;
        sx = trig.sinX;
        cy = trig.cosY;
        sy = trig.sinY;
    }

    const bool needsSkew = (_skewX != 0.0f || _skewY != 0.0f);
    const bool zeroAnchor = isZeroAnchor(_anchorPointInPoints);
    const float apx = _anchorPointInPoints.x * _scaleX;
    const float apy = _anchorPointInPoints.y * _scaleY;
    // Without skew the anchor offset is applied here through rotation and scale. Example: anchor
    // (50, 20) at scale 2 with no rotation moves the origin by (-100, -40), so the anchor lands on
    // the position.
    if (!needsSkew && !zeroAnchor)
    {
        x += -cy * apx + sx * apy;
        y += -sy * apx - cx * apy;
    }

    float* m = _transform.m;
    if (!_transformIsPlanar)
    {
        // The other elements keep the identity's values from here on.
        _transform = Mat4::IDENTITY;
        _transformIsPlanar = true;
    }
    // Mat4 keeps columns: m[0..1] is the rotated, scaled X axis, m[4..5] the Y axis and m[12..14]
    // the translation.
    m[0] = cy * _scaleX;
    m[1] = sy * _scaleX;
    m[4] = -sx * _scaleY;
    m[5] = cx * _scaleY;
    m[10] = _scaleZ;
    m[12] = x;
    m[13] = y;
    m[14] = _positionZ;

    if (needsSkew)
    {
        // Example: skewX of 45° puts tan 1 in m[4], shearing x by y.
        const Mat4 skew(1.0f, std::tan(_skewY * kDegreesToRadians), 0.0f, 0.0f,
                        std::tan(_skewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, 1.0f, 0.0f,
                        0.0f, 0.0f, 0.0f, 1.0f);
        Mat4::multiplyAffine2D(_transform, skew, &_transform);
        // With skew the anchor was not applied above; it is taken off here through the full
        // rotated, scaled and skewed matrix.
        if (!zeroAnchor)
        {
            m[12] += -m[0] * _anchorPointInPoints.x - m[4] * _anchorPointInPoints.y;
            m[13] += -m[1] * _anchorPointInPoints.x - m[5] * _anchorPointInPoints.y;
        }
    }
    // The extra matrix comes last, after skew.
    if (_useAdditionalTransform)
        Mat4::multiplyAffine2D(_transform, _additionalTransform, &_transform);
}

const Mat4& Node::getNodeToParentTransform() const
{
    // Rebuilt only when a setter has marked it; otherwise the stored matrix is returned as it is.
    if (_transformDirty)
        rebuildTransform();
    return _transform;
}

__attribute__((always_inline)) inline void Node::rebuildTransform() const
{
    // Without 3D rotations or a 3D extra matrix every step stays in the plane, where the
    // products reduce to a few terms; both ways give the same values.
    if (_rotationX == 0.0f && _rotationY == 0.0f &&
        (!_useAdditionalTransform || _additionalTransform.isAffine2D()))
        buildPlaneTransform();
    else
        buildSpaceTransform();
    _transformDirty = false;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    return takeParentFlags(parentTransform, parentFlags);
}

__attribute__((always_inline)) inline uint32_t Node::takeParentFlags(const Mat4& parentTransform,
                                                                     uint32_t parentFlags)
{
    uint32_t flags = parentFlags;
    // The node's own marks join the parent's flags, so a change anywhere above reaches the whole
    // subtree below.
    if (_transformUpdated)
        flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= FLAGS_CONTENT_SIZE_DIRTY;

    // A node without a parent has nothing to take a fraction of: it keeps its position.
    if (_usingNormalizedPosition && (flags & FLAGS_CONTENT_SIZE_DIRTY) && _parent)
    {
        const Size& size = _parent->getContentSize();
        _position.x = _normalizedPosition.x * size.width;
        _position.y = _normalizedPosition.y * size.height;
        markTransformDirty();
    }

    if (flags & FLAGS_DIRTY_MASK)
    {
        const Mat4& local = getNodeToParentTransform();
        // When the local matrix is _transform, the stored planar flag replaces an isAffine2D test.
        const bool localIsPlanar = &local == &_transform ? _transformIsPlanar : local.isAffine2D();
        // The parent's matrix is usually the parent's own, whose kind it knows.
        const bool parentIsPlanar =
            _parent != nullptr && &parentTransform == &_parent->_modelViewTransform
                ? _parent->_modelViewIsPlanar
                : parentTransform.isAffine2D();
        if (localIsPlanar && parentIsPlanar)
        {
            // Elements that the last plane matrix left at the identity's values stay.
            if (_modelViewIsPlanar)
                Mat4::multiplyAffine2DInPlace(parentTransform, local, &_modelViewTransform);
            else
                Mat4::multiplyAffine2D(parentTransform, local, &_modelViewTransform);
            _modelViewIsPlanar = true;
        }
        else
        {
            // Full 4×4 product when either matrix leaves the plane.
            _modelViewTransform = parentTransform * local;
            _modelViewIsPlanar = false;
        }
    }

    // Both marks are consumed here; the returned flags carry them on to the children.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible node skips its subtree and keeps its marks for a later visit.
    if (!_visible)
        return;

    uint32_t flags = takeParentFlags(parentTransform, parentFlags);
    if (_children.empty() && !_drawReadsModelViewStack)
    {
        // Nothing between here and the renderer reads the stack for this node: its draw only
        // queues commands, and the renderer runs after the visit has popped every node.
        draw(renderer, _modelViewTransform, flags);
        return;
    }
    // The node's own matrix goes on the director's stack so draws that read it see this node, and
    // it is popped after the children.
    pushModelView();
    if (!_children.empty())
        sortAllChildren();
    visitChildrenAroundSelf(renderer, flags);
    popModelView();
}

void Node::pushModelView()
{
    SceneDirector* director = SceneDirector::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
}

void Node::popModelView()
{
    SceneDirector::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visitChildrenAroundSelf(Renderer* renderer, uint32_t flags)
{
    // Children with negative local z-order draw first, behind the node, then the node, then the
    // rest; this depends on the list having been sorted just before.
    const ptrdiff_t i = visitListBelowZero(_children, renderer, flags);
    draw(renderer, _modelViewTransform, flags);
    visitListFrom(_children, i, renderer, flags);
}

ptrdiff_t Node::visitListBelowZero(const Vector<Node*>& list, Renderer* renderer, uint32_t flags)
{
    ptrdiff_t i = 0;
    // Stops at the first child with z-order 0 or more and returns its index, where visitListFrom
    // resumes. Example: z-orders [-2, -1, 0, 3] give 2.
    for (; i < list.size(); ++i)
    {
        Node* child = list.at(i);
        if (child->_localZOrder >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    return i;
}

void Node::visitListFrom(const Vector<Node*>& list, ptrdiff_t index, Renderer* renderer,
                         uint32_t flags)
{
    // The size is read again on each step.
    for (ptrdiff_t i = index; i < list.size(); ++i)
        list.at(i)->visit(renderer, _modelViewTransform, flags);
}

void Node::visit()
{
    SceneDirector* director = SceneDirector::getInstance();
    // Starts from the matrix on top of the director's model-view stack, with the transform marked
    // dirty for the whole tree.
    visit(director->getRenderer(), director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

Scene* Node::getScene() const
{
    // The base Node only defers to its parent and returns null at the top of the chain.
    if (!_parent)
        return nullptr;
    return _parent->getScene();
}

Rect Node::getBoundingBox() const
{
    // The content rectangle in parent space. Example: a 100×40 node at scale 2 with no rotation
    // gives a 200×80 box.
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

Rect Node::boundingBox() const
{
    return getBoundingBox();
}

// Engine links

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    // This node's listeners are removed from the old dispatcher, not moved to the new one.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
    retainInto(_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    // Actions on the old manager are removed, not moved.
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
    retainInto(_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    // Timers on the old scheduler are removed, not moved.
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    retainInto(_scheduler, scheduler);
}

Action* Node::runAction(Action* action)
{
    // Added paused while the node is not running, and started by onEnter's resume; without a
    // manager the action is returned without being started.
    if (_actionManager)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (_actionManager)
        _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager)
        _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    // As with actions, added paused while the node is not running.
    if (_scheduler)
        _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    if (_scheduler)
        _scheduler->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    // Repeats forever with no delay; the one-argument form passes an interval of 0.
    if (_scheduler)
        _scheduler->schedule(selector, this, interval, REPEAT_FOREVER, 0.0f, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (!selector || !_scheduler)
        return;
    _scheduler->unschedule(selector, this);
}

void Node::pause()
{
    if (_scheduler)
        _scheduler->pauseTarget(this);
    if (_actionManager)
        _actionManager->pauseTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::resume()
{
    if (_scheduler)
        _scheduler->resumeTarget(this);
    if (_actionManager)
        _actionManager->resumeTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::update(float delta)
{
    // Components are ticked only through update.
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->visit(delta);
}

bool Node::addComponent(Component* component)
{
    if (!component)
    {
        log("Node::addComponent: a null component is refused");
        return false;
    }
    // The container is created on the first add, owned by the node and deleted in its destructor.
    if (!_componentContainer)
        _componentContainer = new ComponentContainer(this);
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->remove(name) : false;
}

void Node::removeAllComponents()
{
    if (_componentContainer)
        _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// Drawing state

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    // The equality check comes first, so passing the current state again does not release its last
    // reference before retaining it.
    if (glProgramState == _glProgramState)
        return;
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = glProgramState;
    if (_glProgramState)
        _glProgramState->retain();
}

void Node::setGLProgram(GLProgram* glProgram)
{
    // The same program keeps the current state; null clears it.
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram)
        return;
    setGLProgramState(glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr);
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// Transforms

void Node::updateTransform()
{
    // Passes the call down to every child, one level at a time.
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateTransform();
}

// Builds the full 4×4 matrix when there are 3D rotations or a non-planar extra matrix. It first
// writes every element with the same plane terms as buildPlaneTransform, then applies the X and Y
// rotations, the skew and the extra matrix by full multiplication. It ends by recording whether
// the result is still planar.
void Node::buildSpaceTransform() const
{
    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition)
    {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f)
    {
        const RotationTrig& trig = rotationTrig();
        cx = trig.cosX;
        sx = trig.sinX;
        cy = trig.cosY;
        sy = trig.sinY;
    }

    bool needsSkew = (_skewX != 0.0f || _skewY != 0.0f);

    Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    if (!needsSkew && !_anchorPointInPoints.equals(Vec2::ZERO))
    {
        x += -cy * anchorPoint.x + sx * anchorPoint.y;
        y += -sy * anchorPoint.x - cx * anchorPoint.y;
    }

    float* m = _transform.m;
    m[0] = cy * _scaleX;
    m[1] = sy * _scaleX;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = -sx * _scaleY;
    m[5] = cx * _scaleY;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = _scaleZ;
    m[11] = 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m[15] = 1.0f;

    // The 3D rotations turn about the anchor point; without them the way there and back would
    // only add rounding.
    const bool turnAboutAnchor =
        !_ignoreAnchorPointForPosition && (_rotationX != 0.0f || _rotationY != 0.0f);
    if (turnAboutAnchor)
        _transform.translate(anchorPoint.x, anchorPoint.y, 0.0f);
    // The Y rotation is multiplied in before the X rotation.
    if (_rotationY != 0.0f)
    {
        Mat4 rotation;
        Mat4::createRotationY(_rotationY * kDegreesToRadians, &rotation);
        _transform.multiply(rotation);
    }
    if (_rotationX != 0.0f)
    {
        Mat4 rotation;
        Mat4::createRotationX(_rotationX * kDegreesToRadians, &rotation);
        _transform.multiply(rotation);
    }
    if (turnAboutAnchor)
        _transform.translate(-anchorPoint.x, -anchorPoint.y, 0.0f);

    if (needsSkew)
    {
        Mat4 skew(1.0f, std::tan(_skewY * kDegreesToRadians), 0.0f, 0.0f,
                  std::tan(_skewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f,
                  0.0f, 0.0f, 1.0f, 0.0f,
                  0.0f, 0.0f, 0.0f, 1.0f);
        _transform.multiply(skew);
        if (!_anchorPointInPoints.equals(Vec2::ZERO))
        {
            m[12] += -m[0] * _anchorPointInPoints.x - m[4] * _anchorPointInPoints.y;
            m[13] += -m[1] * _anchorPointInPoints.x - m[5] * _anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform)
        _transform.multiply(_additionalTransform);
    // Recorded so that takeParentFlags and buildPlaneTransform know whether the plane-only
    // products still apply.
    _transformIsPlanar = _transform.isAffine2D();
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    // Only the 2D affine part of the matrix is kept.
    matrixToAffineTransform(getNodeToParentTransform().m, &result);
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    // Replaces the built matrix; the next setter that marks the transform rebuilds over it.
    _transform = transform;
    _transformIsPlanar = transform.isAffine2D();
    _transformDirty = false;
    _transformUpdated = true;
    // The cached inverse belongs to the matrix just replaced.
    _inverseDirty = true;
}

AffineTransform Node::nodeToParentTransform() const
{
    return getNodeToParentAffineTransform();
}

const Mat4& Node::getParentToNodeTransform() const
{
    // The inverse is cached until the transform is replaced or marked again.
    if (_inverseDirty)
    {
        // Rebuilt first: a setter may have left the stored matrix stale.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform result;
    matrixToAffineTransform(getParentToNodeTransform().m, &result);
    return result;
}

AffineTransform Node::parentToNodeTransform() const
{
    return getParentToNodeAffineTransform();
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    // Parent matrices multiply on the left, the root's last: world = root × … × parent × local.
    for (const Node* p = _parent; p != nullptr; p = p->getParent())
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform t = getNodeToParentAffineTransform();
    // The same walk up the parents, in AffineTransform form.
    for (const Node* p = _parent; p != nullptr; p = p->getParent())
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

AffineTransform Node::nodeToWorldTransform() const
{
    return getNodeToWorldAffineTransform();
}

Mat4 Node::getWorldToNodeTransform() const
{
    // Inverted again on every call; not cached.
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

AffineTransform Node::worldToNodeTransform() const
{
    return getWorldToNodeAffineTransform();
}

void Node::setAdditionalTransform(Mat4* additionalTransform)
{
    if (additionalTransform)
        _additionalTransform = *additionalTransform;
    // Null turns the extra matrix off but keeps the last one stored.
    _useAdditionalTransform = (additionalTransform != nullptr);
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    // The point is taken at z = 0.
    Vec3 point(worldPoint.x, worldPoint.y, 0.0f);
    Vec3 result;
    getWorldToNodeTransform().transformPoint(point, &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec3 point(nodePoint.x, nodePoint.y, 0.0f);
    Vec3 result;
    getNodeToWorldTransform().transformPoint(point, &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

// Colour and opacity

uint8_t Node::getOpacity() const
{
    return _realOpacity;
}

uint8_t Node::getDisplayedOpacity() const
{
    return _displayedOpacity;
}

void Node::setOpacity(uint8_t opacity)
{
    // Both values are set, then the cascade recomputes the displayed value from the parent's.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Example: real 200 under a parent showing 128 gives 200 × 128 / 255 = 100.39, truncated to
    // 100.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    // updateColor, empty here, comes before the children, which get the new value only with
    // cascading on.
    if (_cascadeOpacityEnabled)
    {
        for (ptrdiff_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
}

bool Node::isCascadeOpacityEnabled() const
{
    return _cascadeOpacityEnabled;
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled)
        return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    // Enabling takes the parent's value at once; disabling restores the real value and recomputes
    // the children against 255.
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    // A parent without cascading counts as 255.
    if (_parent && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    // Each child is recomputed against 255, so it shows its own real opacity again.
    _displayedOpacity = _realOpacity;
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
}

const Color3B& Node::getColor() const
{
    return _realColor;
}

const Color3B& Node::getDisplayedColor() const
{
    return _displayedColor;
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    // Example: a red channel of 255 under a parent showing 128 gives 255 × 128 / 255 = 128.
    _displayedColor.r = static_cast<unsigned char>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<unsigned char>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<unsigned char>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled)
    {
        for (ptrdiff_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
}

bool Node::isCascadeColorEnabled() const
{
    return _cascadeColorEnabled;
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled)
        return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    // A parent without cascading counts as white.
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    // Each child is recomputed against white, so it shows its own real colour again.
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void Node::setOpacityModifyRGB(bool /*value*/)
{
}

bool Node::isOpacityModifyRGB() const
{
    return false;
}

void Node::updateColor()
{
}

} // namespace e2d
