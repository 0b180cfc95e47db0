/*
 * Exercises the root view controller's promotions: the house-ad web page and its three-page
 * rotation kept in user defaults, the genuine ad that slides down from above the screen and back,
 * the launch-counted choice between an ad dialog and the new-app pop-up, and the ad dialog's
 * bounded retry loop. Each test builds a controller through ControllerFixture, advances time with
 * frames() and seconds(), and reads outcomes from user-default keys, overlay alerts, the URL
 * opener, the log and the analytics records. Configuration answers are registered with answer()
 * before makeControllerWithAnswers. receiveNewApp must run before anything that needs the new-app
 * message.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/PlaceholderWebView.h"
#include "services/PlaceholderAdDialog.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/shell/ControllerFixture.h"
#include "support/shell/OverlayProbe.h"

namespace {

using namespace e2d_test;

// Fixture adding alert helpers and the new-app setup; serveNewApp must come before
// makeControllerWithAnswers, and receiveNewApp after it.
class PromotionsTest : public ControllerFixture
{
protected:
    // Gathers the title of every alert the host holds right now, in the order alertsIn returns
    // them.
    std::vector<std::string> alertTitles()
    {
        std::vector<std::string> titles;
        for (OverlayAlert* alert : OverlayAlert::alertsIn(host()))
            titles.push_back(alert->getTitle());
        return titles;
    }

    // Dismisses every open alert with its first button, then runs one frame so the dismissals take
    // effect before the next case looks for alerts.
    void closeAlerts()
    {
        for (OverlayAlert* alert : OverlayAlert::alertsIn(host()))
            alert->dismissWithButtonIndex(0);
        frames(1);
    }

    /** The new-app answer, asked again once the house ad is enabled, keeps the pop-up. */
    void receiveNewApp(RootViewController& root)
    {
        // The house-ad view is made and enabled before the question is asked again, which is what
        // keeps the pop-up message.
        root.makeHouseAdView(e2d::Rect(0, 0, 320, 50));
        root.showHouseAd(true);
        // The reply count taken before asking makes the wait below end only on the reply to this
        // confirmNewApp, not on an earlier one.
        const int replies = root.getRemoteReplyCount();
        root.confirmNewApp();
        ASSERT_TRUE(runUntil([&] { return root.getRemoteReplyCount() > replies; }));
        ASSERT_EQ(root.getPopMessage(), "新作「ヴェルモア」配信中");
    }

    /** A configuration server with the new-app answer. */
    void serveNewApp()
    {
        // title1 becomes the pop message that receiveNewApp checks, and url1 is the link a "yes"
        // opens.
        answer(RemoteKeys::kNewApp, R"({"flg": "1", "url1": "https://store.example/velmor",
                                        "title1": "新作「ヴェルモア」配信中"})");
        // The ad-splash query gets an answer too, an empty object.
        answer(RemoteKeys::kAdSplash, "{}");
    }
};

// The stored index is the last page shown. The next page is that index plus one when it holds 1 or
// 2, and page 1 otherwise. A missing value, 7, -1, 0 and 3 all give page 1; "1" gives 2 and "2"
// gives 3. A non-number such as "junk" also gives page 1 and logs one warning.
TEST_F(PromotionsTest, TheHouseAdCyclesThroughThreePages)
{
    const struct
    {
        const char* stored; // null: missing
        int page;
    } cases[] = {{nullptr, 1}, {"7", 1}, {"-1", 1}, {"0", 1}, {"1", 2},
                 {"2", 3},     {"3", 1}, {"junk", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "missing");
        // A fresh page each time: a page that has loaded is only shown again.
        RootViewController& root = makeController();
        root.makeHouseAdView(e2d::Rect(0, 100, 320, 100));
        if (c.stored != nullptr)
            UserDefaultAccess::setString(RemoteKeys::kStoreAdIndex, c.stored);
        LogLines log;
        root.showHouseAd(true);
        // The page just shown is written back as the new index, so the next show moves on from it.
        EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreAdIndex, -1), c.page);
        // The URL is built from the configured house-ad host and the page number; page 2, for
        // example, is .../ad_newnew_2.html.
        EXPECT_EQ(root.getHouseAdView()->getUrl(),
                  "https://" + ShellSettings::get().houseAdHost + "/ad_newnew_" +
                      std::to_string(c.page) + ".html");
        // Only the non-numeric value logs the warning; a missing key or an out-of-range number
        // restarts silently.
        EXPECT_EQ(log.countContaining("holds no whole number"),
                  c.stored != nullptr && std::string(c.stored) == "junk" ? 1 : 0);
    }
}

