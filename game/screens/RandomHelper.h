#pragma once

/** A weighted random choice (the store screen picks a video network by the remote weights). */
class RandomHelper
{
public:
    /** Index i with probability weight[i] / sum, drawn from `GameRandom`. Weights come from the
     *  remote configuration: they are summed in 64 bits and a negative one counts as 0. All
     *  zero, a count below 1 or no weights give 0. */
    static int getRandomByWeight(const int* weights, int count);
};
