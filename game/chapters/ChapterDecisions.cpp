/*
 * Keeps both decision tables as constant arrays that the deciders scan in row order; the span
 * accessors hand out the same arrays, so editing a row changes what is reported and what is
 * decided.
 */
#include "chapters/ChapterDecisions.h"

namespace {

constexpr RouteThreshold kRouteThresholds[] = {
    {3, 7},
    {2, 7},
    {1, 6},
};

constexpr BranchRule kBranchRules[] = {
    {1, 99, "b", "a"},
    {2, 199, "a", "b"},
    {3, 99, "a", "b"},
};

} // namespace

ScriptSpan<RouteThreshold> routeThresholds()
{
    return kRouteThresholds;
}

// Example: Horus 9, Medjed 7, Anubis 7 gives 3, because the Anubis row is tried first.
int decideRoute(std::int32_t horusPoints, std::int32_t medjedPoints, std::int32_t anubisPoints)
{
    for (const RouteThreshold& threshold : kRouteThresholds)
    {
        const std::int32_t points = threshold.route == 1   ? horusPoints
                                    : threshold.route == 2 ? medjedPoints
                                                           : anubisPoints;
        if (points >= threshold.minimum)
            return threshold.route;
    }
    return 0;
}

ScriptSpan<BranchRule> branchRules()
{
    return kBranchRules;
}

const char* branchLetter(int route, std::int32_t points)
{
    for (const BranchRule& rule : kBranchRules)
    {
        // Only the first row for the route counts: Medjed with 200 points gives "a", with 199
        // gives "b".
        if (rule.route == route)
            return points > rule.above ? rule.letterAbove : rule.letterElse;
    }
    return nullptr;
}
