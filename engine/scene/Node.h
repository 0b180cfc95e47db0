#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "foundation/base/Ref.h"
#include "foundation/base/Vector.h"
#include "foundation/math/AffineTransform.h"
#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "foundation/math/Vec3.h"

namespace e2d {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node;

/** The order of siblings: local z-order first, then order of arrival. */
bool nodeComparisonLess(Node* n1, Node* n2);

/** Base of everything placed on screen: a member of a tree that orders, transforms and draws its
 *  children, passes colour and opacity down, and ties its actions, timers and event listeners to
 *  whether it is part of the running scene.
 *
 *  A parent retains its children; the link back to the parent is weak. Geometric setters only set
 *  marks; matrices are rebuilt when asked for or during the next visit. Frame thread only. */
class Node : public Ref
{
public:
    static constexpr int INVALID_TAG = -1;

    /** Bits handed from parent to child during a visit. */
    enum
    {
        FLAGS_TRANSFORM_DIRTY = (1 << 0),
        FLAGS_CONTENT_SIZE_DIRTY = (1 << 1),
        FLAGS_DIRTY_MASK = (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY),
    };

    /** A bare node, initialised and autoreleased; null when `init` fails. */
    static Node* create();

    /** Takes and retains the director's scheduler, action manager and event dispatcher. */
    Node();
    /** Releases the user object and the program state, clears the children's parent links,
     *  removes the components (each gets onExit), unschedules the node's timers and update and
     *  removes its listeners, but neither exits nor cleans the node up. */
    ~Node() override;

    virtual std::string getDescription() const;

    // Z-orders

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    /** Stores the value without asking the parent to re-sort. */
    virtual void setLocalZOrderWithoutReorder(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;

    // Scale

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    /** Scale X. */
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);

    // Position

    virtual void setPosition(const Vec2& position);
    /** The position becomes this fraction of the parent's content size at the next visit. */
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getNormalizedPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    /** Also becomes the global z-order. */
    virtual void setPositionZ(float positionZ);
    virtual void setPositionZAlias(float positionZ);
    virtual float getPositionZ() const;
    virtual float getPositionZAlias() const;

    // Skew, anchor, size, visibility, rotation (angles in degrees)

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual void setRotation(float rotation);
    virtual float getRotation() const;
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationSkewXAlias(float rotationX);
    virtual float getRotationSkewX() const;
    virtual float getRotationSkewXAlias() const;
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationSkewYAlias(float rotationY);
    virtual float getRotationSkewY() const;
    virtual float getRotationSkewYAlias() const;
    /** With true, the position names the lower-left corner instead of the anchor point. */
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // Children

    /** With the child's own local z-order and name. A null child or the node itself is
     *  refused with a log line. */
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /** The first child with the tag in the current children order, or null. */
    virtual Node* getChildByTag(int tag) const;
    /** The first child with exactly this name in the current children order, or null. An empty
     *  name finds only a child whose name is empty. */
    virtual Node* getChildByName(const std::string& name) const;
    /**
     * Calls `callback` for the children whose names match `path`, until it returns true.
     *
     * The path is a "/"-separated list of regular expressions (ECMAScript), one per level, each
     * matching a whole name: "panel/button" reaches the children named button of the children
     * named panel. A leading "//" (paths longer than 2) tries the path at every level of the
     * subtree, depth first, parents before children; a trailing "/.." (paths longer than 3)
     * starts one level higher, through any child with an alphanumeric name. An invalid
     * expression or an empty callback is refused with a log line and no call.
     */
    virtual void enumerateChildren(const std::string& path,
                                   const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ptrdiff_t getChildrenCount() const;
    /** Weak link; marks the transform dirty. */
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /** A node that is not a child is left alone. */
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /** Gives the child a new z-order and a fresh order of arrival; sorting waits for the next
     *  visit. */
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // Identity and user data

    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual std::string getName() const;
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    /** Not owned. */
    virtual void setUserData(void* userData);
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    /** Retained. */
    virtual void setUserObject(Ref* userObject);

    // Lifecycle

    /** Between the end of onEnter and the start of onExit. */
    virtual bool isRunning() const;
    /** Children enter first; then the node's timers, actions and listeners resume. */
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    /** Pauses the node's timers, actions and listeners, then the children exit. */
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /** Drops the actions and timers of the whole subtree; listeners stay. */
    virtual void cleanup();

    // Drawing

    /** Queues the node's own render commands; nothing in Node. */
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    /** Draws the visible subtree: children below z-order 0, then the node, then the others. */
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    /** The scene at the root of the tree, or null while the node is not attached to one. */
    virtual Scene* getScene() const;

    /** The content rectangle in the parent's space. */
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    // Engine links

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    /** Registered paused while the node is not running. */
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);

