/*
 * A single Mersenne twister, built on first use with a seed from the random device, serves every
 * draw; the test seed and reseed reset that same engine.
 */
#include "story/GameRandom.h"

#include <random>

namespace {

std::uint32_t deviceSeed()
{
    std::random_device device;
    return device();
}

std::mt19937& engine()
{
    static std::mt19937 generator(deviceSeed());
    return generator;
}

} // namespace

std::uint32_t GameRandom::next()
{
    return static_cast<std::uint32_t>(engine()());
}

void GameRandom::seedForTesting(std::uint32_t seed)
{
    engine().seed(seed);
}

void GameRandom::reseed()
{
    engine().seed(deviceSeed());
}