// Asking before the view exists does nothing. Once it exists, the page stays hidden until a frame
// has completed its load. After a successful load, show and hide take effect at once. A failed
// load hides the page and clears the success flag.
TEST_F(PromotionsTest, TheHouseAdShowsWhenAskedAndLoadedAndHidesOnAFailure)
{
    RootViewController& root = makeController();
    root.showHouseAd(true);
    EXPECT_FALSE(root.isHouseAdEnabledFlag()) << "no page: nothing happens";
    root.makeHouseAdView(e2d::Rect(0, 100, 320, 100));
    PlaceholderWebView* page = root.getHouseAdView();
    root.showHouseAd(true);
    EXPECT_TRUE(page->isHidden()) << "hidden until it has loaded";
    frames(1);
    EXPECT_TRUE(root.isHouseAdLoadSuccess());
    EXPECT_FALSE(page->isHidden());
    root.showHouseAd(false);
    EXPECT_TRUE(page->isHidden());
    root.showHouseAd(true);
    EXPECT_FALSE(page->isHidden()) << "loaded: shown at once";

    // A host the opener refuses makes the load fail: hidden, and the next show loads again.
    ShellSettings::get().houseAdHost = "bad host";
    // The request goes to the refused host directly, and one frame lets its failure arrive.
    page->loadRequest("https://bad host/ad.html");
    frames(1);
    EXPECT_FALSE(root.isHouseAdLoadSuccess());
    EXPECT_TRUE(page->isHidden());
}

// The genuine ad needs three things: a stored URL, genuineAdPreparation, and the icon-ad flag.
// Here the flag is clear, so showGenuineAd leaves the view hidden, with scrolling off, even though
// the page loaded.
TEST_F(PromotionsTest, TheGenuineAdNeedsItsPreparationAndTheIconAdFlag)
{
    UserDefaultAccess::setString(RemoteKeys::kStoreGenuineAdUrl, "https://promo.example/ad");
    RootViewController& root = makeController();
    root.showGenuineAd(true);
    EXPECT_FALSE(root.isShowGenuineAdFlag()) << "not prepared";
    root.genuineAdPreparation();
    frames(1);
    ASSERT_NE(root.getGenuineAdView(), nullptr);
    EXPECT_TRUE(root.isGenuineAdLoadSuccess());
    root.showGenuineAd(true);
    EXPECT_FALSE(root.isShowGenuineAdFlag()) << "the flag is clear: nothing changes";
    EXPECT_TRUE(root.getGenuineAdView()->isHidden());
    EXPECT_FALSE(root.getGenuineAdView()->isScrollEnabled());
}

