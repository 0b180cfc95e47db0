/*
 * Tests the root view controller's banner chain: which network the stored banner type asks first,
 * how failing networks fall back, how a filled network shows its placeholder in the banner
 * container, and when the platform banner, used without the icon-ad flag, gives way. Each case
 * makes a new controller through ControllerFixture and advances frames or seconds so requests and
 * fallbacks happen. getBannerRequests lists the networks asked, in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "base/ShellSettings.h"
#include "overlay/OverlayHost.h"
#include "overlay/PlaceholderAdView.h"
#include "services/PlaceholderBanner.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"
#include "support/LogLines.h"
#include "support/shell/ControllerFixture.h"

namespace {

using namespace e2d_test;

using BannerTest = ControllerFixture;

TEST_F(BannerTest, FailingNetworksFallBackWithoutGoingRound)
{
    const struct
    {
        const char* type;
        std::vector<std::string> chain;
    } cases[] = {
        {"S", {"S", "N", "I"}},
        {"I", {"I", "N", "I"}},
        {"N", {"N", "I"}},
        {"(null)", {"N", "I"}},
        {"", {"N", "I"}},
        {"X", {"N", "I"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ShellSettings::ClientFill& fill = ShellSettings::get().fill;
        fill.bannerMediation = fill.bannerN = fill.bannerI = false;
        UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, c.type);
        RootViewController& root = makeController();
        root.setIconAdFlagForTesting(true);
        LogLines log;
        root.attachAd();
        frames(6);
        EXPECT_EQ(root.getBannerRequests(), c.chain);
        // The log names the stored type as written, even when the chain does not start with it.
        EXPECT_EQ(log.countContaining(std::string("bannerType = ") + c.type), 1) << log.joined();
        EXPECT_EQ(log.countContaining("banner I: spot failed (7)"),
                  static_cast<int>(std::count(c.chain.begin(), c.chain.end(), "I")));
        if (std::string(c.type) == "S")
        {
            EXPECT_TRUE(root.getMediationBanner()->isStopped());
        }
        // N is in every chain, so its failed view is stopped in every case.
        EXPECT_TRUE(root.getNetworkNBanner()->isStopped()) << "network N's failed view is paused";
    }
}

TEST_F(BannerTest, AFillingNetworkShowsInTheContainer)
{
    const struct
    {
        const char* type;
        const char* network;
    } cases[] = {{"S", "S"}, {"G", "G"}, {"I", "I"}, {"N", "N"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, c.type);
        RootViewController& root = makeController();
        root.setIconAdFlagForTesting(true);
        root.attachAd();
        frames(2);
        EXPECT_EQ(root.getBannerRequests(), std::vector<std::string>{c.network});
        std::vector<std::string> shown;
        for (OverlayView* view : root.getBannerAdView()->getSubviews())
        {
            auto* ad = dynamic_cast<PlaceholderAdView*>(view);
            if (ad != nullptr && !ad->isHidden())
                shown.push_back(ad->getCaption());
        }
        EXPECT_EQ(shown, std::vector<std::string>{std::string(c.network) + " · banner"});
    }
}

TEST_F(BannerTest, NetworkGIsAttachedOnce)
{
    UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, "G");
    RootViewController& root = makeController();
    root.setIconAdFlagForTesting(true);
    root.attachAd();
    // Attaching the banner again to the same view after attachAd makes no second G request and
    // adds no second subview.
    root.attachBannerAd(root.getBannerAdView());
    frames(2);
    EXPECT_EQ(root.getBannerRequests(), std::vector<std::string>{"G"});
    EXPECT_EQ(root.getBannerAdView()->getSubviews().size(), 1u);
}

TEST_F(BannerTest, WithoutTheFlagThePlatformBannerStandsUntilItsNextLoadAfterTheFlag)
{
    // The flag is left clear, so the controller asks only for the platform banner.
    UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, "I");
    RootViewController& root = makeController();
    LogLines log;
    root.attachAd();
    frames(2);
    ASSERT_NE(root.getPlatformBanner(), nullptr);
    EXPECT_EQ(root.getBannerRequests(), std::vector<std::string>{"iAd"});
    EXPECT_FALSE(root.getPlatformBanner()->getView()->isHidden());
    EXPECT_EQ(log.countContaining("iAdあるよ"), 1);

    // Its next load with the flag still clear: nothing changes.
    seconds(PlaceholderBanner::kRefreshSeconds + 0.1);
    ASSERT_NE(root.getPlatformBanner(), nullptr);
    EXPECT_EQ(root.getBannerRequests(), std::vector<std::string>{"iAd"});

    // The flag came (the new-app answer); the platform banner gives way at its next load only.
    root.setIconAdFlagForTesting(true);
    seconds(1.0);
    EXPECT_NE(root.getPlatformBanner(), nullptr);
    // One further refresh interval after the flag is set removes the platform banner and requests
    // the stored type I.
    seconds(PlaceholderBanner::kRefreshSeconds);
    EXPECT_EQ(root.getPlatformBanner(), nullptr);
    EXPECT_EQ(root.getBannerRequests(), (std::vector<std::string>{"iAd", "I"}));
    frames(2);
    ASSERT_EQ(root.getBannerAdView()->getSubviews().size(), 1u);
    EXPECT_EQ(dynamic_cast<PlaceholderAdView*>(root.getBannerAdView()->getSubviews()[0])
                  ->getCaption(),
              "I · banner");
}

TEST_F(BannerTest, APlatformBannerWithoutAnAdIsTransparent)
{
    // With the platform banner's fill off its view stays hidden and one no-ad line is logged.
    ShellSettings::get().fill.iAd = false;
    RootViewController& root = makeController();
    LogLines log;
    root.attachAd();
    frames(2);
    EXPECT_TRUE(root.getPlatformBanner()->getView()->isHidden());
    EXPECT_EQ(log.countContaining("iAdないよ"), 1);
}

} // namespace
