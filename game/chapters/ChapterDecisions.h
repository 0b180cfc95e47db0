#pragma once

#include <cstdint>

#include "chapters/ChapterScript.h"

/**
 * The two decisions that steer the story by the affection points: the route that the last common
 * act opens, and the branch letter that each route's first chapter picks. Both are total over
 * every 32-bit total, negative ones included.
 */

/** A route is taken when its points are at least `minimum`; the rows are tried in order. */
struct RouteThreshold
{
    int route;
    int minimum;
};

/** Anubis (3) at 7, then Medjed (2) at 7, then Horus (1) at 6. */
ScriptSpan<RouteThreshold> routeThresholds();

/** The route whose threshold holds first; 0 when none does. */
int decideRoute(std::int32_t horusPoints, std::int32_t medjedPoints, std::int32_t anubisPoints);

/** A route's letter: `letterAbove` when its own points are above `above`, else `letterElse`. */
struct BranchRule
{
    int route;
    int above;
    const char* letterAbove;
    const char* letterElse;
};

/** Horus: above 99 "b"; Medjed: above 199 "a"; Anubis: above 99 "a". */
ScriptSpan<BranchRule> branchRules();

/** "a" or "b" for the route's points; null for a number that names no route. */
const char* branchLetter(int route, std::int32_t points);