// The prepared ad sits 100 points above the screen, at y -100. A show waits 1 s and then slides it
// down to y 0. It has moved neither at 0.9 s nor, fully in, by 2.1 s. Its 25 × 25 close button
// slides it back out without opening anything, while a tap elsewhere on the page opens the stored
// URL.
TEST_F(PromotionsTest, TheGenuineAdSlidesInFromTheTopAndItsCloseButtonSlidesItOut)
{
    UserDefaultAccess::setString(RemoteKeys::kStoreGenuineAdUrl, "https://promo.example/ad");
    RootViewController& root = makeController();
    // Without this flag, showGenuineAd changes nothing, as the previous test shows.
    root.setIconAdFlagForTesting(true);
    root.genuineAdPreparation();
    PlaceholderWebView* ad = root.getGenuineAdView();
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->getFrame().equals(e2d::Rect(0, -100, 320, 100)));
    EXPECT_EQ(ad->getTag(), VelmorViewController::kGenuineAdTag);
    frames(1);
    root.showGenuineAd(true);
    EXPECT_TRUE(root.isShowGenuineAdFlag());
    EXPECT_FALSE(ad->isHidden());
    // At 0.9 s the delay has not yet ended, so the frame is still at -100.
    seconds(0.9);
    EXPECT_FLOAT_EQ(ad->getFrame().origin.y, -100.0f) << "the slide starts after 1 s";
    seconds(1.2);
    EXPECT_FLOAT_EQ(ad->getFrame().origin.y, 0.0f);

    // The close button is 25 × 25 at the ad's corner.
    const std::vector<OverlayButton*> buttons = viewsOfType<OverlayButton>(ad);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(buttons[0]->getFrame().equals(e2d::Rect(0, 0, 25, 25)));
    // The tap lands inside the 25 × 25 close button at the ad's top-left corner.
    tapAt(10, 10);
    seconds(1.1);
    EXPECT_FLOAT_EQ(ad->getFrame().origin.y, -100.0f);
    EXPECT_TRUE(opener.urls().empty()) << "the close button is no link";

    // A tap on the page is a link for the browser.
    root.genuineAdShowAnimation();
    seconds(1.1);
    tapAt(200, 60);
    EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://promo.example/ad"});
}

// makeController has already counted a launch, so the count is reset to 0. showPopupAd then raises
// it to 1 and, on this first launch, shows nothing even after 3.5 s, although news type "1" would
// otherwise bring the pop-up.
TEST_F(PromotionsTest, TheFirstLaunchShowsNoPopUpAndCountsIt)
{
    RootViewController& root = makeController(); // counts this launch: 1
    UserDefaultAccess::setInt(RemoteKeys::kStoreLaunchCount, 0);
    UserDefaultAccess::setString(RemoteKeys::kStoreNewsType, "1");
    root.showPopupAd();
    seconds(3.5);
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, -1), 1);
}

// The increment saturates at INT_MAX instead of overflowing to a negative count.
TEST_F(PromotionsTest, TheLaunchCountStaysAtTheLargestItCanHold)
{
    RootViewController& root = makeController();
    UserDefaultAccess::setInt(RemoteKeys::kStoreLaunchCount, INT_MAX);
    root.showPopupAd();
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, -1), INT_MAX);
}

// At launch 4, news type "2" shows the dialog after 0.1 s. Type "3" with a draw of 1 to 50 shows
// it at once, as an alert. A draw of 0 or 51 falls to the "お知らせ" pop-up after 3 s, as do types "1"
// and "(null)". Where r is -1, no draw is expected.
TEST_F(PromotionsTest, TheNewsTypeChoosesTheDialogOrTheNewAppPopUp)
{
    const struct
    {
        const char* newsType;
        int r; // -1: none drawn
        bool dialogAtOnce;
        bool dialogLater; // after 0.1 s
        bool popUp;       // after 3 s
    } cases[] = {
        {"2", -1, false, true, false}, {"3", 1, true, false, false},
        {"3", 50, true, false, false}, {"3", 51, false, false, true},
        {"3", 0, false, false, true},  {"1", -1, false, false, true},
        {"(null)", -1, false, false, true},
    };
    // The dialog loads in 0.5 s here, so the 0.6 s wait below is enough for hasContent to hold.
    ShellSettings::get().adDialogLoadSeconds = 0.5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.newsType) + " r " + std::to_string(c.r));
        serveNewApp();
        RootViewController& root = makeControllerWithAnswers();
        receiveNewApp(root);
        root.setScene(4);
        root.dialogAdInit();
        seconds(0.6);
        ASSERT_TRUE(root.getAdDialog()->hasContent());
        UserDefaultAccess::setString(RemoteKeys::kStoreNewsType, c.newsType);
        UserDefaultAccess::setInt(RemoteKeys::kStoreLaunchCount, 3);
        // rawValueFor gives the raw random value that the controller's 0–100 draw turns into c.r,
        // so the branch taken is fixed.
        VelmorViewController::setRandomSource(
            [&] { return VelmorViewController::rawValueFor(0, 100, c.r); });
        root.showPopupAd();
        // Every case counts the launch, 3 → 4, whichever promotion follows.
        EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, -1), 4);
        EXPECT_EQ(alertTitles().size(), c.dialogAtOnce ? 1u : 0u);
        seconds(0.15);
        EXPECT_EQ(root.getAdDialog()->getShownCount(), (c.dialogAtOnce || c.dialogLater) ? 1 : 0);
        seconds(3.0);
        const std::vector<std::string> titles = alertTitles();
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "お知らせ"), c.popUp ? 1 : 0);
        // Closing everything now means the next case starts with no alerts.
        closeAlerts();
    }
}

