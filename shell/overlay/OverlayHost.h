#pragma once

#include <map>

#include "overlay/OverlayView.h"
#include "platform/GLViewProtocol.h"

/**
 * The shell's root view: a view over the visible part of the window, set as the director's
 * notification node, so it is drawn after the scene and also while the director is paused.
 *
 * It is the GL view's touch filter: a finger that begins on a visible interactive view, or
 * anywhere while a modal view stands, belongs to the overlays with its moves and its end; every
 * other finger reaches the event dispatcher unchanged. The overlays add no listener to the
 * dispatcher, so the game's removal of listeners never reaches them.
 */
class OverlayHost : public OverlayView, public e2d::TouchFilter
{
public:
    static OverlayHost* create();
    bool init() override;

    /** Becomes the director's notification node and its GL view's touch filter, sized to the
     *  visible rectangle. */
    void attach();
    /** Leaves both places (if it still holds them). */
    void detach();
    /** Follows the visible rectangle after a change of the design resolution. */
    void fitToWindow();

    /** The frontmost visible interactive view under the point (engine world coordinates), or
     *  null; `swallowed` tells whether a modal view stands in front of the point. */
    OverlayView* hitTest(const e2d::Vec2& worldPoint, bool* swallowed);
    /** Whether a visible modal view stands. */
    bool hasModalView() const;

    void visit(e2d::Renderer* renderer, const e2d::Mat4& parentTransform,
               uint32_t parentFlags) override;

    bool touchBegan(e2d::Touch* touch) override;
    void touchMoved(e2d::Touch* touch) override;
    void touchEnded(e2d::Touch* touch) override;
    void touchCancelled(e2d::Touch* touch) override;

protected:
    OverlayHost() = default;
    ~OverlayHost() override;

private:
    void advance();
    /** The finger is let go: the view that took it (still retained, the caller releases it),
     *  or null for an unknown or swallowed finger. */
    OverlayView* releaseFinger(e2d::Touch* touch);
    /** Finger id → the view that took it (retained), or null for a swallowed finger. */
    std::map<int, OverlayView*> _fingers;
};
