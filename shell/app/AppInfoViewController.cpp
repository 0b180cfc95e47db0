/*
 * Builds the application information page lazily: the first getView call makes a retained sheet
 * holding a retained placeholder page loaded with the stored address, and adds two buttons. One
 * button opens the address in the browser; the other asks the shell root to dismiss the sheet. The
 * destructor releases both retained objects.
 */
#include "app/AppInfoViewController.h"

#include "base/UrlOpener.h"
#include "overlay/OverlaySheet.h"
#include "overlay/PlaceholderWebView.h"
#include "overlay/ShellRoot.h"

namespace {

constexpr float kPageWidth = 280.0f;
constexpr float kPageHeight = 120.0f;

} // namespace

AppInfoViewController::AppInfoViewController() = default;

AppInfoViewController::~AppInfoViewController()
{
    // The page is released before the sheet that holds it as its body view; either may be null if
    // creation failed.
    if (_webView != nullptr)
        _webView->release();
    if (_sheet != nullptr)
        _sheet->release();
}

OverlaySheet* AppInfoViewController::getView()
{
    // If sheet creation failed, _sheet stays null, so every later call tries again and may still
    // return null.
    if (_sheet == nullptr)
        viewDidLoad();
    return _sheet;
}

void AppInfoViewController::viewDidLoad()
{
    _sheet = OverlaySheet::create(kTitle);
    if (_sheet == nullptr)
        return;
    _sheet->retain();
    _webView = PlaceholderWebView::create(e2d::Rect(0, 0, kPageWidth, kPageHeight));
    if (_webView != nullptr)
    {
        _webView->retain();
        _sheet->setBodyView(_webView);
        _webView->loadRequest(_url);
    }
    // The button captures a copy of the address, so it keeps working after the controller is
    // destroyed or the address is changed.
    const std::string url = _url;
    _sheet->addButton(kOpenButton, [url] { UrlOpener::open(url); });
    // The page, not this controller, which may be gone while the page still stands.
    OverlaySheet* sheet = _sheet;
    _sheet->addButton(kCloseButton, [sheet] { ShellRoot::dismissFromCurrent(sheet); });
}

void AppInfoViewController::closeView()
{
    ShellRoot::dismissFromCurrent(_sheet);
}
