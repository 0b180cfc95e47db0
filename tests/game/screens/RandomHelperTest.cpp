/*
 * Checks RandomHelper::getRandomByWeight under a seeded game random source. When only one index
 * has weight, or none has, the answer is fixed. An empty count, a negative count or a null table
 * gives 0. A 1:3 table splits 40000 draws close to one quarter, and three INT_MAX weights split
 * draws about evenly.
 */
#include <gtest/gtest.h>

#include <climits>

#include "screens/RandomHelper.h"
#include "support/game/GameSeams.h"

namespace {

using namespace e2d_test;

TEST(RandomHelperTest, FixedAnswers)
{
    SeededGameRandom seed(7);
    const int oneWeight[] = {0, 5, 0};
    const int noWeight[] = {0, 0, 0};
    // Once -5 counts as 0, only index 2 has positive weight.
    const int negative[] = {-5, 0, 3};
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(RandomHelper::getRandomByWeight(oneWeight, 3), 1);
        EXPECT_EQ(RandomHelper::getRandomByWeight(noWeight, 3), 0);
        EXPECT_EQ(RandomHelper::getRandomByWeight(negative, 3), 2) << "a negative weight counts as 0";
    }
    EXPECT_EQ(RandomHelper::getRandomByWeight(oneWeight, 0), 0);
    EXPECT_EQ(RandomHelper::getRandomByWeight(oneWeight, -1), 0);
    EXPECT_EQ(RandomHelper::getRandomByWeight(nullptr, 3), 0);
}

TEST(RandomHelperTest, ChoicesFollowTheWeights)
{
    SeededGameRandom seed(2024);
    const int weights[] = {1, 3};
    int counts[2] = {0, 0};
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i)
        ++counts[RandomHelper::getRandomByWeight(weights, 2)];
    // 10000 expected for the first; the bound is well over four standard deviations (87).
    EXPECT_NEAR(counts[0], kDraws / 4, 400);
    EXPECT_EQ(counts[0] + counts[1], kDraws);
}

TEST(RandomHelperTest, HugeWeightsAreSummedWithoutOverflow)
{
    SeededGameRandom seed(11);
    // The three weights sum to about 6.4 billion, which is past an int; each should win near a
    // third of the 3000 draws, and the zero weight never.
    const int weights[] = {INT_MAX, INT_MAX, INT_MAX, 0};
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3000; ++i)
        ++counts[RandomHelper::getRandomByWeight(weights, 4)];
    EXPECT_EQ(counts[3], 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(counts[i], 1000, 150) << i;
}

} // namespace
