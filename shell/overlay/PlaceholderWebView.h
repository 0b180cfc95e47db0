#pragma once

#include <string>

#include "base/ShellRunLoop.h"
#include "overlay/OverlayView.h"

class OverlayText;
class PlaceholderWebView;

/** What a page view tells its owner. */
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate();
    /** A navigation is about to load; false keeps the view from loading it. `linkTapped` is set
     *  for a link the user tapped. */
    virtual bool webViewShouldStartLoad(PlaceholderWebView* view, const std::string& url,
                                        bool linkTapped) = 0;
    virtual void webViewDidFinishLoad(PlaceholderWebView* view) = 0;
    virtual void webViewDidFailLoad(PlaceholderWebView* view) = 0;
};

/**
 * Where a web page would be: the desktop has no HTML engine, so the view shows the page's address
 * on a light page. A load reports "finished" on the next run-loop turn, or "failed" when the
 * address is not one the URL opener accepts. A tap on the page is a tapped link to that address,
 * offered to the delegate (which opens it with the browser) and never loaded here.
 */
class PlaceholderWebView : public OverlayView
{
public:
    static PlaceholderWebView* create(const e2d::Rect& frame);

    /** The delegate is not retained; its owner clears it before it goes. */
    void setDelegate(WebViewDelegate* delegate) { _delegate = delegate; }
    WebViewDelegate* getDelegate() const { return _delegate; }

    void loadRequest(const std::string& url);
    const std::string& getUrl() const { return _url; }
    bool isLoading() const { return _loading; }

    void setScrollEnabled(bool enabled) { _scrollEnabled = enabled; }
    bool isScrollEnabled() const { return _scrollEnabled; }

    /** What a tap on the page does. */
    void tapLink();

    void onTouchEnded(const e2d::Vec2& point, bool inside) override;

protected:
    void layoutSubviews() override;

private:
    bool init(const e2d::Rect& frame);

    WebViewDelegate* _delegate = nullptr;
    std::string _url;
    bool _loading = false;
    bool _scrollEnabled = true;
    OverlayText* _address = nullptr;
    /** Drops a pending report when the view goes or loads again. */
    RunLoopOwner _load;
};
