/*
 * Tests the desktop bridge backend that the game's NativeBridge calls reach. Scene ids show or
 * hide the banner and the two rectangles and slide the banner on or off screen, and a share call
 * shows a sheet whose Post fires a custom event only when a callback was asked for. SetUp sets
 * network N for all three ad slots, makes the controller, and installs a DesktopBridgeBackend
 * built on it. TearDown uninstalls the backend before destroying it, so no bridge call reaches a
 * destroyed backend.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopBridgeBackend.h"
#include "app/RootViewController.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteKeys.h"
#include "services/ShellEvents.h"
#include "story/NativeBridge.h"
#include "story/UserDefaultAccess.h"
#include "support/shell/ControllerFixture.h"
#include "support/shell/OverlayProbe.h"

namespace {

using namespace e2d_test;

// The banner's y on the 568-point screen with a 50-point banner: 518 at the bottom edge, 618 once
// slid fully below.
constexpr float kOnScreen = 568.0f - 50.0f;
constexpr float kBelow = 568.0f + 50.0f;

/** The root view controller with the banner and both rectangles made (network N everywhere),
 *  and the desktop backend installed as the game's. */
class BridgeBackendTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        // If the base SetUp failed fatally, nothing more is built on it.
        ControllerFixture::SetUp();
        if (HasFatalFailure())
            return;
        UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, "N");
        UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleType, "N");
        UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleTypeEnd, "N");
        makeController();
        backend.reset(new DesktopBridgeBackend(&controller()));
        BridgeBackend::install(backend.get());
    }

    void TearDown() override
    {
        BridgeBackend::install(nullptr);
        backend.reset();
        ControllerFixture::TearDown();
    }

    /** The banner and the rectangles as the ad-layout answer makes them. */
    void attachAds(bool iconAd)
    {
        // The flag is set first, then the banner is attached and the rectangles are loaded, and
        // two frames are drawn.
        controller().setIconAdFlagForTesting(iconAd);
        controller().attachAd();
        RectangleAdManager::loadRectangleAd();
        frames(2);
    }

    OverlayView* banner() { return controller().getBannerAdView(); }
    float bannerY() { return banner()->getFrame().origin.y; }
    bool normalShown() { return !RectangleAdManager::getNormalContainer()->isHidden(); }
    bool endShown() { return !RectangleAdManager::getEndContainer()->isHidden(); }

    std::unique_ptr<DesktopBridgeBackend> backend;
};

TEST_F(BridgeBackendTest, EveryScreenIdLaysTheAdsOutAsItsRowSays)
{
    attachAds(true);
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(banner()->getFrame().equals(e2d::Rect(0, kOnScreen, 320, 50)));
    // Id 0 shows only the banner, up; 1 hides it and slides it below; 2 adds the end rectangle; 3
    // is banner only; 4 shows the normal rectangle with the banner hidden but left on screen; 5
    // shows both; 99 keeps the banner shown yet slides it below.
    const struct
    {
        int id;
        bool normal;
        bool end;
        bool banner;
        float yLater; // after 1.1 s: every slide has ended
    } cases[] = {
        {0, false, false, true, kOnScreen},  {1, false, false, false, kBelow},
        {2, false, true, true, kOnScreen},   {3, false, false, true, kOnScreen},
        {4, true, false, false, kOnScreen},  {5, true, false, true, kOnScreen},
        {99, false, false, true, kBelow},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("scene " + std::to_string(c.id));
        // From the common layout, banner up.
        NativeBridge::setScene(0);
        seconds(0.7);
        ASSERT_FLOAT_EQ(bannerY(), kOnScreen);

        NativeBridge::setScene(c.id);
        // Visibility changes at once on the report; only the slide needs the 1.1 s wait.
        EXPECT_EQ(controller().getScene(), c.id);
        EXPECT_EQ(normalShown(), c.normal);
        EXPECT_EQ(endShown(), c.end);
        EXPECT_EQ(!banner()->isHidden(), c.banner);
        seconds(1.1);
        EXPECT_FLOAT_EQ(bannerY(), c.yLater);
    }
}

