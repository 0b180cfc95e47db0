#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "scene/Node.h"

namespace e2d {
class LayerColor;
}

/**
 * A view of the shell's overlays: an engine node placed by a frame in screen points the way the
 * phone's views are placed (origin at the top left of the superview, y downwards). One screen
 * point is one design point; the node's position is (x, superview height − y − h).
 *
 * A view may fill itself with a flat colour, hide, hold subviews (drawn in the order they were
 * added or brought to the front), move its frame with an ease-in-out animation timed by the
 * shell's run-loop clock, and take fingers: an interactive view gets the fingers that begin on
 * it; a modal view swallows every finger while it stands (see OverlayHost).
 */
class OverlayView : public e2d::Node
{
public:
    static OverlayView* create(const e2d::Rect& frame = e2d::Rect());
    bool initWithFrame(const e2d::Rect& frame);

    void setFrame(const e2d::Rect& frame);
    const e2d::Rect& getFrame() const { return _frame; }

    void setHidden(bool hidden) { setVisible(!hidden); }
    bool isHidden() const { return !isVisible(); }
    /** Hidden itself or inside a hidden view. */
    bool isHiddenOnScreen() const;

    /** A flat fill over the whole view; alpha 0 removes it. */
    void setBackgroundColor(const e2d::Color4B& colour);
    const e2d::Color4B& getBackgroundColor() const { return _backgroundColour; }

    void addSubview(OverlayView* view);
    void removeFromSuperview();
    void bringSubviewToFront(OverlayView* view);
    void bringToFront();
    OverlayView* getSuperview() const;
    /** Back to front. */
    std::vector<OverlayView*> getSubviews() const;

    void setInteractive(bool interactive) { _interactive = interactive; }
    bool isInteractive() const { return _interactive; }
    void setModal(bool modal) { _modal = modal; }
    bool isModal() const { return _modal; }

    /** Finger handlers of an interactive view; points in the view's own engine coordinates
     *  (origin bottom left). Began answers whether the view takes the finger. */
    virtual bool onTouchBegan(const e2d::Vec2& point);
    virtual void onTouchMoved(const e2d::Vec2& point);
    /** `inside`: the finger was lifted over the view. */
    virtual void onTouchEnded(const e2d::Vec2& point, bool inside);
    virtual void onTouchCancelled();

    /** The frame in screen points (the top-level view's coordinates, origin top left). */
    e2d::Rect getScreenFrame() const;

    /** "<OverlayButton | Tag = 0 | Frame = x y w h>": the view's class and its screen frame (and
     *  " | Text = '...'" for a view that shows a text), as the debug console's scene graph lists
     *  the overlays. */
    std::string getDescription() const override;

    /** Whether the point (engine world coordinates) lies on the view. */
    bool containsWorldPoint(const e2d::Vec2& worldPoint) const;

    /** Moves the frame to `to` over `seconds` (ease in and out), then posts `done` to the run
     *  loop. A new animation of the same view replaces the old one, whose `done` still comes. */
    void animateFrame(const e2d::Rect& to, float seconds, std::function<void()> done = nullptr);
    bool isAnimating() const { return _animating; }

    /** Every view that changes with time (frame animations, spinners) is stepped here by the
     *  overlay host before it draws, and before it hit-tests. */
    static void advanceAll(std::int64_t nowMicroseconds);
    /** Stops stepping every view (their animations end where they are, without `done`). */
    static void stopAll();

protected:
    OverlayView();
    ~OverlayView() override;

    /** Called after the frame's size changed. */
    virtual void layoutSubviews();
    /** The text the view shows itself, for its description; none by default. */
    virtual std::string describedText() const { return std::string(); }
    /** For views that move with time; return false once nothing is left to do. */
    virtual bool step(std::int64_t nowMicroseconds);
    /** Puts the view on the list of views stepped each frame (retained while on it). */
    void startStepping();

private:
    void applyFrame();
    float superviewHeight() const;

    e2d::Rect _frame;
    e2d::Color4B _backgroundColour{0, 0, 0, 0};
    e2d::LayerColor* _background = nullptr;
    int _nextSubviewOrder = 0;
    bool _interactive = false;
    bool _modal = false;

    bool _animating = false;
    e2d::Rect _animationFrom;
    e2d::Rect _animationTo;
    std::int64_t _animationStart = 0;
    std::int64_t _animationLength = 0;
    std::function<void()> _animationDone;
    bool _stepping = false;
};
