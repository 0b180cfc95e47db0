/*
 * Drives the game's root view. On construction it makes and retains the overlay host, sends three
 * remote queries (new app, a delayed genuine ad, ad splash) and bumps the stored launch count; the
 * query handlers write their answers into fields and user defaults. The ad-splash answer then
 * starts attribution, attaches the ads and loads the rectangle and rewarded-video managers.
 * Covering sheets are stacked in _sheets: the first one pauses the director, and removing the last
 * one resumes it only if this controller paused it. Deferred work runs on the shell run loop under
 * this controller's owner token.
 */
#include "app/VelmorViewController.h"

#include <algorithm>
#include <chrono>
#include <jansson.h>
#include <random>

#include "app/ShellNotifications.h"
#include "audio/NotificationCenter.h"
#include "base/AppInfo.h"
#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "core/base/Log.h"
#include "core/frame/Director.h"
#include "core/io/UserDefault.h"
#include "core/math/MathUtil.h"
#include "overlay/OverlayHost.h"
#include "services/AdLayoutStore.h"
#include "services/AnalyticsManager.h"
#include "services/IncentiveVideoAdManager.h"
#include "services/InterstitialAdManager.h"
#include "services/PlaceholderAdDialog.h"
#include "services/PlaceholderBanner.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteKeys.h"
#include "services/SocialManager.h"
#include "services/VelmorUserInfo.h"
#include "story/UserDefaultAccess.h"
#include "story/WallClock.h"

