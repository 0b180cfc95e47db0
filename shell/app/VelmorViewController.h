#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ShellRunLoop.h"
#include "foundation/math/Rect.h"
#include "overlay/PlaceholderWebView.h"
#include "overlay/ShellRoot.h"
#include "services/RemoteConfig.h"

class OverlayAlert;
class OverlayHost;
class OverlayView;
class PlaceholderAdDialog;
class PlaceholderBanner;
class VelmorUserInfo;

/**
 * The root view controller's base: the shell's root view (the overlay host, which the application
 * controller makes the director's notification node and touch filter) and everything laid out in
 * it. At initialisation it starts analytics, asks the remote configuration for the new-app notice
 * (POPNEW01), the own-promotion ad (END01, 3 s later) and the ad layout (SPL01), and counts the
 * launch. The ad layout's answer stores the layout, records the install attribution, attaches the
 * bottom banner, loads the rectangles and starts the video networks. The native bridge's screen
 * reports lay the ads out through it.
 *
 * Screen geometry: points of the root view (W × H, the visible design size), origin at the top
 * left; the shell is laid out for portrait, centred items at x = W / 2 − 160.
 *
 * Covering sheets (share, store, interstitials, videos, the leaderboard) pause the director while
 * they stand: the game's time stands still and the sheet, drawn as the notification node, goes
 * on drawing. Main thread only.
 */
class VelmorViewController : public ShellRoot, private WebViewDelegate
{
public:
    /** Web-view tags. */
    static constexpr int kHouseAdTag = 1;
    static constexpr int kGenuineAdTag = 2;
    /** Banner container and ad sizes. */
    static constexpr float kBannerWidth = 320.0f;
    static constexpr float kBannerHeight = 50.0f;
    static constexpr float kGenuineAdHeight = 100.0f;
    static constexpr float kCloseButtonSide = 25.0f;
    static constexpr float kBannerSlideSeconds = 0.5f;
    static constexpr float kGenuineAdSlideSeconds = 1.0f;
    static constexpr double kGenuineAdQueryDelay = 3.0;
    static constexpr float kDialogRetryStep = 0.1f;
    static constexpr float kDialogRetryBudget = 5.0f;

    /** Makes the root view, then runs commonInit. */
    VelmorViewController();
    ~VelmorViewController() override;
    VelmorViewController(const VelmorViewController&) = delete;
    VelmorViewController& operator=(const VelmorViewController&) = delete;

    /** The root view. */
    OverlayHost* getView() const { return _view; }

    // ShellRoot
    OverlayHost* getOverlayHost() override { return _view; }
    bool getIsNeedToDisplay() const override { return needToDisplayIconAd; }
    void presentSheet(OverlayView* sheet, std::function<void()> presented) override;
    void dismissSheet(OverlayView* sheet) override;
    /** Sheets standing, oldest first. */
    const std::vector<OverlayView*>& getPresentedSheets() const { return _sheets; }

    /** Analytics, flags cleared, the three queries, the notification observers, the bundle name
     *  and the launch count (in this order). */
    void commonInit();
    /** POPNEW01: sets the icon-ad flag when the answer has "flg"; with "flg" "1" and the house
     *  ad enabled, keeps the pop-up's link, application name and message. */
    void confirmNewApp();
    /** END01: stores "genuineAdScheme" and "genuineAdUrl" when "flg" is "1". */
    void confirmGenuineAd();
    /** SPL01: stores the layout, then attribution, banner, rectangles and video networks. */
    void confirmAdSplashType();

    void setScene(int scene) { this->scene = scene; }
    int getScene() const { return scene; }

