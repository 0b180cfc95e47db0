#pragma once

#include <cstdint>
#include <string>

#include "scene/actions/ActionTweenDelegate.h"
#include "foundation/base/Vector.h"
#include "foundation/events/Touch.h"
#include "renderer/CustomCommand.h"
#include "renderer/ScissorClip.h"
#include "scene/Layer.h"

namespace e2d {
namespace extension {

class ScrollView;

/** Told after every change of a scroll view's offset and zoom. */
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() {}
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

/**
 * A window of fixed size (the view size) onto a container node that may be larger. One finger
 * drags the container, with a rubber band past its limits and a glide after release; two fingers
 * zoom it; what it draws is cut at the window with the scissor test.
 *
 * The content offset is the container's position in this node's space: (0, 0) puts the
 * container's origin at the window's origin, and scrolling towards the end of the content makes it
 * negative. The node's own content size is the view size (so its bounding box is the window),
 * while getContentSize answers the container's. Every child added to the view lands in the
 * container.
 *
 * The delegate is not retained and must outlive the view. Frame thread only.
 */
class ScrollView : public Layer, public ActionTweenDelegate
{
public:
    enum class Direction
    {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    /** Tag of the container's animated move. */
    static const int kAnimatedScrollTag;

    /** A 200 × 200 view with its own container; null when initialisation fails. */
    static ScrollView* create();
    /** `container` null: the view makes an empty layer. */
    static ScrollView* create(const Size& size, Node* container = nullptr);

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(const Size& size, Node* container = nullptr);

    /** Replaces the touch listener: a one-by-one listener that does not swallow, bound to the
     *  virtual handlers. Switching off forgets every touch and the drag. */
    void setTouchEnabled(bool enabled);

    Vec2 getContentOffset() const;
    /** Not animated: clamped into [minContainerOffset, (0, 0)] unless bounceable, then the
     *  delegate hears scrollViewDidScroll (also when nothing moved). Animated: a 0.15 s move.
     *  A non-finite offset is refused with a log line. */
    void setContentOffset(const Vec2& offset, bool animated = false);
    /** A move of `dt` seconds; the delegate hears every frame of it and its end. A new animated
     *  offset replaces a move still running. */
    void setContentOffsetInDuration(const Vec2& offset, float dt);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return Vec2::ZERO; }

    /** Clamped into the zoom limits, about the window's centre (the pinch centre during a
     *  pinch); the delegate hears scrollViewDidZoom, then the offset is corrected. */
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }

    void updateTweenAction(float value, const std::string& key) override;

    Node* getContainer() const { return _container; }

    /** The container's size. */
    const Size& getContentSize() const override;
    /** The container's size; the glide limits follow. Nothing without a container. */
    void setContentSize(const Size& size) override;

    using Layer::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }

    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isBounceable() const { return _bounceable; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isClippingToBounds() const { return _clippingToBounds; }

    const Size& getViewSize() const { return _viewSize; }
    void setViewSize(const Size& size);
    /** The window in world points; negative ancestor scales are flipped, rotation ignored. */
    Rect getViewRect() const;

    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    /** The touches followed, in order of arrival (retained while followed). */
    const Vector<Touch*>& getTouches() const { return _touches; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    /** Brings the container back inside its limits (animated: the 0.15 s move). */
    void relocateContainer(bool animated);
    void updateInset();
    void decelerateScrolling(float dt);
    void stepAnimatedScroll(float dt);
    void stopAnimatedScroll();
    void endAnimatedScroll();
    /** Forgets a touch; the drag ends when none remain. */
    void removeTouch(Touch* touch);

    void onBeforeDraw();
    void onAfterDraw();

    ScrollViewDelegate* _delegate;
    Direction _direction;
    bool _dragging;
    Node* _container;
    bool _touchMoved;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable;
    bool _clippingToBounds;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength;
    Vector<Touch*> _touches;
    Size _viewSize;
    float _minScale;
    float _maxScale;

    ScissorClip _scissor;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;

private:
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;
};

} // namespace extension
} // namespace e2d
