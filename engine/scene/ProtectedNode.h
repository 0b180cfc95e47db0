#pragma once

#include "scene/Node.h"

namespace e2d {

/**
 * A node with a second list of children that belong to its own make-up (a widget's background,
 * frame or title): they are not in getChildren, not removed by removeAllChildren and not found by
 * getChildByTag, yet they enter, exit, clean up, take cascaded colour and opacity and are drawn
 * interleaved with the normal children: negative normal children, negative protected children,
 * the node itself, the other protected children, the other normal children.
 */
class ProtectedNode : public Node
{
public:
    static ProtectedNode* create();

    /** Releases the protected children; their parent links are cleared first. */
    ~ProtectedNode() override;

    /** With the child's own local z-order and tag. A null child or the node itself is refused
     *  with a log line. */
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    /** Unlike addChild, sets no transform mark on this node and leaves the child's name. */
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    /** The first protected child with the tag in list order, or null. */
    virtual Node* getProtectedChildByTag(int tag);
    /** A node that is not a protected child is left alone. */
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    void cleanup() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

protected:
    ProtectedNode();

    /** Sorts both lists, then visits the negative normal children, the negative protected
     *  children, draws the node, and visits the other protected and normal children, all with
     *  the node's model-view transform. */
    void visitInDrawingOrder(Renderer* renderer, uint32_t flags);

    void disableCascadeColor() override;
    /** Resets the protected children as well as the normal ones, as colour does. */
    void disableCascadeOpacity() override;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty;

private:
    /** Calls `call` on every protected child; a call may change the list. */
    template <typename... Params, typename... Args>
    void callOnProtectedChildren(void (Node::*call)(Params...), const Args&... args)
    {
        forEachChildIn(_protectedChildren, [&](Node* child) { (child->*call)(args...); });
    }

    ProtectedNode(const ProtectedNode&) = delete;
    ProtectedNode& operator=(const ProtectedNode&) = delete;
};

} // namespace e2d
