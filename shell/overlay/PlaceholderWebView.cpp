/*
 * Stands in for a web page. A load shows the address as centred text on a light page and reports
 * its outcome to the delegate one run-loop turn later; the outcome depends on whether UrlOpener
 * accepts the address. The delegate can veto a load before anything changes. A tap inside the view
 * only offers the current address to the delegate as a tapped link.
 */
#include "overlay/PlaceholderWebView.h"

#include <algorithm>

#include "base/UrlOpener.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"

WebViewDelegate::~WebViewDelegate() = default;

namespace {

const e2d::Color4B kPage(246, 246, 240, 255);
constexpr float kMargin = 6.0f;

} // namespace

PlaceholderWebView* PlaceholderWebView::create(const e2d::Rect& frame)
{
    PlaceholderWebView* view = new PlaceholderWebView();
    if (!view->init(frame))
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool PlaceholderWebView::init(const e2d::Rect& frame)
{
    if (!initWithFrame(frame))
        return false;
    setInteractive(true);
    setBackgroundColor(kPage);
    return true;
}

void PlaceholderWebView::layoutSubviews()
{
    if (_address != nullptr)
        _address->centreIn(getFrame().size);
}

void PlaceholderWebView::loadRequest(const std::string& url)
{
    // A veto leaves the previous address, text and loading flag as they were.
    if (_delegate != nullptr && !_delegate->webViewShouldStartLoad(this, url, false))
        return;
    _url = url;
    _loading = true;
    if (_address != nullptr)
        _address->removeFromSuperview();
    // The text wraps to the frame width less both margins, held at zero for frames narrower than 2
    // * kMargin.
    _address = OverlayText::create(url, OverlayText::kCaptionSize, OverlayStyle::kText,
                                   OverlayText::Align::Centre,
                                   std::max(0.0f, getFrame().size.width - 2 * kMargin));
    if (_address != nullptr)
        addSubview(_address);
    layoutSubviews();

    // Resetting the token drops the report of an earlier load that is still waiting, so only the
    // latest load reports.
    _load.reset();
    const bool found = UrlOpener::isAcceptable(url);
    ShellRunLoop::getInstance()->post(
        [this, found] {
            _loading = false;
            if (_delegate == nullptr)
                return;
            if (found)
                _delegate->webViewDidFinishLoad(this);
            else
                _delegate->webViewDidFailLoad(this);
        },
        _load.token());
}

void PlaceholderWebView::tapLink()
{
    if (_url.empty())
        return;
    // A link is offered to the delegate; the page itself never navigates.
    if (_delegate != nullptr)
        _delegate->webViewShouldStartLoad(this, _url, true);
}

void PlaceholderWebView::onTouchEnded(const e2d::Vec2&, bool inside)
{
    if (inside)
        tapLink();
}
