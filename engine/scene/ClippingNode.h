#pragma once

#include "platform/linux/GL.h"

#include <cstdint>
#include <string>

#include "renderer/StencilClipper.h"
#include "scene/Node.h"

namespace e2d {

/**
 * Draws its children only where another node, the stencil, covers the screen, or with the inverted
 * flag only where it does not. The stencil is drawn into the GL stencil buffer and never shows;
 * it is not a child, but it follows the clipping node into and out of the running scene.
 *
 * Each nesting level of stencil clipping owns one stencil bit (see StencilLayers): the node's
 * commands go into a render queue of their own, framed by callbacks that clear the level's bit,
 * let the stencil write it and then test it together with the bits of the enclosing levels,
 * and finally put every piece of stencil and depth state back as they found it. With an alpha
 * threshold below 1 the stencil's shape follows its opaque texels instead of its rectangles.
 *
 * A level for which the stencil buffer has no bit left (or a framebuffer without one) draws no
 * stencil: its children are clipped by the enclosing levels only (logged once per node). A null
 * stencil is an empty shape: no child shows, or, inverted, every child shows.
 */
class ClippingNode : public Node
{
public:
    /** Without a stencil; null when `init` fails. */
    static ClippingNode* create();
    /** With the stencil (retained). */
    static ClippingNode* create(Node* stencil);

    /** Stops the stencil's actions and releases it. */
    ~ClippingNode() override;

    /** `init(nullptr)`. */
    bool init() override;
    /** Replaces the stencil; threshold 1, not inverted. */
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    /** Retains the new stencil, releases the old. */
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    /** Below 1, stencil texels whose alpha is at or below the threshold leave no mark. */
    void setAlphaThreshold(float alphaThreshold);
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted);

    // The stencil enters after the node and leaves before it, so its actions run while the
    // node is on screen.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingNode();

    /** Render callback before the stencil draws: clears the level's bit and prepares the
     *  stencil's writes, with the alpha test's threshold. */
    void onBeforeVisit();

    Node* _stencil;
    float _alphaThreshold;
    bool _inverted;

    /** The level's bit, the stencil and depth state it puts back, and the commands around the
     *  visit. */
    StencilClipper _stencilClipper;

private:
    /** The alpha-test program's threshold uniform as the visit found it, written again at render
     *  time: two nodes with different thresholds in one frame each clip at their own. */
    GLint _alphaValueLocation;

    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;
};

} // namespace e2d
