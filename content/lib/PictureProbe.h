#pragma once

#include <string>

namespace content {

/** A rectangle in pixels, top-left origin. */
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/**
 * Where a picture of the pack holds its flat colourOf(name), by the picture's kind ("background",
 * "still", "character", "overlay", "share", "close", "blank") and size in pixels. Tests read a
 * pixel there to tell which picture is on the screen.
 */
PixelRect probeOf(const std::string& kind, int width, int height);

/** Where the label of a background or still is written (the middle band). */
PixelRect labelBandOf(int width, int height);

} // namespace content