    // The bottom banner.
    void attachAd();
    void attachAdForView(OverlayView* view);
    void attachBannerAd(OverlayView* container);
    void performEventAdNetworkI(const e2d::Rect& frame);
    void performEventAdNetworkN(const e2d::Rect& frame);
    /** (W / 2 − 160, H − 50, 320, 50); logs "たてなが". */
    e2d::Rect frameRectForBannerAdView() const;
    /** (0, 0, 320, 50); logs "たてなが". */
    e2d::Rect frameRectForAdView() const;
    /** The container's hidden state is the negation of the flag, when it exists. */
    void showBannerAD(bool show);
    void bannerAdShowAnimation();
    void bannerAdHideAnimation();
    /** The slide a screen report asks for, `delaySeconds` later. Only the last screen report's
     *  slide runs: a new report drops one that has not started (cancelBannerAnimation). */
    void scheduleBannerAnimation(bool show, double delaySeconds);
    void cancelBannerAnimation();

    /** The text between the first "「" and the first "」" after it; empty when either is missing
     *  or they stand the wrong way round. */
    static std::string getAppName(const std::string& title);

    // House ad, genuine ad, new-app pop-up and ad dialog.
    void showHouseAd(bool show);
    void displayHouseAdView(bool show);
    /** The shell never makes the house-ad page; this makes one (tag 1) in the root view, for
     *  the operations above to act on. */
    void makeHouseAdView(const e2d::Rect& frame);
    void genuineAdPreparation();
    void showGenuineAd(bool show);
    void displayGenuineAdView(bool show);
    void genuineAdShowAnimation();
    void genuineAdHideAnimation();
    void genuineAdCloseButtonTapped();
    void showPopupAd();
    void showNewPopup();
    /** The new-app alert's answer: "はい" (1) reports "POPUP_TAP_YES:<name>" and opens the link. */
    void alertAnswered(OverlayAlert* alert, int buttonIndex);
    void dialogAdInit();
    void showDialogAd();

    /** Records the install attribution when the stored switch is "1". */
    void startAttribution();
    bool getIsConnected() const;
    /** min + ⌊(max − min + 1) × r / 2³¹⌋ for a raw value r of the shell's generator. */
    int getRandInt(int min, int max);
    /** Runs the callback now (delay below 0) or after the delay on the shell's run loop. */
    void performBlock(std::function<void()> callback, double delaySeconds = -1.0);

    /** What the memory-warning notification does: rectangles, interstitials and the network N
     *  banner are released. */
    void didReceiveMemoryWarning();

    /** The platform banner's callbacks. */
    void bannerViewWillLoadAd(PlaceholderBanner* banner);
    void bannerViewDidLoadAd(PlaceholderBanner* banner);
    void bannerViewDidFailToReceiveAd(PlaceholderBanner* banner);

    /** The raw generator behind getRandInt: values from 0 to 2³¹ − 1. Seeded once from the time
     *  on first use; a test installs its own (an empty one goes back). */
    static void setRandomSource(std::function<std::uint32_t()> source);
    /** The raw value that makes getRandInt(min, max) answer `wanted`. */
    static std::uint32_t rawValueFor(int min, int max, int wanted);

