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

/** Where the caption of a background or still is written: small, in the top left corner, above
 *  the probe and clear of the message window, the characters and the hearts panel. */
PixelRect labelBandOf(int width, int height);

} // namespace content