namespace {

const char* const kOpenBracket = "「";
const char* const kCloseBracket = "」";
const char* const kAttributionFile = "attribution.jsonl";

std::function<std::uint32_t()>& randomSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

// When a test source is installed, it replaces the generator entirely; either way the top bit is
// masked off, so the result is below 2³¹, which getRandInt's scaling relies on.
std::uint32_t nextRaw()
{
    if (randomSource())
        return randomSource()() & 0x7FFFFFFFu;
    // Seeded once, from the time, on the first call, as the phone's generator was.
    static std::mt19937 generator(static_cast<std::uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return generator() & 0x7FFFFFFFu;
}

bool isWholeNumber(const std::string& text)
{
    // A lone sign is treated as a digit position and fails there: "-" and "" both give false,
    // while "+5" and "-12" give true.
    std::size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

} // namespace

int VelmorViewController::storedInteger(const char* key)
{
    // The text is read only so a malformed value can be logged; the returned number is always
    // getInt's value, with 0 as the default.
    const std::string text = UserDefaultAccess::getString(key, std::string());
    const int value = UserDefaultAccess::getInt(key, 0);
    if (!text.empty() && !isWholeNumber(text))
        e2d::log("shell: \"%s\" holds no whole number; read as %d", key, value);
    return value;
}

VelmorViewController::VelmorViewController()
{
    _view = OverlayHost::create();
    if (_view != nullptr)
        _view->retain();
    commonInit();
}

// The observer is removed early because the registered lambda captures this and must not fire
// during or after destruction.
VelmorViewController::~VelmorViewController()
{
    RectangleAdManager::releaseRectangleAd();
    InterstitialAdManager::releaseInterstitialAd();
    e2d::audio::NotificationCenter::getInstance().removeObserver(this);
    for (PlaceholderWebView* page : {houseAdView, genuineAdView})
    {
        if (page == nullptr)
            continue;
        // Each page's delegate is cleared before the page is detached and released, so the page
        // cannot call back into this controller.
        page->setDelegate(nullptr);
        page->removeFromSuperview();
        page->release();
    }
    houseAdView = nullptr;
    genuineAdView = nullptr;
    mediationBannerView.reset();
    iAdBannerView.reset();
    networkGBanner.reset();
    networkNBannerView.reset();
    _networkIBanners.clear();
    _retired.clear();
    for (OverlayView* sheet : _sheets)
    {
        sheet->removeFromSuperview();
        sheet->release();
    }
    _sheets.clear();
    e2d::Director* director = e2d::Director::peekInstance();
    // The director is resumed only if a sheet presented by this controller paused it; a pause made
    // elsewhere is left alone.
    if (_pausedDirector && director != nullptr)
        director->resume();
    if (bannerAdView != nullptr)
    {
        bannerAdView->removeFromSuperview();
        bannerAdView->release();
    }
    // The shell root is cleared only while it still points here, so a newer root controller stays
    // registered.
    if (ShellRoot::current() == this)
        ShellRoot::setCurrent(nullptr);
    if (_view != nullptr)
    {
        _view->detach();
        _view->release();
    }
}

// ---------------------------------------------------------------------------------------------
// Initialisation and the remote configuration

void VelmorViewController::commonInit()
{
    AnalyticsManager::startAnalytics();
    isGenuineAdEnabled = false;
    needToDisplayIconAd = false;
    networkNBannerView.reset();
    confirmNewApp();
    // Only the genuine-ad query waits kGenuineAdQueryDelay seconds on the run loop; the new-app
    // and ad-splash queries go out immediately.
    performBlock([this] { confirmGenuineAd(); }, kGenuineAdQueryDelay);
    confirmAdSplashType();
    observeNotifications();
    bundleName = AppInfo::bundleName();
    if (bundleName.empty())
        e2d::log("shell: AppInfo.plist names no bundle identifier; the bundle name is empty");
    const int launches = storedInteger(RemoteKeys::kStoreLaunchCount);
    // The launch count goes through storedInteger, so a malformed stored value is logged and
    // counted from getInt's reading.
    UserDefaultAccess::setInt(RemoteKeys::kStoreLaunchCount, e2d::saturatedAdd(launches, 1));
}

void VelmorViewController::observeNotifications()
{
    e2d::audio::NotificationCenter& centre = e2d::audio::NotificationCenter::getInstance();
    // Removing before adding leaves this object with a single memory-warning registration even if
    // this runs more than once.
    centre.removeObserver(this);
    centre.addObserver(this, ShellNotifications::kDidReceiveMemoryWarning,
                       [this](const std::string&, e2d::Ref*) { didReceiveMemoryWarning(); });
}

void VelmorViewController::newUserInfo()
{
    // Each query replaces userInfo with a fresh object before asking it.
    userInfo = VelmorUserInfo::velmorUserInfo();
}

void VelmorViewController::confirmNewApp()
{
    needToDisplayIconAd = false;
    newUserInfo();
    userInfo->confirmWhichNewAppAvailableWithHandler(
        [this](const RemoteAnswer* answer, const RemoteError* error) {
            handleNewApp(answer, error);
        },
        _owner.token());
}

void VelmorViewController::confirmGenuineAd()
{
    isGenuineAdEnabled = false;
    newUserInfo();
    userInfo->confirmWhichGenuineAdAvailableWithHandler(
        [this](const RemoteAnswer* answer, const RemoteError* error) {
            handleGenuineAd(answer, error);
        },
        _owner.token());
}

void VelmorViewController::confirmAdSplashType()
{
    newUserInfo();
    userInfo->confirmWhichAdSplashWithHandler(
        [this](const RemoteAnswer* answer, const RemoteError* error) {
            handleAdSplash(answer, error);
        },
        _owner.token());
}

void VelmorViewController::handleNewApp(const RemoteAnswer* answer, const RemoteError* error)
{
    // Every reply is counted, including errors and empty answers.
    ++_remoteReplies;
    if (error != nullptr || answer == nullptr)
        return;
    // The icon-ad flag is set whenever the answer has the flag field at all, whatever its value.
    if (answer->has(RemoteKeys::kFieldFlag))
        needToDisplayIconAd = true;
    // The pop-up address, name and message are taken only when the flag is "1" and house ads are
    // enabled.
    if (answer->text(RemoteKeys::kFieldFlag) != "1" || !isHouseAdEnabled)
        return;
    popAppUrl = answer->text(RemoteKeys::kFieldUrl1);
    popAppName = getAppName(answer->text(RemoteKeys::kFieldTitle1));
    popMessage = answer->text(RemoteKeys::kFieldTitle1);
}

void VelmorViewController::handleGenuineAd(const RemoteAnswer* answer, const RemoteError* error)
{
    ++_remoteReplies;
    if (error != nullptr || answer == nullptr)
        return;
    // The scheme gets "://" appended; it is stored only when the flag is "1".
    const std::string scheme = answer->text(RemoteKeys::kFieldScheme) + "://";
    if (answer->text(RemoteKeys::kFieldFlag) != "1")
        return;
    // The scheme and the address are written inside one batch and committed together.
    e2d::UserDefault::Batch batch;
    UserDefaultAccess::setString(RemoteKeys::kStoreGenuineAdScheme, scheme);
    UserDefaultAccess::setString(RemoteKeys::kStoreGenuineAdUrl,
                                 answer->text(RemoteKeys::kFieldUrl));
    batch.commit();
}

void VelmorViewController::handleAdSplash(const RemoteAnswer* answer, const RemoteError* error)
{
    ++_remoteReplies;
    if (error != nullptr || answer == nullptr)
        return;
    // The answer is stored first because the steps after it read the stored user defaults, such as
    // the rectangle type.
    AdLayoutStore::storeAdSplashAnswer(*answer);
    startAttribution();
    attachAd();
    const std::string rectangleType =
        UserDefaultAccess::getString(RemoteKeys::kStoreAdRectangleType, std::string());
    // The literal text "(null)" is treated like an empty value, so no rectangle is loaded for
    // either.
    if (rectangleType != "(null)" && !rectangleType.empty())
        RectangleAdManager::loadRectangleAd();
    IncentiveVideoAdManager::initIncentiveVideoAd();
}

std::string VelmorViewController::getAppName(const std::string& title)
{
    // Both searches run over the whole title, so the first closing bracket may come before the
    // opening one.
    const std::string::size_type open = title.find(kOpenBracket);
    const std::string::size_type close = title.find(kCloseBracket);
    if (open == std::string::npos || close == std::string::npos)
        return std::string();
    // The opening bracket is several bytes in UTF-8, so its byte length is skipped: in "X「Foo」Y",
    // open is 1, start is 4, close is 7, and the result is "Foo".
    const std::string::size_type start = open + std::char_traits<char>::length(kOpenBracket);
    // "」" before "「" would make the range negative.
    if (close < start)
        return std::string();
    return title.substr(start, close - start);
}

// ---------------------------------------------------------------------------------------------
// Install attribution

void VelmorViewController::startAttribution()
{
    // Nothing is recorded unless the stored attribution flag is exactly "1".
    if (UserDefaultAccess::getString(RemoteKeys::kStoreAttributionFlag, std::string()) != "1")
        return;
    if (!getIsConnected())
    {
        e2d::log("インターネット接続していません");
        return;
    }
    // The attribution client's five parameters, in its order; nothing about this machine.
    const ShellSettings::ClientIds& ids = ShellSettings::get().ids;
    // json_object_set_new takes ownership of each value, so the single decref of the record below
    // frees them all, whether or not the append succeeded.
    json_t* record = json_object();
    json_object_set_new(record, "time",
                        json_string(ShellRecords::utcText(WallClock::now()).c_str()));
    json_object_set_new(record, "dmid", json_string(ids.attributionMediaId.c_str()));
    json_object_set_new(record, "cid", json_string(ids.attributionCampaignId.c_str()));
    json_object_set_new(record, "pid", json_string("1"));
    json_object_set_new(record, "cpi", json_string("1"));
    json_object_set_new(record, "hash", json_string("#dmid+uuid+iu+jb"));
    if (ShellRecords::appendJsonLine(kAttributionFile, record))
        e2d::log("install attribution: recorded in %s; nothing is sent", kAttributionFile);
    json_decref(record);
}

bool VelmorViewController::getIsConnected() const
{
    return SocialManager::isHaveInternet();
}

// ---------------------------------------------------------------------------------------------
// Helpers

int VelmorViewController::getRandInt(int min, int max)
{
    // The range is computed in 64 bits, so a full int span does not overflow; for example, 1..6
    // with raw 2³⁰ gives 1 + 6·2³⁰/2³¹ = 4.
    const std::int64_t range = static_cast<std::int64_t>(max) - min + 1;
    const std::int64_t raw = nextRaw();
    // |range| ≤ 2³², raw < 2³¹: the product fits, and the division truncates as the integer part.
    return static_cast<int>(min + range * raw / 2147483648LL);
}

void VelmorViewController::setRandomSource(std::function<std::uint32_t()> source)
{
    randomSource() = std::move(source);
}

// Inverse of getRandInt for tests: wanted 4 in 1..6 gives offset 3 and ceil(3·2³¹/6) = 2³⁰, which
// getRandInt maps back to 4.
std::uint32_t VelmorViewController::rawValueFor(int min, int max, int wanted)
{
    const std::int64_t range = static_cast<std::int64_t>(max) - min + 1;
    const std::int64_t offset = static_cast<std::int64_t>(wanted) - min;
    // A wanted value at or below min, or an empty range, yields raw 0, which getRandInt maps to
    // min.
    if (range <= 0 || offset <= 0)
        return 0;
    // The smallest raw value whose product reaches the offset.
    return static_cast<std::uint32_t>((offset * 2147483648LL + range - 1) / range);
}

void VelmorViewController::performBlock(std::function<void()> callback, double delaySeconds)
{
    if (!callback)
        return;
    // A negative delay runs the callback synchronously; zero or more defers it to the run loop
    // under this controller's token.
    if (delaySeconds < 0.0)
    {
        callback();
        return;
    }
    ShellRunLoop::getInstance()->performBlock(std::move(callback), delaySeconds, _owner.token());
}

float VelmorViewController::screenWidth() const
{
    return _view != nullptr ? _view->getFrame().size.width : 0.0f;
}

float VelmorViewController::screenHeight() const
{
    return _view != nullptr ? _view->getFrame().size.height : 0.0f;
}

// The left edge that centres a banner of kBannerWidth; it is negative when the view is narrower
// than the banner, and with no view the width is taken as 0.
float VelmorViewController::centredX() const
{
    return screenWidth() * 0.5f - kBannerWidth * 0.5f;
}

void VelmorViewController::didReceiveMemoryWarning()
{
    RectangleAdManager::releaseRectangleAd();
    InterstitialAdManager::releaseInterstitialAd();
    if (networkNBannerView)
    {
        // The callbacks are cleared first so the retired banner reports nothing further to this
        // controller.
        networkNBannerView->setCallbacks({});
        retire(std::move(networkNBannerView));
    }
}

// The banner stays alive, stopped, until a later run-loop turn destroys it instead of this call;
// each post clears every banner retired so far.
void VelmorViewController::retire(std::unique_ptr<PlaceholderBanner> banner)
{
    banner->stop();
    _retired.push_back(std::move(banner));
    ShellRunLoop::getInstance()->post([this] { _retired.clear(); }, _owner.token());
}

// ---------------------------------------------------------------------------------------------
// Covering sheets

void VelmorViewController::presentSheet(OverlayView* sheet, std::function<void()> presented)
{
    // A null sheet, or a controller without a view, is ignored without retaining anything.
    if (sheet == nullptr || _view == nullptr)
        return;
    sheet->retain();
    _sheets.push_back(sheet);
    if (_sheets.size() == 1)
    {
        // The game's view goes out of sight: its time stands still, but the director keeps
        // drawing, so the sheet (above the scene) still shows.
        if (networkGBanner)
            networkGBanner->setRefreshing(false);
        e2d::Director* director = e2d::Director::peekInstance();
        if (director != nullptr && !director->isPaused())
        {
            director->pause();
            _pausedDirector = true;
        }
    }
    _view->addSubview(sheet);
    if (presented)
        ShellRunLoop::getInstance()->post(std::move(presented), _owner.token());
}

void VelmorViewController::dismissSheet(OverlayView* sheet)
{
    if (sheet == nullptr)
        return;
    // The sheet is detached even when it is not in the stack; only a tracked sheet is released, so
    // untracked ones keep their references.
    sheet->removeFromSuperview();
    const auto found = std::find(_sheets.begin(), _sheets.end(), sheet);
    if (found == _sheets.end())
        return;
    _sheets.erase(found);
    sheet->release();
    // Sheets still remain, so the director stays paused and the banner refresh stays off.
    if (!_sheets.empty())
        return;
    e2d::Director* director = e2d::Director::peekInstance();
    if (_pausedDirector && director != nullptr)
        director->resume();
    // The flag is cleared even when no director exists, so the next first sheet decides afresh.
    _pausedDirector = false;
    if (networkGBanner)
        networkGBanner->setRefreshing(true);
}
