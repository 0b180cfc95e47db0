#include "support/game/GameSeams.h"

#include "story/GameRandom.h"
#include "story/WallClock.h"

namespace e2d_test {

VirtualWallClock::VirtualWallClock(std::int64_t epochSeconds) : _clock(0)
{
    WallClock::useVirtual(&_clock, epochSeconds);
}

VirtualWallClock::~VirtualWallClock()
{
    WallClock::useSystem();
}

void VirtualWallClock::advance(std::int64_t seconds)
{
    // The virtual clock counts microseconds.
    _clock.advance(seconds * 1000000);
}

std::int64_t VirtualWallClock::now() const
{
    return WallClock::now();
}

SeededGameRandom::SeededGameRandom(std::uint32_t seed)
{
    GameRandom::seedForTesting(seed);
}

SeededGameRandom::~SeededGameRandom()
{
    GameRandom::reseed();
}

} // namespace e2d_test
