#pragma once

#include <cstdint>
#include <string>

#include "foundation/time/Clock.h"

namespace e2d {
class HeadlessView;
class Texture2D;
} // namespace e2d

namespace e2d_bench {

/**
 * A director drawing into a small headless view with the 2D projection, on a virtual clock, for
 * the benchmarks that draw. Mesa's rasteriser threads are held to two unless LP_NUM_THREADS says
 * otherwise. The destructor ends the director (its purge runs) and gives the view up.
 */
class HeadlessWorld
{
public:
    HeadlessWorld(int width, int height);
    ~HeadlessWorld();
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    /** False when no GL context could be made; the benchmark then reports an error. */
    bool ready() const { return _view != nullptr; }
    /** The director skips frames of no length: benchmarks that run main loops move it on. */
    e2d::VirtualClock& clock() { return _clock; }

private:
    e2d::VirtualClock _clock{1000000};
    e2d::HeadlessView* _view = nullptr;
};

/** A square texture of one grey shade (premultiplied, opaque), kept by the director's texture
 *  cache under `key`; null when it cannot be made. */
e2d::Texture2D* solidTexture(const std::string& key, int side, std::uint8_t shade = 255);

} // namespace e2d_bench
