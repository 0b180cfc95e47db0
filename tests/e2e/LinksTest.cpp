// The product is built with every screen link and every chapter creator filled.
#include <gtest/gtest.h>

#include "screens/ScreenLinks.h"
#include "story/StageFactory.h"

namespace {

TEST(ProductLinks, EveryScreenLinkIsFilled)
{
    const ScreenLinks::Links links = ScreenLinks::productLinks();
    // Each link goes through its explicit bool conversion, so an empty one fails its own
    // expectation while the rest are still checked.
    EXPECT_TRUE(bool(links.titleMenu));
    EXPECT_TRUE(bool(links.loading));
    EXPECT_TRUE(bool(links.mascot));
    EXPECT_TRUE(bool(links.settings));
    EXPECT_TRUE(bool(links.help));
    EXPECT_TRUE(bool(links.itemScreen));
    EXPECT_TRUE(bool(links.storeQuery));
    EXPECT_TRUE(bool(links.profile));
    EXPECT_TRUE(bool(links.album));
}

TEST(ProductLinks, EveryChapterHasItsCreator)
{
    // Forgetting creators before any lookup makes the checks below start from that state, not from
    // what earlier tests left.
    StageFactory::forgetCreatorsForTesting();
    // ASSERT ends the test on a count other than 32, so the loop never runs over an unexpected key
    // set.
    ASSERT_EQ(StageFactory::keyCount(), 32);
    // A failing key is streamed into the message, naming the chapter without a creator.
    for (int i = 0; i < StageFactory::keyCount(); ++i)
        EXPECT_TRUE(bool(StageFactory::creatorFor(StageFactory::keys()[i]))) << StageFactory::keys()[i];
}

} // namespace