    /** `update` every frame, paused while the node is not running. */
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /** Every frame, for ever. */
    void schedule(SEL_SCHEDULE selector);
    /** Every `interval` seconds, for ever. */
    void schedule(SEL_SCHEDULE selector, float interval);
    void unschedule(SEL_SCHEDULE selector);
    /** Timers, then actions, then listeners of this node alone. */
    void pause();
    void resume();

    /** Called every frame once `scheduleUpdate` registered it; updates the components. */
    virtual void update(float delta);

    // Transforms

    /** Passes the call on to the children; nodes drawn by a batch override it. */
    virtual void updateTransform();
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /** Overrides the computed transform until the next geometric change. */
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const;
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const;

    /** Multiplied into the own transform; null switches it off. */
    void setAdditionalTransform(Mat4* additionalTransform);

    // Drawing state

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    /** Retains the new state and releases the old one. */
    void setGLProgramState(GLProgramState* glProgramState);
    /** The shared state of the program; nothing when the current state already wraps it. */
    void setGLProgram(GLProgram* glProgram);
    /** The state's program, or null without a state. */
    GLProgram* getGLProgram() const;

    // Components

    /** The container is made on the first add. False, with nothing changed, for a null
     *  component or when a component of the same name is attached. */
    virtual bool addComponent(Component* component);
    /** False when no component of that name is attached. */
    virtual bool removeComponent(const std::string& name);
    /** Every component gets onExit; the node's per-frame update is unscheduled too, whoever
     *  scheduled it. */
    virtual void removeAllComponents();
    /** The attached component of that name, or null. */
    Component* getComponent(const std::string& name) const;

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;

    // Colour and opacity

    virtual uint8_t getOpacity() const;
    virtual uint8_t getDisplayedOpacity() const;
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const;

    virtual bool init();

protected:
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    /** Where subclasses push the displayed colour and opacity into their vertices. */
    virtual void updateColor();

    /** The first step of every visit: derives the node's flags and, when they call for it, its
     *  model-view matrix. */
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    /** processParentFlags, inline in Node's own visit. */
    uint32_t takeParentFlags(const Mat4& parentTransform, uint32_t parentFlags);

    /** Puts this node's model-view matrix on the director's stack for what the visit draws;
     *  paired with popModelView. */
    void pushModelView();
    void popModelView();
    /** Visits the children below z-order 0, draws the node, then visits the other children, in
     *  the list's order (sorting is the caller's). */
    void visitChildrenAroundSelf(Renderer* renderer, uint32_t flags);
    /** Visits the nodes at the front of `list` that lie below z-order 0; returns the index of
     *  the first node it left. */
    ptrdiff_t visitListBelowZero(const Vector<Node*>& list, Renderer* renderer, uint32_t flags);
    /** Visits the nodes of `list` from `index` to its end. */
    void visitListFrom(const Vector<Node*>& list, ptrdiff_t index, Renderer* renderer,
                       uint32_t flags);

    /** Calls `call` with every node of `list`, one of this node's child lists, in list order,
     *  each held through its call. The calls may change the list: a node that leaves it before
     *  the walk reaches it is not called, a node added to its end is reached, and every other
     *  node is called exactly once. A call that returns true ends the walk. Nothing is
     *  allocated. */
    template <class Call>
    void forEachChildIn(const Vector<Node*>& list, Call&& call) const;

    /** Takes `child` out of `list`, one of this node's child lists, at `index`: exit calls while
     *  running (unless an earlier removal already let it go), cleanup when asked, no parent. */
    void detachFromList(Vector<Node*>& list, Node* child, ptrdiff_t index, bool doCleanup);
    /** The same for every node of `list`, which is left empty. */
    void detachAllFromList(Vector<Node*>& list, bool doCleanup);
    /** A new z-order and a fresh order of arrival for `child` of a list that is marked `dirty`;
     *  sorting waits for the next visit. */
    static void reorderInList(Node* child, int localZOrder, bool& dirty);
    /** Sorts a child list by z-order and order of arrival when it is marked `dirty`. */
    static void sortChildList(Vector<Node*>& list, bool& dirty);

    /** Sets the inverse-dirty, transform-dirty and transform-updated marks together. */
    void markTransformDirty() { _transformUpdated = _transformDirty = _inverseDirty = true; }

    /** The sines and cosines of the two parts of the Z rotation (sin of the negated angle, as
     *  the transform uses them), kept with the angles they belong to. */
    struct RotationTrig
    {
        float angleX;
        float angleY;
        float cosX;
        float sinX;
        float cosY;
        float sinY;
    };
    /** Computed again only when an angle changed: a node that moves without turning reuses
     *  them. */
    const RotationTrig& rotationTrig() const;
    /** The node-to-parent matrix without 3D rotations or a 3D extra matrix, in the plane's
     *  terms, and with them, by 4 × 4 products. */
    void buildPlaneTransform() const;
    void buildSpaceTransform() const;
    /** The node-to-parent matrix from the fields, the cache's mark cleared. */
    void rebuildTransform() const;

