// The ad views of the root view controller: the bottom banner with its fallbacks and slides,
// the house-ad page, the own-promotion (genuine) ad, the new-app pop-up and the ad dialog.
#include "app/VelmorViewController.h"

#include "base/ShellSettings.h"
#include "base/UrlOpener.h"
#include "core/base/Log.h"
#include "core/math/MathUtil.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/PlaceholderAdView.h"
#include "scene/Sprite.h"
#include "services/AnalyticsManager.h"
#include "services/PlaceholderAdDialog.h"
#include "services/PlaceholderBanner.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"

namespace {

// Picture that makeCloseButton lays over the 25 × 25 control; when the content pack lacks it, the
// button still works, only without a picture.
const char* const kCloseButtonPicture = "closeButton.png";

// Creative style dialogAdInit sets on the ad dialog before it starts loading.
constexpr int kCreativeStyle = 105;
// Seconds between showPopupAd and showDialogAd when the stored news type is "2".
constexpr double kDialogAfterNewsType2 = 0.1;
// Seconds before the new-app alert when showPopupAd chose no dialog.
constexpr double kNewPopupDelay = 3.0;
// The failure value a placeholder spot of network I reports: "no ad left".
constexpr int kNetworkIFailure = 7;

/** The 25 × 25 close control of the genuine ad, its picture from the content pack. */
OverlayButton* makeCloseButton(std::function<void()> action)
{
    const float side = VelmorViewController::kCloseButtonSide;
    OverlayButton* button = OverlayButton::create("", e2d::Rect(0, 0, side, side), std::move(action));
    if (button == nullptr)
        return nullptr;
    e2d::Sprite* picture = e2d::Sprite::create(kCloseButtonPicture);
    if (picture == nullptr)
    {
        e2d::log("shell: no %s in the content pack; the close button is left plain",
                 kCloseButtonPicture);
        return button;
    }
    const e2d::Size size = picture->getContentSize();
    // Scales each axis on its own so the picture fills the square exactly: a 50 × 40 picture gets
    // 0.5 and 0.625. A zero size is skipped, which avoids dividing by zero.
    if (size.width > 0 && size.height > 0)
        picture->setScale(side / size.width, side / size.height);
    // Puts the picture at the button's centre point, (12.5, 12.5) for the 25-point side.
    picture->setPosition(side * 0.5f, side * 0.5f);
    button->addChild(picture, 1);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bottom banner

e2d::Rect VelmorViewController::frameRectForBannerAdView() const
{
    e2d::log("たてなが");
    // Sits on the bottom edge, centred: with W = 375 and H = 667 the frame is (27.5, 617, 320,
    // 50).
    return e2d::Rect(centredX(), screenHeight() - kBannerHeight, kBannerWidth, kBannerHeight);
}

e2d::Rect VelmorViewController::frameRectForAdView() const
{
    e2d::log("たてなが");
    // In the container's own coordinates, so each client's view covers the whole 320 × 50
    // container.
    return e2d::Rect(0, 0, kBannerWidth, kBannerHeight);
}

void VelmorViewController::attachAd()
{
    attachAdForView(_view);
}

void VelmorViewController::attachAdForView(OverlayView* view)
{
    if (view == nullptr)
    {
        e2d::log("shell: no view for the banner");
        return;
    }
    // The container is made once; later calls reuse it and ignore `view`.
    if (!makeBannerContainer(view))
        return;
    // Starts hidden; only showBannerAD reveals it.
    bannerAdView->setHidden(true);
    // With the icon-ad flag set, the stored network is used; otherwise the platform banner, which
    // bannerViewWillLoadAd swaps out if the flag is set later.
    if (needToDisplayIconAd)
        attachBannerAd(bannerAdView);
    else
        attachPlatformBanner(bannerAdView);
}

void VelmorViewController::attachPlatformBanner(OverlayView* container)
{
    // A second call leaves the running platform client alone.
    if (iAdBannerView)
        return;
    iAdBannerView.reset(new PlaceholderBanner(PlaceholderBanner::kPlatformNetwork,
                                              e2d::Rect(0, 0, kBannerWidth, kBannerHeight)));
    // Routes the client's three callbacks to the banner-view methods of this controller.
    iAdBannerView->setCallbacks({[this](PlaceholderBanner* b) { bannerViewWillLoadAd(b); },
                                 [this](PlaceholderBanner* b) { bannerViewDidLoadAd(b); },
                                 [this](PlaceholderBanner* b) {
                                     bannerViewDidFailToReceiveAd(b);
                                 }});
    container->addSubview(iAdBannerView->getView());
    _bannerRequests.push_back(PlaceholderBanner::kPlatformNetwork);
    iAdBannerView->start();
}

void VelmorViewController::attachBannerAd(OverlayView* container)
{
    const e2d::Rect frame = frameRectForAdView();
    // The stored banner type; "(null)" when nothing is stored, and that falls to the network N
    // branch.
    const std::string type = UserDefaultAccess::getString(RemoteKeys::kStoreBannerType, "(null)");
    e2d::log("bannerType = %s", type.c_str());
    // "S" and "G" are each made at most once, "I" makes a new spot on every call, and any other
    // value goes to network N.
    if (type == "S")
    {
        if (mediationBannerView)
            return;
        mediationBannerView.reset(new PlaceholderBanner("S", frame));
        PlaceholderBanner::Callbacks callbacks;
        // A failing S client hands over to network N at its own frame, then stops.
        callbacks.failed = [this](PlaceholderBanner* banner) {
            performEventAdNetworkN(banner->getView()->getFrame());
            banner->stop();
        };
        mediationBannerView->setCallbacks(std::move(callbacks));
        container->addSubview(mediationBannerView->getView());
        _bannerRequests.push_back("S");
        mediationBannerView->start();
    }
    else if (type == "G")
    {
        if (networkGBanner)
            return;
        networkGBanner.reset(new PlaceholderBanner("G", frame));
        container->addSubview(networkGBanner->getView());
        _bannerRequests.push_back("G");
        networkGBanner->start();
    }
    else if (type == "I")
    {
        performEventAdNetworkI(frame);
    }
    else
    {
        performEventAdNetworkN(frame);
    }
}

void VelmorViewController::performEventAdNetworkI(const e2d::Rect& frame)
{
    std::unique_ptr<PlaceholderBanner> spot(new PlaceholderBanner("I", frame));
    PlaceholderBanner::Callbacks callbacks;
    // Asks N with the container-relative frame, not the spot's own frame.
    callbacks.failed = [this](PlaceholderBanner*) {
        performEventAdNetworkN(frameRectForAdView());
        e2d::log("banner I: spot failed (%d)", kNetworkIFailure);
    };
    spot->setCallbacks(std::move(callbacks));
    // Before the container exists the spot still runs, but its view is in no parent.
    if (bannerAdView != nullptr)
        bannerAdView->addSubview(spot->getView());
    _bannerRequests.push_back("I");
    spot->start();
    _networkIBanners.push_back(std::move(spot));
}

void VelmorViewController::performEventAdNetworkN(const e2d::Rect& frame)
{
    // Made once: a second request does nothing, so the fallbacks cannot go round for ever.
    if (networkNBannerView)
        return;
    // Only the origin is kept; the size is always 320 × 50.
    networkNBannerView.reset(new PlaceholderBanner(
        "N", e2d::Rect(frame.origin.x, frame.origin.y, kBannerWidth, kBannerHeight)));
    // N has no will-load callback; its view joins the container only once an ad loads, so a failed
    // N client is never shown.
    networkNBannerView->setCallbacks({nullptr,
                                      [this](PlaceholderBanner* b) { addToBannerContainer(b); },
                                      [this](PlaceholderBanner* b) { networkNDidFail(b); }});
    _bannerRequests.push_back("N");
    networkNBannerView->start();
}

void VelmorViewController::addToBannerContainer(PlaceholderBanner* banner)
{
    if (bannerAdView != nullptr)
        bannerAdView->addSubview(banner->getView());
}

void VelmorViewController::networkNDidFail(PlaceholderBanner* banner)
{
    banner->stop();
    performEventAdNetworkI(banner->getView()->getFrame());
}

void VelmorViewController::bannerViewWillLoadAd(PlaceholderBanner* banner)
{
    // Acts only for the platform client and only once the icon-ad flag has become set: the
    // platform banner then gives way to the stored network.
    if (!needToDisplayIconAd || banner != iAdBannerView.get())
        return;
    // Callbacks are cleared first so the retired client calls nothing more into this controller.
    banner->setCallbacks({});
    banner->getView()->removeFromSuperview();
    // Retired rather than destroyed, because this method runs inside that client's own callback.
    retire(std::move(iAdBannerView));
    if (makeBannerContainer(_view))
        attachBannerAd(bannerAdView);
}

bool VelmorViewController::makeBannerContainer(OverlayView* parent)
{
    // Returns the existing container; `parent` counts only on the first call.
    if (bannerAdView != nullptr)
        return true;
    bannerAdView = OverlayView::create(frameRectForBannerAdView());
    if (bannerAdView == nullptr)
        return false;
    bannerAdView->retain();
    parent->addSubview(bannerAdView);
    return true;
}

void VelmorViewController::bannerViewDidLoadAd(PlaceholderBanner* banner)
{
    // The platform callbacks show or hide only the client's view; the container keeps its own
    // hidden state.
    banner->getView()->setHidden(false);
    e2d::log("iAdあるよ");
}

void VelmorViewController::bannerViewDidFailToReceiveAd(PlaceholderBanner* banner)
{
    banner->getView()->setHidden(true);
    e2d::log("iAdないよ");
}

void VelmorViewController::showBannerAD(bool show)
{
    // Does nothing before attachAd makes the container, and the request is not remembered.
    if (bannerAdView != nullptr)
        bannerAdView->setHidden(!show);
}

void VelmorViewController::bannerAdShowAnimation()
{
    if (bannerAdView == nullptr)
        return;
    // Keeps the genuine ad, while it is in the root view, in front of the sliding banner.
    if (genuineAdView != nullptr && genuineAdView->getSuperview() != nullptr)
        genuineAdView->bringToFront();
    // Slides over 0.5 s to the resting frame, top at H − 50.
    bannerAdView->animateFrame(
        e2d::Rect(centredX(), screenHeight() - kBannerHeight, kBannerWidth, kBannerHeight),
        kBannerSlideSeconds);
}

void VelmorViewController::bannerAdHideAnimation()
{
    if (bannerAdView == nullptr)
        return;
    // Slides to a top of H + 50, a full banner height below the bottom edge, so nothing of it
    // stays visible.
    bannerAdView->animateFrame(
        e2d::Rect(centredX(), screenHeight() + kBannerHeight, kBannerWidth, kBannerHeight),
        kBannerSlideSeconds);
}

void VelmorViewController::scheduleBannerAnimation(bool show, double delaySeconds)
{
    // Dropping the owner cancels a slide not yet run. For example, show with a 1 s delay and then
    // hide with 0.2 s: only the hide runs.
    _bannerSlide.reset();
    ShellRunLoop::getInstance()->performBlock(
        [this, show] {
            if (show)
                bannerAdShowAnimation();
            else
                bannerAdHideAnimation();
        },
        delaySeconds, _bannerSlide.token());
}

void VelmorViewController::cancelBannerAnimation()
{
    // Cancels only a slide that has not started; a running animateFrame goes on.
    _bannerSlide.reset();
}

// ---------------------------------------------------------------------------------------------
// House ad

void VelmorViewController::makeHouseAdView(const e2d::Rect& frame)
{
    // At most one page, and only once the root view exists.
    if (houseAdView != nullptr || _view == nullptr)
        return;
    houseAdView = PlaceholderWebView::create(frame);
    if (houseAdView == nullptr)
        return;
    houseAdView->retain();
    houseAdView->setTag(kHouseAdTag);
    houseAdView->setDelegate(this);
    // Hidden until a load succeeds and the house ad is enabled.
    houseAdView->setHidden(true);
    _view->addSubview(houseAdView);
}

void VelmorViewController::showHouseAd(bool show)
{
    if (houseAdView == nullptr)
        return;
    // The flag is kept even while loading, so webViewLoaded shows the page on success only if it
    // is still wanted.
    isHouseAdEnabled = show;
    if (!show)
    {
        displayHouseAdView(false);
        return;
    }
    // A loaded page is shown again without reloading.
    if (houseAdLoadSuccess)
    {
        displayHouseAdView(true);
        return;
    }
    // One load at a time; calls made meanwhile only update the flag.
    if (houseAdLoading)
        return;
    houseAdLoading = true;
    const int index = storedInteger(RemoteKeys::kStoreAdIndex);
    // Rotates 1 → 2 → 3 → 1; any other stored value starts at 1. The index is stored before the
    // request, so the next load takes the next page even when this one fails.
    const int next = index == 1 ? 2 : index == 2 ? 3 : 1;
    UserDefaultAccess::setInt(RemoteKeys::kStoreAdIndex, next);
    // The page number `next` goes into the page's file name on the configured host.
    houseAdView->loadRequest("https://" + ShellSettings::get().houseAdHost + "/ad_newnew_" +
                             std::to_string(next) + ".html");
}

void VelmorViewController::displayHouseAdView(bool show)
{
    // Visible only when asked for and loaded; a failed page stays hidden whatever `show` is.
    if (houseAdView != nullptr)
        houseAdView->setHidden(!(show && houseAdLoadSuccess));
}

// ---------------------------------------------------------------------------------------------
// Genuine ad

void VelmorViewController::genuineAdPreparation()
{
    const std::string url = UserDefaultAccess::getString(RemoteKeys::kStoreGenuineAdUrl, "");
    // Set before the view is made, so it stays set even when creation fails.
    isGenuineAdEnabled = true;
    // The resting frame: centred at the top, 320 × 100.
    const e2d::Rect frame(centredX(), 0, kBannerWidth, kGenuineAdHeight);
    if (genuineAdView == nullptr)
    {
        genuineAdView = PlaceholderWebView::create(frame);
        if (genuineAdView == nullptr)
            return;
        genuineAdView->retain();
        genuineAdView->setTag(kGenuineAdTag);
        genuineAdView->setDelegate(this);
        // Hidden and parked above the top edge (y = −100), so the first show slides down.
        displayGenuineAdView(false);
        if (OverlayButton* close = makeCloseButton([this] { genuineAdCloseButtonTapped(); }))
            genuineAdView->addSubview(close);
        _view->addSubview(genuineAdView);
        // Only the first making loads; a later call never reloads an existing view.
        if (!genuineAdLoading)
        {
            genuineAdLoading = true;
            genuineAdView->loadRequest(url);
        }
        genuineAdView->setScrollEnabled(false);
    }
    else if (genuineAdView->getSuperview() != _view)
    {
        // A view taken out of the root view is put back at its resting frame, without reloading.
        genuineAdView->setFrame(frame);
        _view->addSubview(genuineAdView);
    }
}

void VelmorViewController::showGenuineAd(bool show)
{
    // Needs genuineAdPreparation to have run and the icon-ad flag from POPNEW01.
    if (!isGenuineAdEnabled || !needToDisplayIconAd)
        return;
    isShowGenuineAd = show;
    if (!show)
    {
        displayGenuineAdView(false);
        return;
    }
    if (genuineAdLoadSuccess)
    {
        displayGenuineAdView(true);
        return;
    }
    if (genuineAdLoading)
        return;
    // Neither loaded nor loading: END01 is asked again and the view stays hidden.
    confirmGenuineAd();
    displayGenuineAdView(false);
}

void VelmorViewController::displayGenuineAdView(bool show)
{
    if (genuineAdView == nullptr)
        return;
    if (show && genuineAdLoadSuccess)
    {
        genuineAdView->setHidden(false);
        // Unhidden at the parked frame, then after 1 s it slides down over 1 s, about 2 s in all.
        performBlock([this] { genuineAdShowAnimation(); }, kGenuineAdSlideSeconds);
        return;
    }
    genuineAdView->setHidden(true);
    genuineAdView->setFrame(
        e2d::Rect(centredX(), -kGenuineAdHeight, kBannerWidth, kGenuineAdHeight));
}

void VelmorViewController::genuineAdShowAnimation()
{
    if (genuineAdView == nullptr)
        return;
    // In front of the root view's other subviews, the banner container among them.
    genuineAdView->bringToFront();
    genuineAdView->animateFrame(e2d::Rect(centredX(), 0, kBannerWidth, kGenuineAdHeight),
                                kGenuineAdSlideSeconds);
}

void VelmorViewController::genuineAdHideAnimation()
{
    if (genuineAdView == nullptr)
        return;
    genuineAdView->animateFrame(
        e2d::Rect(centredX(), -kGenuineAdHeight, kBannerWidth, kGenuineAdHeight),
        kGenuineAdSlideSeconds);
}

void VelmorViewController::genuineAdCloseButtonTapped()
{
    // Only slides it up: isShowGenuineAd stays set and the view stays unhidden, so a later display
    // slides it back down.
    genuineAdHideAnimation();
}

// ---------------------------------------------------------------------------------------------
// Web pages

bool VelmorViewController::webViewShouldStartLoad(PlaceholderWebView*, const std::string& url,
                                                  bool linkTapped)
{
    // Loads the page starts itself go ahead; a tapped link opens outside the app and the page
    // stays.
    if (!linkTapped)
        return true;
    UrlOpener::open(url);
    return false;
}

void VelmorViewController::webViewDidFinishLoad(PlaceholderWebView* view)
{
    webViewLoaded(view, true);
}

void VelmorViewController::webViewDidFailLoad(PlaceholderWebView* view)
{
    webViewLoaded(view, false);
}

void VelmorViewController::webViewLoaded(PlaceholderWebView* view, bool loaded)
{
    // A page that failed stays hidden: each display shows only a page that has loaded.
    if (view->getTag() == kHouseAdTag)
    {
        // The success flag is set before the display call reads it; the loading flag clears
        // afterwards, letting the next show start a new load.
        houseAdLoadSuccess = loaded;
        displayHouseAdView(isHouseAdEnabled);
        houseAdLoading = false;
    }
    else if (view->getTag() == kGenuineAdTag)
    {
        genuineAdLoadSuccess = loaded;
        displayGenuineAdView(isShowGenuineAd);
        genuineAdLoading = false;
    }
}

// ---------------------------------------------------------------------------------------------
// New-app pop-up and ad dialog

void VelmorViewController::showPopupAd()
{
    // Read before the increment below, so the first launch (count 0) shows neither dialog nor
    // pop-up.
    const int launches = storedInteger(RemoteKeys::kStoreLaunchCount);
    if (launches >= 1)
    {
        const std::string newsType =
            UserDefaultAccess::getString(RemoteKeys::kStoreNewsType, std::string());
        bool dialog = false;
        if (newsType == "2")
        {
            performBlock([this] { showDialogAd(); }, kDialogAfterNewsType2);
            dialog = true;
        }
        else if (newsType == "3")
        {
            // getRandInt(0, 100) has 101 outcomes; 1 to 50 show the dialog at once, about half the
            // launches, and the rest get the pop-up after 3 s.
            const int r = getRandInt(0, 100);
            if (r >= 1 && r <= 50)
            {
                showDialogAd();
                dialog = true;
            }
        }
        if (!dialog)
            performBlock([this] { showNewPopup(); }, kNewPopupDelay);
    }
    // Saturates at the largest int instead of wrapping to a negative count.
    UserDefaultAccess::setInt(RemoteKeys::kStoreLaunchCount, e2d::saturatedAdd(launches, 1));
}

void VelmorViewController::showNewPopup()
{
    // Without a message kept from POPNEW01 no alert is shown.
    if (popMessage.empty())
        return;
    // "いいえ" is the cancel button (index 0); "はい" is index 1.
    OverlayAlert* alert = OverlayAlert::create(
        "お知らせ", popMessage, "いいえ", {"はい"}, 0,
        [this](OverlayAlert* answered, int index) { alertAnswered(answered, index); });
    if (alert != nullptr)
        alert->show();
}

void VelmorViewController::alertAnswered(OverlayAlert*, int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    AnalyticsManager::reportAnalyticsWithEvent("POPUP_TAP_YES:" + popAppName);
    UrlOpener::open(popAppUrl);
}

void VelmorViewController::dialogAdInit()
{
    // Each call makes a new agent that replaces the previous one.
    _adDialog = PlaceholderAdDialog::agentWithMediaCode(ShellSettings::get().ids.adDialogMediaCode);
    _adDialog->setPreferredCreativeStyle(kCreativeStyle);
    _adDialog->startLoading();
}

void VelmorViewController::showDialogAd()
{
    // In scene 0 nothing happens and no try is counted; scheduled retries check this again.
    if (scene == 0)
        return;
    // Content found: shown at once, and the wait time is left as it is.
    if (_adDialog && _adDialog->hasContent())
    {
        _adDialog->show();
        return;
    }
    ++_dialogAdTries;
    // Single precision, as kept; the sum is never reset, so about fifty tries in a life.
    dialogAdWaitTime += kDialogRetryStep;
    // The wait is shared across all calls: retries every 0.1 s run while the sum is below 5, and
    // once it reaches 5 every later call tries just once.
    if (dialogAdWaitTime < kDialogRetryBudget)
        performBlock([this] { showDialogAd(); }, kDialogRetryStep);
}
