/*
 * Roots the overlay views above the game. attach makes the host the director's notification node
 * and the GL view's touch filter, sizes it to the visible rectangle and enters it, and detach
 * undoes each step. Each frame's visit first advances the overlay views' timing from the clock.
 * Touches are hit-tested front to back, and a claimed finger is recorded by touch id with a
 * retained view, which gets the moves and the end or cancel and is released then or in the
 * destructor.
 */
#include "overlay/OverlayHost.h"

#include "foundation/events/Touch.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "platform/GLView.h"

namespace {

e2d::GLView* currentGLView()
{
    e2d::Director* director = e2d::Director::peekInstance();
    return director != nullptr ? director->getOpenGLView() : nullptr;
}

OverlayView* hitIn(OverlayView* view, const e2d::Vec2& world, bool* swallowed)
{
    // The walk runs over a copy, so it holds even if the subview list changes meanwhile.
    const std::vector<OverlayView*> subviews = view->getSubviews();
    // Reverse order tries the front-most subview first.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    {
        OverlayView* subview = *it;
        if (!subview->isVisible())
            continue;
        if (subview->containsWorldPoint(world))
        {
            // A deeper interactive view wins over its ancestor.
            if (OverlayView* found = hitIn(subview, world, swallowed))
                return found;
            // A modal view met deeper stops the whole search, not only this branch.
            if (*swallowed)
                return nullptr;
            if (subview->isInteractive())
                return subview;
        }
        // A visible modal view swallows the point whether or not it contains it, so nothing behind
        // an alert's backdrop is reached; views in front of it were already tried.
        if (subview->isModal())
        {
            *swallowed = true;
            return nullptr;
        }
    }
    return nullptr;
}

bool anyModal(const OverlayView* view)
{
    for (const OverlayView* subview : view->getSubviews())
    {
        if (subview->isVisible() && (subview->isModal() || anyModal(subview)))
            return true;
    }
    return false;
}

} // namespace

OverlayHost* OverlayHost::create()
{
    OverlayHost* host = new OverlayHost();
    if (!host->init())
    {
        delete host;
        return nullptr;
    }
    host->autorelease();
    return host;
}

bool OverlayHost::init()
{
    return initWithFrame(e2d::Rect());
}

OverlayHost::~OverlayHost()
{
    for (auto& finger : _fingers)
    {
        // Fingers still down hold the retain taken in touchBegan.
        if (finger.second != nullptr)
            finger.second->release();
    }
    e2d::GLView* view = currentGLView();
    // The filter is cleared only if it still points here, so a filter set by another host stays in
    // place.
    if (view != nullptr && view->getTouchFilter() == this)
        view->setTouchFilter(nullptr);
}

void OverlayHost::attach()
{
    e2d::Director* director = e2d::Director::getInstance();
    director->setNotificationNode(this);
    if (e2d::GLView* view = director->getOpenGLView())
        view->setTouchFilter(this);
    fitToWindow();
    // A repeated attach does not enter twice.
    if (!isRunning())
        onEnter();
}

void OverlayHost::detach()
{
    // Keeps the host alive while it leaves the scene and its views stop, in case a step drops the
    // last reference.
    retain();
    if (isRunning())
        onExit();
    e2d::GLView* view = currentGLView();
    if (view != nullptr && view->getTouchFilter() == this)
        view->setTouchFilter(nullptr);
    e2d::Director* director = e2d::Director::peekInstance();
    if (director != nullptr && director->getNotificationNode() == this)
        director->setNotificationNode(nullptr);
    OverlayView::stopAll();
    release();
}

void OverlayHost::fitToWindow()
{
    e2d::Director* director = e2d::Director::getInstance();
    const e2d::Vec2 origin = director->getVisibleOrigin();
    const e2d::Size size = director->getVisibleSize();
    setFrame(e2d::Rect(0.0f, 0.0f, size.width, size.height));
    // The root hangs from the visible rectangle, not from a superview.
    setPosition(origin);
}

void OverlayHost::advance()
{
    std::int64_t now = 0;
    // A failed clock read skips this advance instead of using zero.
    if (e2d::Clock::now(&now))
        OverlayView::advanceAll(now);
}

void OverlayHost::visit(e2d::Renderer* renderer, const e2d::Mat4& parentTransform,
                        uint32_t parentFlags)
{
    // Advancing here ties the overlay timers to the frames being drawn.
    advance();
    OverlayView::visit(renderer, parentTransform, parentFlags);
}

OverlayView* OverlayHost::hitTest(const e2d::Vec2& worldPoint, bool* swallowed)
{
    bool swallowedHere = false;
    // A hidden host neither finds a view nor swallows.
    OverlayView* found = isVisible() ? hitIn(this, worldPoint, &swallowedHere) : nullptr;
    if (swallowed != nullptr)
        *swallowed = swallowedHere;
    return found;
}

bool OverlayHost::hasModalView() const
{
    return isVisible() && anyModal(this);
}

bool OverlayHost::touchBegan(e2d::Touch* touch)
{
    advance();
    const e2d::Vec2 world = touch->getLocation();
    bool swallowed = false;
    OverlayView* view = hitTest(world, &swallowed);
    // False leaves the touch to the game below.
    if (view == nullptr && !swallowed)
        return false;
    // A view that declines, or a swallowed point with no view, is recorded as nullptr: the
    // overlays keep the finger but ignore its moves and end.
    if (view != nullptr && view->onTouchBegan(view->convertToNodeSpace(world)))
        view->retain();
    else
        view = nullptr;
    _fingers[touch->getID()] = view;
    return true;
}

void OverlayHost::touchMoved(e2d::Touch* touch)
{
    const auto found = _fingers.find(touch->getID());
    if (found != _fingers.end() && found->second != nullptr)
        found->second->onTouchMoved(found->second->convertToNodeSpace(touch->getLocation()));
}

OverlayView* OverlayHost::releaseFinger(e2d::Touch* touch)
{
    const auto found = _fingers.find(touch->getID());
    if (found == _fingers.end())
        return nullptr;
    OverlayView* view = found->second;
    // Erased before the caller uses the view; the caller takes over the retain.
    _fingers.erase(found);
    return view;
}

void OverlayHost::touchEnded(e2d::Touch* touch)
{
    OverlayView* view = releaseFinger(touch);
    if (view == nullptr)
        return;
    const e2d::Vec2 world = touch->getLocation();
    // A view hidden or removed during the touch, such as a button of an alert that closed, gets
    // inside false and so does not act.
    const bool inside = !view->isHiddenOnScreen() && view->getParent() != nullptr
                        && view->containsWorldPoint(world);
    view->onTouchEnded(view->convertToNodeSpace(world), inside);
    // Balances the retain taken when the finger went down.
    view->release();
}

void OverlayHost::touchCancelled(e2d::Touch* touch)
{
    OverlayView* view = releaseFinger(touch);
    if (view == nullptr)
        return;
    view->onTouchCancelled();
    view->release();
}