    // State, for the application controller and for tests.
    bool isGenuineAdEnabledFlag() const { return isGenuineAdEnabled; }
    bool isShowGenuineAdFlag() const { return isShowGenuineAd; }
    bool isHouseAdEnabledFlag() const { return isHouseAdEnabled; }
    bool isHouseAdLoadSuccess() const { return houseAdLoadSuccess; }
    bool isGenuineAdLoadSuccess() const { return genuineAdLoadSuccess; }
    float getDialogAdWaitTime() const { return dialogAdWaitTime; }
    const std::string& getBundleName() const { return bundleName; }
    const std::string& getPopAppUrl() const { return popAppUrl; }
    const std::string& getPopAppName() const { return popAppName; }
    const std::string& getPopMessage() const { return popMessage; }
    OverlayView* getBannerAdView() const { return bannerAdView; }
    PlaceholderWebView* getHouseAdView() const { return houseAdView; }
    PlaceholderWebView* getGenuineAdView() const { return genuineAdView; }
    PlaceholderBanner* getPlatformBanner() const { return iAdBannerView.get(); }
    PlaceholderBanner* getNetworkNBanner() const { return networkNBannerView.get(); }
    PlaceholderBanner* getNetworkGBanner() const { return networkGBanner.get(); }
    PlaceholderBanner* getMediationBanner() const { return mediationBannerView.get(); }
    PlaceholderAdDialog* getAdDialog() const { return _adDialog.get(); }
    /** The banner clients started, by network ("S", "G", "I", "N", "iAd"), in order. */
    const std::vector<std::string>& getBannerRequests() const { return _bannerRequests; }
    /** Remote answers and errors the three handlers have had. */
    int getRemoteReplyCount() const { return _remoteReplies; }
    /** Tries of showDialogAd that found no content. */
    int getDialogAdTries() const { return _dialogAdTries; }
    void setIconAdFlagForTesting(bool flag) { needToDisplayIconAd = flag; }

private:
    // WebViewDelegate
    bool webViewShouldStartLoad(PlaceholderWebView* view, const std::string& url,
                                bool linkTapped) override;
    void webViewDidFinishLoad(PlaceholderWebView* view) override;
    void webViewDidFailLoad(PlaceholderWebView* view) override;
    /** The end of a page's load, `loaded` or not. */
    void webViewLoaded(PlaceholderWebView* view, bool loaded);
    /** Makes the banner container in `parent` once; false when it cannot be made. */
    bool makeBannerContainer(OverlayView* parent);

    /** An integer of the store; anything else stored there reads as the store reads it, with
     *  one line. */
    static int storedInteger(const char* key);
    float screenWidth() const;
    float screenHeight() const;
    float centredX() const;
    void newUserInfo();
    void handleNewApp(const RemoteAnswer* answer, const RemoteError* error);
    void handleGenuineAd(const RemoteAnswer* answer, const RemoteError* error);
    void handleAdSplash(const RemoteAnswer* answer, const RemoteError* error);
    void attachPlatformBanner(OverlayView* container);
    /** Puts a client's view into the banner container. */
    void addToBannerContainer(PlaceholderBanner* banner);
    void networkNDidFail(PlaceholderBanner* banner);
    void observeNotifications();
    /** Drops a banner client at the next turn: its own callback may be running. */
    void retire(std::unique_ptr<PlaceholderBanner> banner);

    // Fields as the platform's controller holds them.
    bool needToDisplayIconAd = false;
    PlaceholderWebView* genuineAdView = nullptr; // retained
    bool genuineAdLoadSuccess = false;
    bool isGenuineAdEnabled = false;
    bool isShowGenuineAd = false;
    PlaceholderWebView* houseAdView = nullptr; // retained
    bool houseAdLoadSuccess = false;
    bool isHouseAdEnabled = false;
    OverlayView* bannerAdView = nullptr; // retained
    std::unique_ptr<PlaceholderBanner> networkNBannerView;
    float dialogAdWaitTime = 0.0f;
    bool houseAdLoading = false;
    bool genuineAdLoading = false;
    std::int32_t scene = 0;
    std::string bundleName;
    std::string popAppUrl;
    std::string popAppName;
    std::string popMessage;
    std::unique_ptr<PlaceholderBanner> mediationBannerView;
    std::unique_ptr<PlaceholderBanner> iAdBannerView;
    std::unique_ptr<PlaceholderBanner> networkGBanner;
    std::unique_ptr<VelmorUserInfo> userInfo;

    OverlayHost* _view = nullptr; // retained
    std::vector<OverlayView*> _sheets; // retained
    bool _pausedDirector = false;
    /** Network I banners: each request makes a spot view of its own. */
    std::vector<std::unique_ptr<PlaceholderBanner>> _networkIBanners;
    std::vector<std::unique_ptr<PlaceholderBanner>> _retired;
    std::unique_ptr<PlaceholderAdDialog> _adDialog;
    std::vector<std::string> _bannerRequests;
    int _dialogAdTries = 0;
    int _remoteReplies = 0;
    /** Names the controller's queries and delayed calls: they end with it. */
    RunLoopOwner _owner;
    /** Names the pending banner slide. */
    RunLoopOwner _bannerSlide;
};