// Before receiveNewApp there is no message, so showNewPopup shows nothing. Afterwards it shows the
// message with "いいえ" at index 0 and "はい" at index 1. Only "はい" opens the store link, and it
// records a POPUP_TAP_YES event in analytics.jsonl.
TEST_F(PromotionsTest, TheNewAppPopUpAnswers)
{
    serveNewApp();
    RootViewController& root = makeControllerWithAnswers();
    root.showNewPopup();
    EXPECT_TRUE(alertTitles().empty()) << "no message: nothing";
    receiveNewApp(root);
    // Index 0 is pressed first, then index 1. The single URL expected below proves the first press
    // opened nothing.
    for (int button : {0, 1})
    {
        SCOPED_TRACE(button);
        root.showNewPopup();
        std::vector<OverlayAlert*> alerts = OverlayAlert::alertsIn(host());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->getMessage(), "新作「ヴェルモア」配信中");
        EXPECT_EQ(alerts[0]->getButton(0)->getTitle(), "いいえ");
        EXPECT_EQ(alerts[0]->getButton(1)->getTitle(), "はい");
        alerts[0]->getButton(button)->press();
        frames(1);
    }
    EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://store.example/velmor"});
    const std::string events = readFile(ShellRecords::pathOf("analytics.jsonl"));
    EXPECT_NE(events.find("\"event\":\"POPUP_TAP_YES:ヴェルモア\""), std::string::npos) << events;
}

// Filling is turned off, so the dialog never gets content and showDialogAd can only keep retrying.
// At scene 0 it does not try at all. At scene 2 it tries until its accumulated wait passes 5 s,
// then stops. Because that wait is never reset, a later call tries once and stops again.
TEST_F(PromotionsTest, TheDialogWaitsOnlyOffTheCommonLayoutAndGivesUpForGood)
{
    ShellSettings::get().fill.adDialog = false;
    RootViewController& root = makeController();
    root.dialogAdInit();
    root.showDialogAd();
    EXPECT_EQ(root.getDialogAdTries(), 0) << "scene 0: nothing";
    root.setScene(2);
    root.showDialogAd();
    seconds(6.0);
    // 6 s of retries should give 49 to 51 tries, with the accumulated wait at 5 s or more.
    EXPECT_GE(root.getDialogAdTries(), 49);
    EXPECT_LE(root.getDialogAdTries(), 51);
    EXPECT_GE(root.getDialogAdWaitTime(), 5.0f);
    const int tries = root.getDialogAdTries();
    root.showDialogAd();
    seconds(1.0);
    EXPECT_EQ(root.getDialogAdTries(), tries + 1) << "the wait is never reset: one more try";
    EXPECT_EQ(root.getAdDialog()->getShownCount(), 0);
}

} // namespace
