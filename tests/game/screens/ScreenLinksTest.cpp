// The links to the screens built elsewhere: an empty link opens nothing and says so once; an
// installed one is used until the product's links come back. The share text.
#include <gtest/gtest.h>

#include "screens/ScreenLinks.h"
#include "screens/ShareText.h"
#include "support/LogLines.h"
#include "support/game/ScreenDoubles.h"

namespace {

using namespace e2d_test;

TEST(ScreenLinksTest, AnEmptyLinkOpensNothingWithOneLogLine)
{
    ScreenLinks::Links empty;
    // A default Links has every entry empty. Installing it replaces the links that all later calls
    // use.
    ScreenLinks::install(empty);
    LogLines log;
    EXPECT_EQ(ScreenLinks::createTitleMenu(), nullptr);
    EXPECT_EQ(ScreenLinks::createLoading(nullptr), nullptr);
    EXPECT_EQ(ScreenLinks::createMascot("main_medjed.png", 1), nullptr);
    EXPECT_EQ(ScreenLinks::createSettings(), nullptr);
    EXPECT_EQ(ScreenLinks::createHelp(4), nullptr);
    EXPECT_EQ(ScreenLinks::createItemScreen(nullptr), nullptr);
    // Seven calls give six log lines: the store query adds none.
    EXPECT_EQ(ScreenLinks::getStoreScreen(nullptr), nullptr) << "no screen: no question";
    EXPECT_EQ(log.lines().size(), 6u) << log.joined();
    // Each empty link logs once for each call, so the help line appears exactly once.
    EXPECT_EQ(log.countContaining("ScreenLinks: no help screen is linked; nothing is opened"), 1);
    // The installed links are shared by every later test, so the product's links must go back in.
    ScreenLinks::restoreProductLinks();
}

TEST(ScreenLinksTest, DoublesStandInUntilTheyGo)
{
    {
        // While the doubles are in scope, all seven links are filled.
        ScreenDoubles doubles;
        for (bool linked : {static_cast<bool>(ScreenLinks::current().titleMenu),
                            static_cast<bool>(ScreenLinks::current().loading),
                            static_cast<bool>(ScreenLinks::current().mascot),
                            static_cast<bool>(ScreenLinks::current().settings),
                            static_cast<bool>(ScreenLinks::current().help),
                            static_cast<bool>(ScreenLinks::current().itemScreen),
                            static_cast<bool>(ScreenLinks::current().storeQuery)})
            EXPECT_TRUE(linked);
    }
    // Once the doubles are gone, settings matches the product's link again.
    EXPECT_EQ(static_cast<bool>(ScreenLinks::current().settings),
              static_cast<bool>(ScreenLinks::productLinks().settings));
}

TEST(ShareTextTest, TheLineTheHashtagsAndTheLinkOnALineOfItsOwn)
{
    EXPECT_EQ(ShareText::message(), std::string("我正在玩的就是这个神作！Sunmir！") +
                                        "\n#Velmor #Sunmir！" + "\n" + ShareText::kLink);
    EXPECT_EQ(std::string(ShareText::kLink).rfind("https://", 0), 0u);
    EXPECT_NE(std::string(ShareText::kLink).find("example.com"), std::string::npos);
}

} // namespace
