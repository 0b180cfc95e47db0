#pragma once

#include <string>

class OverlaySheet;
class PlaceholderWebView;

/**
 * The application information page: a covering sheet with the page of an address (a placeholder
 * page, as there is no HTML engine), "Open in browser" (the URL opener) and "Close", which has
 * the root view controller dismiss it. Nothing in the shell presents it.
 */
class AppInfoViewController
{
public:
    static constexpr const char* kTitle = "App information";
    static constexpr const char* kOpenButton = "Open in browser";
    static constexpr const char* kCloseButton = "Close";

    AppInfoViewController();
    ~AppInfoViewController();
    AppInfoViewController(const AppInfoViewController&) = delete;
    AppInfoViewController& operator=(const AppInfoViewController&) = delete;

    /** Set before the view loads. */
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    /** The sheet, made (and its page loaded) on first use. */
    OverlaySheet* getView();
    PlaceholderWebView* getWebView() const { return _webView; }

    /** The root view controller dismisses the page. */
    void closeView();
    /** Landscape only, as the page was laid out. */
    bool shouldAutorotateToInterfaceOrientation(int orientation) const
    {
        return orientation == 3 || orientation == 4;
    }
    bool prefersStatusBarHidden() const { return true; }

private:
    void viewDidLoad();

    std::string _url;
    OverlaySheet* _sheet = nullptr;           // retained
    PlaceholderWebView* _webView = nullptr;   // retained
};
