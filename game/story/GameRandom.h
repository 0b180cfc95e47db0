#pragma once

#include <cstdint>

/**
 * The game's one source of random numbers (weighted choices, the shake action): uniform unsigned
 * 32-bit values from a Mersenne twister seeded once from the system's random device. Tests seed
 * it to make every draw repeatable. Main thread only.
 */
class GameRandom
{
public:
    /** The next uniform 32-bit value. */
    static std::uint32_t next();

    /** Restarts the sequence from a fixed seed. */
    static void seedForTesting(std::uint32_t seed);
    /** Seeds again from the random device, as at start-up. */
    static void reseed();
};
