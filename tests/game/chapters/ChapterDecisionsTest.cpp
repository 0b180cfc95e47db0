// The route decision of act 17 and the three branch letters, over every 32-bit total.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "chapters/ChapterDecisions.h"

namespace {

// The 32-bit extremes check that totals at both ends of the range still fall on the right side of
// each minimum.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

} // namespace

TEST(ChapterDecisions, RouteByTheFirstThresholdThatHolds)
{
    // Fields run Anubis, Medjed, Horus, the reverse of decideRoute's arguments. Routes are tried
    // 3, 2, 1: {7, 9, 10} gives 3 because Anubis 7 reaches route 3's minimum first though Horus is
    // higher; {6, 7, 10} gives 2 through Medjed 7; {6, 6, 5} meets none and gives 0.
    struct Case
    {
        std::int32_t anubis, medjed, horus;
        int route;
    };
    const Case cases[] = {
        {7, 9, 10, 3},   {6, 7, 10, 2},   {6, 6, 6, 1},     {6, 6, 5, 0},
        {0, 0, 0, 0},    {-1, -1, -1, 0}, {7, 7, 6, 3},     {6, 7, 6, 2},
        {kMin, kMin, kMin, 0},            {kMax, kMax, kMax, 3},
        {kMin, kMax, kMax, 2},            {kMin, kMin, kMax, 1},
        {kMin, 6, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideRoute(c.horus, c.medjed, c.anubis), c.route)
            << c.anubis << "/" << c.medjed << "/" << c.horus;
}

TEST(ChapterDecisions, EachThresholdIsExactlyItsMinimum)
{
    const ScriptSpan<RouteThreshold> thresholds = routeThresholds();
    ASSERT_EQ(thresholds.size, 3u);
    EXPECT_EQ(thresholds[0].route, 3);
    EXPECT_EQ(thresholds[1].route, 2);
    EXPECT_EQ(thresholds[2].route, 1);
    for (const RouteThreshold& t : thresholds)
    {
        // Index 0 is unused so route numbers index directly: Horus is route 1, Medjed 2, Anubis 3,
        // in decideRoute's argument order.
        std::int32_t points[4] = {0, 0, 0, 0};
        points[t.route] = t.minimum;
        EXPECT_EQ(decideRoute(points[1], points[2], points[3]), t.route) << t.route;
        // One below the minimum, with the other totals 0, gives 0, which also needs every minimum
        // above 0.
        points[t.route] = t.minimum - 1;
        EXPECT_EQ(decideRoute(points[1], points[2], points[3]), 0) << t.route;
    }
    EXPECT_EQ(thresholds[0].minimum, 7);
    EXPECT_EQ(thresholds[1].minimum, 7);
    EXPECT_EQ(thresholds[2].minimum, 6);
}

TEST(ChapterDecisions, BranchLettersByEachRoutesOwnLimit)
{
    struct Case
    {
        int route;
        std::int32_t points;
        const char* letter;
    };
    // Each route turns at its own limit: route 1 from a to b at 100, route 2 from b to a at 200,
    // route 3 from b to a at 100.
    const Case cases[] = {
        {1, 99, "a"},   {1, 100, "b"},  {1, -5, "a"},   {1, 0, "a"},
        {1, kMin, "a"}, {1, kMax, "b"}, {2, 199, "b"},  {2, 200, "a"},
        {2, kMin, "b"}, {2, kMax, "a"}, {3, 99, "b"},   {3, 100, "a"},
        {3, kMin, "b"}, {3, kMax, "a"},
    };
    for (const Case& c : cases)
    {
        const char* letter = branchLetter(c.route, c.points);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(std::string(letter), c.letter) << c.route << " " << c.points;
    }
    // Routes outside 1 to 3 have no rule and give null.
    for (int route : {0, 4, -1})
        EXPECT_EQ(branchLetter(route, 100), nullptr) << route;
}

TEST(ChapterDecisions, BranchRulesAgreeWithTheirLimits)
{
    ASSERT_EQ(branchRules().size, 3u);
    for (const BranchRule& rule : branchRules())
    {
        // above is the last total of letterElse and above + 1 the first of letterAbove, so each
        // rule's own numbers pin its turning point.
        EXPECT_EQ(std::string(branchLetter(rule.route, rule.above)), rule.letterElse);
        EXPECT_EQ(std::string(branchLetter(rule.route, rule.above + 1)), rule.letterAbove);
        EXPECT_NE(std::string(rule.letterAbove), rule.letterElse);
    }
}
