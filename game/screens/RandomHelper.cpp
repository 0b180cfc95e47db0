/*
 * Picks an index by weight: the clamped weights are summed, one draw (two past 2^32) is taken
 * modulo the sum, and the weights are walked down to it.
 */
#include "screens/RandomHelper.h"

#include <algorithm>
#include <cstdint>

#include "story/GameRandom.h"

int RandomHelper::getRandomByWeight(const int* weights, int count)
{
    if (!weights || count < 1)
        return 0;
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += static_cast<std::uint64_t>(std::max(weights[i], 0));
    // One draw covers any total of up to 2^32; larger totals (several huge weights) take two.
    std::uint64_t random = GameRandom::next();
    if (total > UINT32_MAX)
        random = (random << 32) | GameRandom::next();
    std::uint64_t r = total == 0 ? random : random % total;
    for (int i = 0; i < count; ++i)
    {
        const auto weight = static_cast<std::uint64_t>(std::max(weights[i], 0));
        // Weights 2, 0, 3 with r 3: r drops to 1 past index 0, the zero weight is skipped, and 1 <
        // 3 gives index 2.
        if (r < weight)
            return i;
        r -= weight;
    }
    return 0;
}
