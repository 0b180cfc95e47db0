/*
 * Exercises the interstitial and rectangle ad managers against the shell's placeholder networks,
 * on a GL fixture that draws real frames. Interstitial tests write the ad layout (frequency, type,
 * rank) into the user defaults before each show. They judge the result by the captured log lines
 * and by the titles of overlay sheets left on the host, and close those sheets so the next case
 * starts with none. Rectangle tests write the normal and end types, load, and then inspect the two
 * containers the manager exposes: their frames, hidden state, subviews and drawn pixels. Fill
 * switches in ShellSettings make a network answer with no ad.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ShellSettings.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/PlaceholderAdView.h"
#include "services/InterstitialAdManager.h"
#include "services/InterstitialNetworkGHelper.h"
#include "services/InterstitialNetworkIHelper.h"
#include "services/InterstitialNetworkNHelper.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"
#include "support/LogLines.h"
#include "support/shell/OverlayProbe.h"
#include "support/shell/ShellGLFixture.h"

namespace {

using namespace e2d_test;

// Adds helpers that set the three layout keys and that read or dismiss the sheets a shown
// interstitial leaves on the overlay host.
class InterstitialTest : public ShellGLFixture
{
protected:
    // All three keys are written on every call, so no value from an earlier case carries over; the
    // rank defaults to the string "(null)", which the tests use as "no rank".
    void setLayout(int frequency, const std::string& type, const std::string& rank = "(null)")
    {
        UserDefaultAccess::setInt(RemoteKeys::kStoreAdSplashFrequency, frequency);
        UserDefaultAccess::setString(RemoteKeys::kStoreAdSplashType, type);
        UserDefaultAccess::setString(RemoteKeys::kStoreAdSplashTypeRank, rank);
    }

    // An empty result means no interstitial sheet is up; titles come in the order viewsOfType
    // returns the sheets.
    std::vector<std::string> sheetTitles()
    {
        std::vector<std::string> titles;
        for (OverlaySheet* sheet : viewsOfType<OverlaySheet>(host()))
            titles.push_back(sheet->getTitle());
        return titles;
    }

    // Each sheet found must have a "Close" button, since the result of getButton is pressed
    // directly.
    void closeSheets()
    {
        for (OverlaySheet* sheet : viewsOfType<OverlaySheet>(host()))
            sheet->getButton("Close")->press();
    }
};

TEST_F(InterstitialTest, FrequencyDecidesWhichCountsShow)
{
    // One load serves every case; each show in the loop uses the networks already loaded.
    InterstitialAdManager::loadInterstitialAd();
    // With frequency 3 the counts 0, 3, 6 and -1 show and 1 and 2 do not; with frequency 0 only
    // count 0 shows.
    const struct
    {
        int frequency;
        int count;
        bool shows;
    } cases[] = {
        {3, 0, true}, {3, 1, false}, {3, 2, false}, {3, 3, true},
        {3, 6, true}, {3, -1, true}, {0, 5, false}, {0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("f " + std::to_string(c.frequency) + " count " + std::to_string(c.count));
        setLayout(c.frequency, "I");
        LogLines log;
        InterstitialAdManager::showInterstitialAdWithCount(c.count);
        // A shown ad logs exactly one "splashType:I" line and leaves exactly one sheet; a skipped
        // one leaves neither.
        EXPECT_EQ(log.countContaining("splashType:I"), c.shows ? 1 : 0) << log.joined();
        EXPECT_EQ(sheetTitles().size(), c.shows ? 1u : 0u);
        // Closing here keeps this case's sheet out of the next case's count.
        closeSheets();
    }
}

TEST_F(InterstitialTest, TheTypeChoosesTheNetworkWithItsLines)
{
    InterstitialAdManager::loadInterstitialAd();
    // Each known type lists its exact log lines in order, N adding its show result 0; the unknown
    // types "(null)" and "X" log only the splashType line and put up no sheet.
    const struct
    {
        const char* type;
        std::vector<std::string> lines;
        const char* sheet;
    } cases[] = {
        {"I", {"splashType:I", "showAdSplash:I"}, "interstitial · network I"},
        {"N", {"splashType:N", "showAdSplash:N", "interstitial N: show result 0"},
         "interstitial · network N"},
        {"G", {"splashType:G", "showAdSplash:G"}, "interstitial · network G"},
        {"(null)", {"splashType:(null)"}, nullptr},
        {"X", {"splashType:X"}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        setLayout(1, c.type);
        LogLines log;
        InterstitialAdManager::showInterstitialAdWithCount(0);
        std::vector<std::string> lines;
        for (const std::string& line : log.lines())
            lines.push_back(line.substr(0, line.size() - 1)); // without the newline
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(sheetTitles(), c.sheet != nullptr ? std::vector<std::string>{c.sheet}
                                                    : std::vector<std::string>{});
        // Started just before the close, this capture holds only what closing the sheets writes.
        LogLines closing;
        closeSheets();
        if (std::string(c.type) == "I")
        {
            EXPECT_EQ(closing.countContaining("interstitial I: closed"), 1);
        }
    }
}

TEST_F(InterstitialTest, TheRankShowsWheneverTheFrequencyIsNotZero)
{
    InterstitialAdManager::loadInterstitialAd();
    setLayout(0, "I", "G");
    // With frequency 0, showInterstitialAdEveryTime writes nothing at all.
    LogLines none;
    InterstitialAdManager::showInterstitialAdEveryTime();
    EXPECT_TRUE(none.lines().empty());
    // Frequency -2 is not zero, so the show goes to the rank type G instead of the splash type I:
    // both rank lines appear once and the only sheet is G's.
    setLayout(-2, "I", "G");
    LogLines log;
    InterstitialAdManager::showInterstitialAdEveryTime();
    EXPECT_EQ(log.countContaining("AdSplashTypeRank:G"), 1);
    EXPECT_EQ(log.countContaining("showAdSplashRank:G"), 1);
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"interstitial · network G"}));
}

TEST_F(InterstitialTest, ReleaseTwiceOrBeforeAnyLoadIsHarmless)
{
    InterstitialAdManager::releaseInterstitialAd();
    InterstitialAdManager::releaseInterstitialAd();
    EXPECT_FALSE(InterstitialNetworkIHelper::isStarted());
    InterstitialAdManager::loadInterstitialAd();
    // The load readies G's interstitial, which the release below takes away.
    EXPECT_TRUE(InterstitialNetworkGHelper::hasInterstitial());
    setLayout(1, "N");
    InterstitialAdManager::showInterstitialAdWithCount(0);
    ASSERT_EQ(sheetTitles().size(), 1u);
    InterstitialAdManager::releaseInterstitialAd();
    // N's sheet is taken away; G's interstitial is gone; I and N stay started.
    EXPECT_TRUE(sheetTitles().empty());
    EXPECT_FALSE(InterstitialNetworkGHelper::hasInterstitial());
    EXPECT_TRUE(InterstitialNetworkIHelper::isStarted());
    EXPECT_TRUE(InterstitialNetworkNHelper::isStarted());
    // A second release after the first must also do no harm.
    InterstitialAdManager::releaseInterstitialAd();
    setLayout(1, "G");
    // With G's interstitial released, showing type G puts up no sheet.
    InterstitialAdManager::showInterstitialAdWithCount(0);
    EXPECT_TRUE(sheetTitles().empty());
}

TEST_F(InterstitialTest, FailureTexts)
{
    // The status decides the suffix differently per code: code 0 gets the "next ad ready" suffix
    // with status 1, code 1 with status 0. Codes 2 and 5 share one text, and codes outside 0 to 8,
    // such as -1, share the text of code 8.
    const struct
    {
        int failure;
        int status;
        const char* text;
    } cases[] = {
        {0, 0, "interstitial I: パラメーターエラー"},
        {0, 1, "interstitial I: パラメーターエラー：次の広告が準備済み"},
        {1, 1, "interstitial I: 権限エラー"},
        {1, 0, "interstitial I: 権限エラー：次の広告が準備済み"},
        {2, 1, "interstitial I: 不明エラー"},
        {5, 1, "interstitial I: 不明エラー"},
        {3, 1, "interstitial I: ネットワーク未接続"},
        {4, 1, "interstitial I: ネットワークエラー"},
        {6, 1, "interstitial I: 広告表示準備未完了"},
        {7, 1, "interstitial I: 広告切れ"},
        {8, 1, "interstitial I: その他エラー"},
        {-1, 1, "interstitial I: その他エラー"},
    };
    // failureText is a static mapping, so no load is needed for these checks.
    for (const auto& c : cases)
        EXPECT_EQ(InterstitialNetworkIDelegate::failureText(c.failure, c.status), c.text)
            << c.failure << " " << c.status;
}

TEST_F(InterstitialTest, ANetworkWithoutFillReportsItsFailure)
{
    ShellSettings::get().fill.interstitialI = false;
    ShellSettings::get().fill.interstitialN = false;
    LogLines log;
    InterstitialAdManager::loadInterstitialAd();
    EXPECT_EQ(log.countContaining("interstitial I: 広告切れ"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("interstitial N: request failed"), 1);
    setLayout(1, "I");
    InterstitialAdManager::showInterstitialAdWithCount(0);
    EXPECT_EQ(log.countContaining("interstitial I: 広告表示準備未完了"), 1);
    setLayout(1, "N");
    InterstitialAdManager::showInterstitialAdWithCount(0);
    EXPECT_EQ(log.countContaining("interstitial N: show result 1"), 1);
    EXPECT_TRUE(sheetTitles().empty());
}

// Sets the keys that choose the network for the normal rectangle and for the end rectangle.
class RectangleTest : public ShellGLFixture
{
protected:
    void setTypes(const std::string& normal, const std::string& end)
    {
        UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleType, normal);
        UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleTypeEnd, end);
    }
};

// Before any load there are no containers, so show, end show and release all leave the host
// without subviews.
TEST_F(RectangleTest, ShowBeforeLoadDoesNothing)
{
    RectangleAdManager::showRectangleAd(true);
    RectangleAdManager::showRectangleEndAd(true);
    RectangleAdManager::releaseRectangleAd();
    EXPECT_EQ(RectangleAdManager::getNormalContainer(), nullptr);
    EXPECT_TRUE(host()->getSubviews().empty());
}

// After the load the normal container is hidden, and showRectangleAd(true) shows it only once the
// root's icon-ad flag is set.
TEST_F(RectangleTest, ShownOnlyWithTheIconAdFlag)
{
    setTypes("N", "(null)");
    RectangleAdManager::loadRectangleAd();
    OverlayView* normal = RectangleAdManager::getNormalContainer();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->isHidden());
    RectangleAdManager::showRectangleAd(true);
    EXPECT_TRUE(normal->isHidden());
    root().setIconAdFlag(true);
    RectangleAdManager::showRectangleAd(true);
    EXPECT_FALSE(normal->isHidden());
    // Frames are drawn before reading pixels so the placeholder is on screen.
    frames();
    // The 300 × 250 placeholder at (10, 50) on the 320-point screen.
    const e2d::Color4B n = PlaceholderAdView::colourOf("N");
    const Rgba blue{n.r, n.g, n.b, 255};
    // The box covers x 10 to 309 and y 50 to 299: (10, 52) and (309, 299) lie inside it, while (9,
    // 60) is one column left of it and (100, 300) one row below it.
    EXPECT_TRUE(pixelIs(10, 52, blue));
    EXPECT_TRUE(pixelIs(309, 299, blue));
    EXPECT_FALSE(pixelIs(9, 60, blue));
    EXPECT_FALSE(pixelIs(100, 300, blue));
    // Passing false hides the container again whatever the flag says.
    RectangleAdManager::showRectangleAd(false);
    EXPECT_TRUE(normal->isHidden());

    // "(null)" for the end: its container exists, empty; showing it shows an empty area.
    OverlayView* end = RectangleAdManager::getEndContainer();
    ASSERT_NE(end, nullptr);
    RectangleAdManager::showRectangleEndAd(true);
    EXPECT_FALSE(end->isHidden());
    EXPECT_TRUE(end->getSubviews().empty());
    // Only the normal N rectangle counts as a client; the "(null)" end adds none.
    EXPECT_EQ(RectangleAdManager::getClientCount(), 1);
}

// For each width the containers span the whole host at y 50 with height 250, and the one 300-wide
// ad is centred: at width 426 its x is (426 − 300) / 2 = 63, at 320 it is 10.
TEST_F(RectangleTest, FramesAtVisibleWidths)
{
    for (float width : {320.0f, 426.0f})
    {
        SCOPED_TRACE(width);
        // The host frame is set before each load so the containers are built at that width.
        host()->setFrame(e2d::Rect(0, 0, width, 568));
        setTypes("G", "I");
        RectangleAdManager::loadRectangleAd();
        for (OverlayView* container :
             {RectangleAdManager::getNormalContainer(), RectangleAdManager::getEndContainer()})
        {
            EXPECT_EQ(container->getFrame().origin.y, 50.0f);
            EXPECT_EQ(container->getFrame().size.width, width);
            EXPECT_EQ(container->getFrame().size.height, 250.0f);
            const std::vector<OverlayView*> ads = container->getSubviews();
            ASSERT_EQ(ads.size(), 1u);
            EXPECT_EQ(ads[0]->getFrame().origin.x, (width - 300.0f) * 0.5f);
            EXPECT_EQ(ads[0]->getFrame().origin.y, 0.0f);
            EXPECT_EQ(ads[0]->getFrame().size.width, 300.0f);
        }
    }
}

// G's placeholder is paused after the load and is resumed and paused again by showRectangleAd;
// with G and N loaded the manager has two clients.
TEST_F(RectangleTest, GsRefreshPauseShowsOnItsPlaceholderAndReleaseKeepsTheContainers)
{
    root().setIconAdFlag(true);
    setTypes("G", "N");
    RectangleAdManager::loadRectangleAd();
    auto* g = dynamic_cast<PlaceholderAdView*>(RectangleAdManager::getNormalContainer()->getSubviews()[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getCaption(), "G · rectangle");
    EXPECT_TRUE(g->isPaused());
    RectangleAdManager::showRectangleAd(true);
    EXPECT_FALSE(g->isPaused());
    RectangleAdManager::showRectangleAd(false);
    EXPECT_TRUE(g->isPaused());
    EXPECT_EQ(RectangleAdManager::getClientCount(), 2);

    RectangleAdManager::releaseRectangleAd();
    // Release drops the client count to zero.
    EXPECT_EQ(RectangleAdManager::getClientCount(), 0);
    // Without its manager nothing resumes G any more; the views stay where they were.
    RectangleAdManager::showRectangleAd(true);
    EXPECT_TRUE(g->isPaused());
    EXPECT_FALSE(RectangleAdManager::getNormalContainer()->isHidden());
    EXPECT_EQ(RectangleAdManager::getNormalContainer()->getSubviews().size(), 1u);
}

// Each load builds a new pair of containers, so two loads leave 2 × 2 = 4 host subviews; the first
// normal container stays on the host, hidden.
TEST_F(RectangleTest, ASecondLoadLeavesTheEarlierContainersHidden)
{
    setTypes("I", "I");
    RectangleAdManager::loadRectangleAd();
    OverlayView* first = RectangleAdManager::getNormalContainer();
    RectangleAdManager::loadRectangleAd();
    EXPECT_NE(RectangleAdManager::getNormalContainer(), first);
    EXPECT_EQ(host()->getSubviews().size(), 4u);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(first->getParent(), host());
}

TEST_F(RectangleTest, ANetworkWithoutFillLeavesAnEmptyArea)
{
    // With N's fill off, the load logs one "no ad" line and the normal container is left with no
    // subview.
    ShellSettings::get().fill.rectangleN = false;
    setTypes("N", "N");
    LogLines log;
    RectangleAdManager::loadRectangleAd();
    EXPECT_EQ(log.countContaining("rectangle N (rectangle): no ad"), 1) << log.joined();
    EXPECT_TRUE(RectangleAdManager::getNormalContainer()->getSubviews().empty());
}

} // namespace