// Ids 6, 98, 100 and -1 are stored as the scene but change nothing, so scene 5's layout stays for
// all of them.
TEST_F(BridgeBackendTest, OtherIdsAreOnlyStored)
{
    attachAds(true);
    NativeBridge::setScene(5);
    seconds(0.2);
    for (int id : {6, 98, 100, -1})
    {
        SCOPED_TRACE(id);
        NativeBridge::setScene(id);
        EXPECT_EQ(controller().getScene(), id);
        EXPECT_TRUE(normalShown());
        EXPECT_FALSE(endShown());
        EXPECT_FALSE(banner()->isHidden());
        seconds(0.6);
        EXPECT_FLOAT_EQ(bannerY(), kOnScreen);
    }
    // An id that only gets stored keeps a slide of the last real report.
    NativeBridge::setScene(1);
    NativeBridge::setScene(6);
    seconds(1.1);
    EXPECT_FLOAT_EQ(bannerY(), kBelow);
}

TEST_F(BridgeBackendTest, WithoutTheIconAdFlagTheRectanglesStayHidden)
{
    attachAds(false);
    for (int id : {2, 4, 5})
    {
        SCOPED_TRACE(id);
        NativeBridge::setScene(id);
        EXPECT_FALSE(normalShown());
        EXPECT_FALSE(endShown());
    }
}

TEST_F(BridgeBackendTest, OnlyTheLastReportsSlideRuns)
{
    attachAds(true);
    // 1 then 0 within 0.1 s: the hide of the first report would fire after the show of the
    // second and leave the banner below the screen while it is marked shown.
    NativeBridge::setScene(1);
    seconds(0.05);
    NativeBridge::setScene(0);
    seconds(0.7);
    EXPECT_FALSE(banner()->isHidden());
    EXPECT_FLOAT_EQ(bannerY(), kOnScreen);
    // A further second with the banner still up shows the cancelled hide never runs.
    seconds(1.0);
    EXPECT_FLOAT_EQ(bannerY(), kOnScreen) << "the first report's hide never comes";

    // 0 then 99: below.
    NativeBridge::setScene(0);
    seconds(0.05);
    NativeBridge::setScene(99);
    seconds(1.1);
    EXPECT_FLOAT_EQ(bannerY(), kBelow);

    // 99 alone: shown, and half a second later it starts to slide away.
    NativeBridge::setScene(0);
    seconds(0.7);
    NativeBridge::setScene(99);
    EXPECT_FALSE(banner()->isHidden());
    seconds(0.45);
    EXPECT_FLOAT_EQ(bannerY(), kOnScreen);
    seconds(0.6);
    EXPECT_FLOAT_EQ(bannerY(), kBelow);
}

TEST_F(BridgeBackendTest, SharesCallBackOnlyWhenAsked)
{
    int sharePoints = 0;
    // Counts share-point events; the listener is removed at the end because its lambda holds a
    // reference to a local.
    e2d::EventListenerCustom* listener = director()->getEventDispatcher()->addCustomEventListener(
        ShellEvents::kSharePoint, [&](e2d::EventCustom*) { ++sharePoints; });
    for (bool needCallback : {false, true})
    {
        SCOPED_TRACE(needCallback);
        sharePoints = 0;
        NativeBridge::tweetMessage("hello", needCallback);
        frames(2);
        std::vector<OverlaySheet*> sheets = viewsOfType<OverlaySheet>(host());
        ASSERT_EQ(sheets.size(), 1u);
        // Post dismisses the sheet in both cases; only the call with needCallback true fires the
        // event.
        sheets[0]->getButton("Post")->press();
        frames(2);
        EXPECT_EQ(sharePoints, needCallback ? 1 : 0);
        EXPECT_TRUE(viewsOfType<OverlaySheet>(host()).empty());
    }
    director()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
