#pragma once

#include <functional>
#include <string>

class OverlaySheet;

/**
 * The interstitial client of one ad network on the desktop: it "loads" at once (or fails, as the
 * settings' fill switch says) and shows a covering sheet "interstitial · network X" with a
 * "Close" control, presented through the root view controller.
 */
class PlaceholderInterstitial
{
public:
    explicit PlaceholderInterstitial(std::string network);
    ~PlaceholderInterstitial();
    PlaceholderInterstitial(const PlaceholderInterstitial&) = delete;
    PlaceholderInterstitial& operator=(const PlaceholderInterstitial&) = delete;

    /** True when the network fills (then loaded). */
    bool load();
    bool isLoaded() const { return _loaded; }
    bool isShowing() const { return _sheet != nullptr; }
    /** Presents the sheet; `closed` runs after "Close" took it away. False without a root or an
     *  ad, or while one is up. */
    bool show(std::function<void()> closed);
    /** Takes a sheet that is up away (without `closed`). */
    void dismiss();

    /** The sheet's title. */
    std::string title() const { return "interstitial · network " + _network; }
    OverlaySheet* getSheet() const { return _sheet; }

private:
    bool fills() const;

    std::string _network;
    bool _loaded = false;
    OverlaySheet* _sheet = nullptr;
};
