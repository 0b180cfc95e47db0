/*
 * Moves, scales and clips one container node behind a fixed window. Touches drive it through state
 * shared by the handlers: _touches, _dragging, _touchMoved, _touchPoint, _touchLength and
 * _scrollDistance, set in onTouchBegan and advanced in onTouchMoved. A release after a drag
 * schedules decelerateScrolling, whose end calls relocateContainer, which may start the tagged
 * animated move; that move's per-frame steps and its end notify the delegate. Drawing wraps the
 * children's render commands in a scissor push and pop that run when the renderer executes them,
 * not during visit.
 */
#include "ui/controls/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "scene/SceneDirector.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace e2d {
namespace extension {

namespace {

// Past its limits the content follows the finger at this fraction of its speed.
constexpr float kBounceDamping = 0.35f;
// The glide keeps this fraction of its speed each frame.
constexpr float kDecelerationRate = 0.95f;
// How far past its limits (a fraction of the window) a glide may carry the content.
constexpr float kBounceInset = 0.2f;
// Length in seconds of every animated offset change, used both by setContentOffset with animated
// set and by the snap-back in relocateContainer.
constexpr float kBounceDuration = 0.15f;
// A drag shorter than this (inches) is not a drag yet.
constexpr float kMoveThresholdInches = 7.0f / 160.0f;

// Both components are checked, so a NaN or infinity in either axis is refused before it can reach
// the container's position.
bool isFinite(const Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// Lets stopActionByTag pick out the animated move from any other actions running on the container.
const int ScrollView::kAnimatedScrollTag = 0x5C0011;

// Two-phase creation: a view whose init fails is deleted at once and never autoreleased, so the
// caller gets null and nothing leaks.
ScrollView* ScrollView::create()
{
    auto* view = new ScrollView();
    if (view->init())
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create(const Size& size, Node* container)
{
    auto* view = new ScrollView();
    if (view->initWithViewSize(size, container))
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView::ScrollView()
    : _delegate(nullptr)
    , _direction(Direction::BOTH)
    , _dragging(false)
    , _container(nullptr)
    , _touchMoved(false)
    , _bounceable(false)
    , _clippingToBounds(false)
    , _touchLength(0.0f)
    , _minScale(0.0f)
    , _maxScale(0.0f)
{
    // Layer's own switch, when called, then makes the same listener as setTouchEnabled.
    _touchMode = TOUCH_MODE_ONE_BY_ONE;
    _swallowsTouches = false;
    // The commands are members, so the captured this pointer lives exactly as long as the commands
    // do.
    _beforeDrawCommand.func = [this] { onBeforeDraw(); };
    _afterDrawCommand.func = [this] { onAfterDraw(); };
}

ScrollView::~ScrollView()
{
    // The move's end calls back into this view; a container kept alive elsewhere must not run it.
    if (_container != nullptr)
        _container->stopActionByTag(kAnimatedScrollTag);
}

bool ScrollView::init()
{
    // The default view is 200 × 200 points and gets a container layer of its own.
    return initWithViewSize(Size(200.0f, 200.0f), nullptr);
}

bool ScrollView::initWithViewSize(const Size& size, Node* container)
{
    if (!Layer::init())
        return false;

    _container = container;
    if (_container == nullptr)
    {
        Layer* layer = Layer::create();
        if (layer == nullptr)
            return false;
        // Anchor (0, 0) with the anchor honoured makes the container's position its lower-left
        // corner, which is what every offset calculation below assumes.
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setAnchorPoint(Vec2::ZERO);
        _container = layer;
    }

    _viewSize = size;
    // Node's version is called by name because this class's setContentSize resizes the container
    // instead of the view.
    Node::setContentSize(size);

    setTouchEnabled(true);
    _touches.reserve(5);

    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;

    // The container must be stored before this call: addChild sends every other node into the
    // container, and only the container itself reaches Layer::addChild.
    addChild(_container);
    // With both limits at 1, pinches cannot zoom until setMinScale and setMaxScale widen the
    // range.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setTouchEnabled(bool enabled)
{
    // The old listener goes first, so enabling twice never leaves two listeners feeding the
    // handlers.
    _eventDispatcher->removeEventListener(_touchListener);
    _touchListener = nullptr;
    _touchEnabled = enabled;

    if (enabled)
    {
        EventListenerTouchOneByOne* listener = createOneByOneTouchListener();
        listener->setSwallowTouches(false);
        _touchListener = listener;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    else
    {
        // Clearing the drag state stops a half-finished drag from blocking onTouchBegan once
        // touches come back.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

Vec2 ScrollView::getContentOffset() const
{
    return _container != nullptr ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    if (!isFinite(offset))
    {
        log("ScrollView::setContentOffset: a non-finite offset is refused");
        return;
    }
    if (animated)
    {
        // This path skips the clamp below, so the move goes exactly to the given offset even when
        // bounceable is off.
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (_container == nullptr)
        return;

    Vec2 position = offset;
    if (!_bounceable)
    {
        const Vec2 minOffset = minContainerOffset();
        // Example: a view 200 wide and content 500 wide at scale 1 give minOffset.x = -300, so
        // -350 becomes -300 and 20 becomes 0.
        position.x = std::max(minOffset.x, std::min(0.0f, position.x));
        position.y = std::max(minOffset.y, std::min(0.0f, position.y));
    }
    _container->setPosition(position);
    if (_delegate != nullptr)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float dt)
{
    if (!isFinite(offset) || !std::isfinite(dt))
    {
        log("ScrollView::setContentOffsetInDuration: a non-finite offset or time is refused");
        return;
    }
    if (_container == nullptr)
        return;

    // A move still running would fight this one, and its end would silence this one's steps.
    stopAnimatedScroll();
    // The callback runs only if the move reaches its end; stopAnimatedScroll removes the whole
    // sequence, callback included.
    Action* move = Sequence::createWithTwoActions(
        MoveTo::create(dt, offset), CallFuncN::create([this](Node*) { endAnimatedScroll(); }));
    move->setTag(kAnimatedScrollTag);
    _container->runAction(move);
    // The delegate is told each frame while the move runs, because MoveTo changes the position
    // without going through setContentOffset.
    schedule(E2D_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
}

void ScrollView::stopAnimatedScroll()
{
    if (_container != nullptr)
        _container->stopActionByTag(kAnimatedScrollTag);
    unschedule(E2D_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
}

void ScrollView::stepAnimatedScroll(float /*dt*/)
{
    // A drag silences the move; the move itself runs to its end.
    if (_dragging)
    {
        unschedule(E2D_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
        return;
    }
    if (_delegate != nullptr)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::endAnimatedScroll()
{
    // The final notification comes after the container has reached its target.
    unschedule(E2D_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
    if (_delegate != nullptr)
        _delegate->scrollViewDidScroll(this);
}

Vec2 ScrollView::minContainerOffset() const
{
    if (_container == nullptr)
        return Vec2::ZERO;
    const Size& content = _container->getContentSize();
    // Zoom widens the range. For example, a view 200 × 300 with content 500 × 300 at scale 2 gives
    // (-800, -300).
    return Vec2(_viewSize.width - content.width * _container->getScaleX(),
                _viewSize.height - content.height * _container->getScaleY());
}

void ScrollView::updateInset()
{
    if (_container == nullptr)
        return;
    const Vec2 minOffset = minContainerOffset();
    // The glide may pass each limit by 20 % of the window. For example, a view 200 wide with
    // minOffset.x = -300 gives _maxInset.x = 40 and _minInset.x = -340.
    _maxInset = Vec2(_viewSize.width * kBounceInset, _viewSize.height * kBounceInset);
    _minInset = Vec2(minOffset.x - _viewSize.width * kBounceInset,
                     minOffset.y - _viewSize.height * kBounceInset);
}

void ScrollView::setZoomScale(float scale)
{
    if (!std::isfinite(scale))
    {
        log("ScrollView::setZoomScale: a non-finite scale is refused");
        return;
    }
    // The comparison uses the requested scale before clamping, so a request beyond the limits
    // still runs and settles on the nearest limit.
    if (_container == nullptr || _container->getScaleX() == scale)
        return;

    const Vec2 center = convertToWorldSpace(
        _touchLength == 0.0f ? Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f)
                             : _touchPoint);
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    // The point under the zoom centre is found in container space before scaling and back in world
    // space after, and the shift moves it back under the centre. For example, with the view at the
    // world origin, the centre at (100, 100) and the scale going from 1 to 2, that point lands at
    // (200, 200), so the offset becomes (-100, -100).
    const Vec2 shift = center - _container->convertToWorldSpace(oldCenter);
    if (_delegate != nullptr)
        _delegate->scrollViewDidZoom(this);
    // This goes through the clamp, so a view that is not bounceable keeps the zoomed content
    // inside its limits.
    setContentOffset(_container->getPosition() + shift, false);
}

float ScrollView::getZoomScale() const
{
    return _container != nullptr ? _container->getScaleX() : 1.0f;
}

void ScrollView::updateTweenAction(float value, const std::string& /*key*/)
{
    // The key is ignored, so any tween aimed at this view drives the zoom.
    setZoomScale(value);
}

const Size& ScrollView::getContentSize() const
{
    return _container != nullptr ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::setContentSize(const Size& size)
{
    if (_container == nullptr)
        return;
    _container->setContentSize(size);
    updateInset();
}

void ScrollView::setViewSize(const Size& size)
{
    _viewSize = size;
    Node::setContentSize(size);
    updateInset();
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (refuseChild(child))
        return;
    // Without a container, children fall back to the layer itself.
    if (child != _container && _container != nullptr)
        _container->addChild(child, localZOrder, tag);
    else
        Layer::addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (refuseChild(child))
        return;
    if (child != _container && _container != nullptr)
        _container->addChild(child, localZOrder, name);
    else
        Layer::addChild(child, localZOrder, name);
}

Rect ScrollView::getViewRect() const
{
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // Only scales are accumulated, so rotation and skew of ancestors do not affect the rectangle.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent())
    {
        scaleX *= node->getScaleX();
        scaleY *= node->getScaleY();
    }
    // A flipped ancestor puts the window's origin at its other corner.
    if (scaleX < 0.0f)
    {
        // Example: an ancestor with scaleX -1 and the view's origin at world x 500 give origin.x
        // 300 and width 200.
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f)
    {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushModelView();

    _beforeDrawCommand.init(_globalZOrder);
    // The two commands share the view's global Z and sit on either side of the children's
    // commands, so the scissor applies to exactly what the children queue.
    renderer->addCommand(&_beforeDrawCommand);

    // In array order: the view does not sort its children.
    visitChildrenAroundSelf(renderer, flags);

    _afterDrawCommand.init(_globalZOrder);
    renderer->addCommand(&_afterDrawCommand);

    popModelView();
}

void ScrollView::onBeforeDraw()
{
    // The rectangle is taken when the command runs, so it uses the transforms as they stand at
    // render time.
    if (_clippingToBounds)
        _scissor.push(getViewRect());
}

void ScrollView::onAfterDraw()
{
    // Whatever onBeforeDraw pushed is popped, even if clipping was switched off since.
    _scissor.pop();
}

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return false;
    const Rect frame = getViewRect();
    // A touch is refused when two are already held, when a drag has already moved (so a late
    // finger cannot start a pinch), or when it starts outside the window. Returning true claims
    // the touch so its move and end events arrive here.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation()))
        return false;

    if (!_touches.contains(touch))
        _touches.pushBack(touch);

    if (_touches.size() == 2)
    {
        // A second finger turns the drag into a pinch.
        Touch* first = _touches.at(0);
        Touch* second = _touches.at(1);
        _touchPoint = (convertTouchToNodeSpace(first) + convertTouchToNodeSpace(second)) * 0.5f;
        // The distance is measured in container space so that the zoom ratio stays stable. For
        // example, fingers 100 apart at scale 1 give 100; spread to 200, they give 200 / 100, so
        // scale 2; held there, the distance reads 100 in container space, so the scale stays 2.
        _touchLength = _container->convertTouchToNodeSpace(first).distance(
            _container->convertTouchToNodeSpace(second));
        _dragging = false;
    }
    else if (_touches.size() == 1)
    {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!isVisible() || !_touches.contains(touch))
        return;

    if (_touches.size() == 2 && !_dragging)
    {
        // Two fingers that start on the same point would make the ratio divide by zero.
        if (_touchLength == 0.0f)
            return;
        const float length = _container->convertTouchToNodeSpace(_touches.at(0))
                                 .distance(_container->convertTouchToNodeSpace(_touches.at(1)));
        setZoomScale(_container->getScaleX() * length / _touchLength);
        return;
    }
    if (_touches.size() != 1 || !_dragging)
        return;

    const Vec2 point = convertTouchToNodeSpace(touch);
    Vec2 move = point - _touchPoint;
    const Vec2 position = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    const bool outsideX = position.x < minOffset.x || position.x > 0.0f;
    const bool outsideY = position.y < minOffset.y || position.y > 0.0f;

    // With Direction NONE the distance stays 0, so the threshold below is never passed and nothing
    // scrolls.
    float distance = 0.0f;
    switch (_direction)
    {
    case Direction::HORIZONTAL:
        distance = move.x;
        if (outsideX)
            move.x *= kBounceDamping;
        break;
    case Direction::VERTICAL:
        distance = move.y;
        if (outsideY)
            move.y *= kBounceDamping;
        break;
    case Direction::BOTH:
        distance = move.length();
        if (outsideY)
            move.y *= kBounceDamping;
        if (outsideX)
            move.x *= kBounceDamping;
        break;
    case Direction::NONE:
        break;
    }

    if (!_touchMoved)
    {
        GLView* view = SceneDirector::getInstance()->getOpenGLView();
        const float scale =
            view != nullptr ? (view->getScaleX() + view->getScaleY()) * 0.5f : 1.0f;
        // The distance is converted to screen pixels and then to inches, and a DPI of at least 1
        // avoids dividing by zero. For example, at 160 DPI and scale 1 a drag must pass 7 points;
        // 5 points gives 0.031 inches, which is below 0.044.
        const float dpi = static_cast<float>(std::max(1, Device::getDPI()));
        if (std::fabs(distance * scale / dpi) < kMoveThresholdInches)
            return;
        // The content does not jump by the threshold's length.
        move = Vec2::ZERO;
    }

    _touchPoint = point;
    _touchMoved = true;
    if (_direction == Direction::HORIZONTAL)
        move.y = 0.0f;
    else if (_direction == Direction::VERTICAL)
        move.x = 0.0f;
    // The last frame's step becomes the glide's starting speed.
    _scrollDistance = move;
    setContentOffset(position + move, false);
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/)
{
    // An ended touch always goes, visible or not: one kept would refuse every later touch.
    if (_touches.contains(touch) && _touches.size() == 1 && _touchMoved && isVisible())
        schedule(E2D_SCHEDULE_SELECTOR(ScrollView::decelerateScrolling));
    removeTouch(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    removeTouch(touch);
}

void ScrollView::removeTouch(Touch* touch)
{
    _touches.eraseObject(touch);
    if (_touches.empty())
    {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::decelerateScrolling(float /*dt*/)
{
    // A new drag cancels the glide.
    if (_dragging)
    {
        unschedule(E2D_SCHEDULE_SELECTOR(ScrollView::decelerateScrolling));
        return;
    }

    _container->setPosition(_container->getPosition() + _scrollDistance);
    Vec2 maxInset;
    Vec2 minInset;
    if (_bounceable)
    {
        maxInset = _maxInset;
        minInset = _minInset;
    }
    else
    {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    const Vec2 position = _container->getPosition();
    // The speed shrinks by 5 % each frame. For example, a step of 20 falls to 1 or less after 59
    // frames, which ends the glide unless an inset is crossed first.
    _scrollDistance = _scrollDistance * kDecelerationRate;
    setContentOffset(position, false);

    if ((std::fabs(_scrollDistance.x) <= 1.0f && std::fabs(_scrollDistance.y) <= 1.0f)
        || position.y >= maxInset.y || position.y <= minInset.y || position.x >= maxInset.x
        || position.x <= minInset.x)
    {
        unschedule(E2D_SCHEDULE_SELECTOR(ScrollView::decelerateScrolling));
        // The glide ends by springing back inside the limits with the animated move.
        relocateContainer(true);
    }
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 old = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    float x = old.x;
    float y = old.y;
    // The order differs by axis: narrow content ends at the left edge, short content with its
    // top at the window's top.
    if (_direction == Direction::HORIZONTAL || _direction == Direction::BOTH)
        x = std::min(std::max(x, minOffset.x), 0.0f);
    if (_direction == Direction::VERTICAL || _direction == Direction::BOTH)
        y = std::max(std::min(y, 0.0f), minOffset.y);
    // Nothing is moved, and the delegate is not told, when the content is already inside its
    // limits.
    if (x != old.x || y != old.y)
        setContentOffset(Vec2(x, y), animated);
}

} // namespace extension
} // namespace e2d