    /** True, with a log line, for a null child or the node itself. */
    bool refuseChild(const Node* child) const;
    /** The next order of arrival, taken by every add and re-order. */
    static int nextOrderOfArrival();

    /** Lifecycle notices for an installed script engine. */
    bool sendScriptEventFirst(int event);
    void sendScriptEventLast(int event);

    float _rotationX;
    float _rotationY;
    float _rotationZ_X;
    float _rotationZ_Y;

    float _scaleX;
    float _scaleY;
    float _scaleZ;

    Vec2 _position;
    float _positionZ;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition;

    float _skewX;
    float _skewY;

    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;

    Size _contentSize;
    bool _contentSizeDirty;

    Mat4 _modelViewTransform;
    // Whether the last model-view matrix was computed as a plane transform (Mat4::isAffine2D).
    bool _modelViewIsPlanar;

    // The caches are filled by the const getters.
    mutable RotationTrig _rotationTrig;
    // Whether _transform is Mat4::isAffine2D: its other elements hold the identity's values.
    mutable bool _transformIsPlanar;
    mutable Mat4 _transform;
    mutable bool _transformDirty;
    mutable Mat4 _inverse;
    mutable bool _inverseDirty;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform;
    bool _transformUpdated;

    int _localZOrder;
    float _globalZOrder;

    Vector<Node*> _children;
    Node* _parent;

    int _tag;
    std::string _name;
    size_t _hashOfName;

    void* _userData;
    Ref* _userObject;

    GLProgramState* _glProgramState;

    int _orderOfArrival;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;

    bool _running;
    bool _visible;
    bool _ignoreAnchorPointForPosition;
    bool _reorderChildDirty;
    bool _isTransitionFinished;
    /** Whether the node's draw may read the director's model-view stack while the tree is
     *  visited (immediate-mode drawing does). A childless node that does not is visited without
     *  pushing its matrix there; classes whose draw only queues commands clear it. */
    bool _drawReadsModelViewStack;

    // Taken from the script engine installed at construction; none in this game.
    int _scriptType;

    uint8_t _displayedOpacity;
    uint8_t _realOpacity;
    Color3B _displayedColor;
    Color3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;

    /** Owned; made on the first addComponent. */
    ComponentContainer* _componentContainer;

    /** Taken by every add and re-order; never reset. */
    static int s_globalOrderOfArrival;

private:
    /** A walk of forEachChildIn in progress: the index of the next node of its list. Removals
     *  from the list move it back, so that the walk neither skips nor repeats a node. Walks of a
     *  node nest like the calls that make them, newest first. */
    struct ChildWalk
    {
        ChildWalk(const Node* owner, const Vector<Node*>& walked)
            : node(owner), list(&walked), outer(owner->_childWalks)
        {
            owner->_childWalks = this;
        }
        ~ChildWalk() { node->_childWalks = outer; }
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;

        const Node* node;
        const Vector<Node*>* list;
        ChildWalk* outer;
        ptrdiff_t next = 0;
    };

    /** Keeps the walks over `list` in step with the removal of its entry at `index`, or with
     *  the whole list being emptied (index -1). */
    void noteRemovedFromList(const Vector<Node*>& list, ptrdiff_t index);

    /** The walks of enumerateChildren. */
    struct ChildSearch;

    /** The innermost walk over this node's lists, or null. */
    mutable ChildWalk* _childWalks = nullptr;

    /** The add shared by the tag and the name overloads. */
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                        bool setTag);
    /** Exit calls while running, cleanup when asked, no parent: what every removal does to the
     *  child before it leaves the list. */
    void letGoOfChild(Node* child, bool doCleanup);

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// Set every frame for moving nodes: defined here, so that the overrides that add to them
// (Sprite's) inline them.
inline void Node::setPosition(const Vec2& position)
{
    if (_position.equals(position))
        return;
    _position = position;
    markTransformDirty();
    _usingNormalizedPosition = false;
}

inline void Node::setRotation(float rotation)
{
    if (_rotationZ_X == rotation)
        return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
}

template <class Call>
void Node::forEachChildIn(const Vector<Node*>& list, Call&& call) const
{
    ChildWalk walk(this, list);
    while (walk.next < list.size())
    {
        Node* child = list.at(walk.next++);
        // Held: a call that removes the node must not free it while the call still runs.
        child->retain();
        struct Release
        {
            Node* node;
            ~Release() { node->release(); }
        } hold{child};
        if constexpr (std::is_same<decltype(call(child)), bool>::value)
        {
            if (call(child))
                return;
        }
        else
        {
            call(child);
        }
    }
}

} // namespace e2d
