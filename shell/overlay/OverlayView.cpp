/*
 * Maps frames in top-left screen points to engine positions. Subviews get rising local z-orders,
 * so later ones draw on top. One static list holds the views that move with time: startStepping
 * adds and retains a view. advanceAll steps each listed view, then drops and releases each whose
 * step returns false; stopAll empties the list at once. Frame animations advance only inside step,
 * so only when advanceAll is called.
 */
#include "overlay/OverlayView.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "base/ShellRunLoop.h"
#include "core/base/StringFormat.h"
#include "core/frame/Clock.h"
#include "scene/LayerColor.h"

namespace {

// Views stepped each frame, retained while listed.
std::vector<OverlayView*>& steppedViews()
{
    static std::vector<OverlayView*> views;
    return views;
}

// Lies below every subview, whose z-orders count up from 1, so the fill stays behind them.
constexpr int kBackgroundZ = -1000000;

float easeInOut(float t)
{
    // A quadratic ease: t = 0.25 gives 0.125, t = 0.5 gives 0.5, and t = 0.75 gives 0.875.
    return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
}

float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

OverlayView::OverlayView()
{
    steppedViews().reserve(16);
}

OverlayView::~OverlayView() = default;

OverlayView* OverlayView::create(const e2d::Rect& frame)
{
    OverlayView* view = new OverlayView();
    if (!view->initWithFrame(frame))
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool OverlayView::initWithFrame(const e2d::Rect& frame)
{
    if (!Node::init())
        return false;
    setAnchorPoint(e2d::Vec2::ZERO);
    _frame = frame;
    applyFrame();
    return true;
}

void OverlayView::setFrame(const e2d::Rect& frame)
{
    const bool resized = !frame.size.equals(_frame.size);
    _frame = frame;
    applyFrame();
    if (resized)
    {
        if (_background != nullptr)
            _background->setContentSize(_frame.size);
        // Children hang from the top edge, which moved in engine coordinates.
        for (OverlayView* subview : getSubviews())
            subview->applyFrame();
        layoutSubviews();
    }
}

float OverlayView::superviewHeight() const
{
    const OverlayView* superview = dynamic_cast<const OverlayView*>(getParent());
    // Under a parent that is not an OverlayView, the view's own height is used, so its engine y
    // comes out as −y.
    return superview != nullptr ? superview->_frame.size.height : _frame.size.height;
}

void OverlayView::applyFrame()
{
    setContentSize(_frame.size);
    // Flips y. In a 480-point superview, a frame at y 10 with height 44 sits at engine y 480 − 10
    // − 44 = 426.
    setPosition(_frame.origin.x, superviewHeight() - _frame.origin.y - _frame.size.height);
}

bool OverlayView::isHiddenOnScreen() const
{
    for (const e2d::Node* node = this; node != nullptr; node = node->getParent())
    {
        if (!node->isVisible())
            return true;
    }
    return false;
}

void OverlayView::setBackgroundColor(const e2d::Color4B& colour)
{
    _backgroundColour = colour;
    // A transparent colour removes the fill layer instead of drawing it; the getter still returns
    // that colour.
    if (colour.a == 0)
    {
        if (_background != nullptr)
        {
            _background->removeFromParent();
            _background = nullptr;
        }
        return;
    }
    if (_background == nullptr)
    {
        _background = e2d::LayerColor::create(colour, _frame.size.width, _frame.size.height);
        if (_background == nullptr)
            return;
        addChild(_background, kBackgroundZ);
        return;
    }
    // An existing fill layer is recoloured in place and takes its opacity from the alpha.
    _background->setColor(e2d::Color3B(colour.r, colour.g, colour.b));
    _background->setOpacity(colour.a);
}

void OverlayView::addSubview(OverlayView* view)
{
    if (view == nullptr)
        return;
    // Detaches the view from any old parent first; the next order then makes it draw above every
    // earlier subview.
    if (view->getParent() != nullptr)
        view->removeFromParent();
    addChild(view, ++_nextSubviewOrder);
    // The view's position depends on this view's height, so it is set again now that the parent is
    // known.
    view->applyFrame();
}

void OverlayView::removeFromSuperview()
{
    if (getParent() != nullptr)
        removeFromParent();
}

void OverlayView::bringSubviewToFront(OverlayView* view)
{
    if (view != nullptr && view->getParent() == this)
        reorderChild(view, ++_nextSubviewOrder);
}

void OverlayView::bringToFront()
{
    if (OverlayView* superview = getSuperview())
        superview->bringSubviewToFront(this);
}

OverlayView* OverlayView::getSuperview() const
{
    return dynamic_cast<OverlayView*>(const_cast<e2d::Node*>(getParent()));
}

std::vector<OverlayView*> OverlayView::getSubviews() const
{
    // Sorting by (z-order, order of arrival) gives back-to-front order. Children that are not
    // OverlayViews, such as the fill layer, are left out.
    std::vector<std::pair<std::pair<int, int>, OverlayView*>> ordered;
    for (e2d::Node* child : getChildren())
    {
        if (OverlayView* view = dynamic_cast<OverlayView*>(child))
            ordered.push_back({{view->getLocalZOrder(), view->getOrderOfArrival()}, view});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OverlayView*> views;
    views.reserve(ordered.size());
    for (const auto& entry : ordered)
        views.push_back(entry.second);
    return views;
}

bool OverlayView::onTouchBegan(const e2d::Vec2&)
{
    return true;
}

void OverlayView::onTouchMoved(const e2d::Vec2&) {}

void OverlayView::onTouchEnded(const e2d::Vec2&, bool) {}

void OverlayView::onTouchCancelled() {}

e2d::Rect OverlayView::getScreenFrame() const
{
    e2d::Rect screen = _frame;
    for (const OverlayView* view = getSuperview(); view != nullptr; view = view->getSuperview())
    {
        if (view->getSuperview() == nullptr)
            break; // the root: its frame is the screen
        screen.origin.x += view->_frame.origin.x;
        screen.origin.y += view->_frame.origin.y;
    }
    return screen;
}

std::string OverlayView::getDescription() const
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    // If demangling fails, the kind falls back to the base class name; free accepts the null that
    // a failure leaves.
    const std::string kind = status == 0 && name != nullptr ? name : "OverlayView";
    std::free(name);
    const e2d::Rect frame = getScreenFrame();
    const std::string text = describedText();
    return e2d::StringUtils::format("<%s | Tag = %d | Frame = %g %g %g %g%s%s%s>", kind.c_str(),
                                    getTag(), frame.origin.x, frame.origin.y, frame.size.width,
                                    frame.size.height, text.empty() ? "" : " | Text = '",
                                    text.c_str(), text.empty() ? "" : "'");
}

bool OverlayView::containsWorldPoint(const e2d::Vec2& worldPoint) const
{
    const e2d::Vec2 local = convertToNodeSpace(worldPoint);
    // Both edges count as inside.
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= _frame.size.width
           && local.y <= _frame.size.height;
}

void OverlayView::layoutSubviews() {}

void OverlayView::animateFrame(const e2d::Rect& to, float seconds, std::function<void()> done)
{
    // The done callback of a replaced animation is posted now rather than dropped.
    if (_animating && _animationDone)
        ShellRunLoop::getInstance()->post(std::move(_animationDone));
    _animationDone = std::move(done);
    std::int64_t now = 0;
    e2d::Clock::now(&now);
    _animationFrom = _frame;
    _animationTo = to;
    _animationStart = now;
    // The length is in microseconds: 0.25 seconds gives 250000, and zero or a negative value gives
    // 0.
    _animationLength = seconds > 0.0f ? static_cast<std::int64_t>(seconds * 1e6) : 0;
    _animating = true;
    if (_animationLength == 0)
    {
        // A zero-length animation is applied at once by a single step, which sets the target, ends
        // the animation and posts done without the view joining the stepped list.
        step(now);
        return;
    }
    startStepping();
}

void OverlayView::startStepping()
{
    // Repeat calls are ignored, so a view is listed and retained at most once.
    if (_stepping)
        return;
    _stepping = true;
    retain();
    steppedViews().push_back(this);
}

bool OverlayView::step(std::int64_t now)
{
    if (!_animating)
        return false;
    float t = _animationLength > 0
                  ? static_cast<float>(now - _animationStart) / static_cast<float>(_animationLength)
                  : 1.0f;
    // Clamped, so an early or late clock still gives a frame between the two ends. For example,
    // start 0, length 250000 and now 125000 give t = 0.5 and a frame halfway.
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float k = easeInOut(t);
    setFrame(e2d::Rect(mix(_animationFrom.origin.x, _animationTo.origin.x, k),
                       mix(_animationFrom.origin.y, _animationTo.origin.y, k),
                       mix(_animationFrom.size.width, _animationTo.size.width, k),
                       mix(_animationFrom.size.height, _animationTo.size.height, k)));
    if (t < 1.0f)
        return true;
    // The last step sets the exact target frame, free of rounding from mix.
    setFrame(_animationTo);
    _animating = false;
    if (_animationDone)
        ShellRunLoop::getInstance()->post(std::move(_animationDone));
    _animationDone = nullptr;
    return false;
}

void OverlayView::advanceAll(std::int64_t now)
{
    std::vector<OverlayView*>& views = steppedViews();
    // Index-based: a step may start another view stepping.
    for (std::size_t i = 0; i < views.size();)
    {
        OverlayView* view = views[i];
        if (view->step(now))
        {
            ++i;
            continue;
        }
        // A finished view leaves the list before it is released. i stays where it is, because the
        // next view has moved into slot i.
        views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
        view->_stepping = false;
        view->release();
    }
}

void OverlayView::stopAll()
{
    std::vector<OverlayView*> views;
    // The list is swapped out first, so the shared list is already empty while the views are
    // released.
    views.swap(steppedViews());
    for (OverlayView* view : views)
    {
        view->_stepping = false;
        view->_animating = false;
        view->_animationDone = nullptr;
        view->release();
    }
}
