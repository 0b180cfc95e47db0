/*
 * Keeps a second child list beside Node's own and makes it act like children for lifecycle, colour
 * and drawing. Adding, removing and sorting go through Node's list helpers with _protectedChildren
 * and its own dirty flag. Each lifecycle and cascade override runs Node's version first, then
 * repeats the call on the protected children. visit interleaves both sorted lists around the
 * node's own draw.
 */
#include "scene/ProtectedNode.h"

#include <new>


namespace e2d {

// Autoreleased on success; a node that fails init is deleted and null is returned.
ProtectedNode* ProtectedNode::create()
{
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::ProtectedNode() : _reorderProtectedChildDirty(false) {}

ProtectedNode::~ProtectedNode()
{
    // Children kept alive elsewhere must not point back at a freed node.
    for (Node* child : _protectedChildren)
        child->setParent(nullptr);
    _protectedChildren.clear();
}

void ProtectedNode::addProtectedChild(Node* child)
{
    // Each overload checks first, before reading the child's z-order or tag, so a refused null
    // child is never dereferenced.
    if (refuseChild(child))
        return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    if (refuseChild(child))
        return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (refuseChild(child))
        return;

    // The first child reserves room for four, so a few additions grow the list only once.
    if (_protectedChildren.empty())
        _protectedChildren.reserve(4);
    // Marked unsorted so the next visit sorts the new child into place.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrderWithoutReorder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    // A child added to a running node enters at once, as it would have when the node entered; the
    // transition call follows only if the node's own transition has finished.
    if (_running)
    {
        child->onEnter();
        if (_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    // Pushes the node's displayed colour and opacity down so the new child does not keep values
    // from before it joined.
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    for (Node* child : _protectedChildren)
    {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    // getIndex yields -1 for a node not in the list, which leaves it untouched.
    if (_protectedChildren.empty())
        return;
    ptrdiff_t index = _protectedChildren.getIndex(child);
    if (index != -1)
        detachFromList(_protectedChildren, child, index, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    Node* child = getProtectedChildByTag(tag);
    if (child)
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    // The argument-free form always cleans the children up.
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    detachAllFromList(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    reorderInList(child, localZOrder, _reorderProtectedChildDirty);
}

void ProtectedNode::sortAllProtectedChildren()
{
    sortChildList(_protectedChildren, _reorderProtectedChildDirty);
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushModelView();
    // The visit runs between the push and the pop, so the children are visited under this node's
    // model-view transform.
    visitInDrawingOrder(renderer, flags);

    // 0, not a fresh number: at the parent's next sort this node goes before its siblings of
    // equal z-order.
    _orderOfArrival = 0;
    popModelView();
}

void ProtectedNode::visitInDrawingOrder(Renderer* renderer, uint32_t flags)
{
    // A leaf (the common widget) has nothing to sort or interleave.
    if (_children.empty() && _protectedChildren.empty())
    {
        draw(renderer, _modelViewTransform, flags);
        return;
    }
    // Both lists are sorted before either is walked, so the split points i and j below follow
    // z-order.
    sortAllChildren();
    sortAllProtectedChildren();

    // i and j are where each list's walk stopped before the node's own draw, and the walks resume
    // there. Protected children are drawn before the remaining normal ones, so normal children
    // cover them.
    const ptrdiff_t i = visitListBelowZero(_children, renderer, flags);
    const ptrdiff_t j = visitListBelowZero(_protectedChildren, renderer, flags);
    draw(renderer, _modelViewTransform, flags);
    visitListFrom(_protectedChildren, j, renderer, flags);
    visitListFrom(_children, i, renderer, flags);
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    // Node's part runs first, then the protected children's; every lifecycle override below keeps
    // this order.
    callOnProtectedChildren(&Node::cleanup);
}

void ProtectedNode::onEnter()
{
    Node::onEnter();
    callOnProtectedChildren(&Node::onEnter);
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    callOnProtectedChildren(&Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExit()
{
    Node::onExit();
    callOnProtectedChildren(&Node::onExit);
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    callOnProtectedChildren(&Node::onExitTransitionDidStart);
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    if (!_cascadeOpacityEnabled)
        return;
    // The children receive the node's displayed opacity, already combined with the parent's, not
    // the parent's raw value.
    callOnProtectedChildren(&Node::updateDisplayedOpacity, _displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    if (!_cascadeColorEnabled)
        return;
    callOnProtectedChildren(&Node::updateDisplayedColor, _displayedColor);
}

void ProtectedNode::disableCascadeColor()
{
    Node::disableCascadeColor();
    // With cascading turned off, the protected children are reset to white, and below to opacity
    // 255, instead of keeping the node's tint.
    callOnProtectedChildren(&Node::updateDisplayedColor, Color3B::WHITE);
}

void ProtectedNode::disableCascadeOpacity()
{
    Node::disableCascadeOpacity();
    callOnProtectedChildren(&Node::updateDisplayedOpacity, 255);
}

} // namespace e2d
