/*
 * Maps a picture's kind and pixel size to the rectangle where its identifying colour is sampled,
 * and gives the rectangle for its caption.
 */
#include "PictureProbe.h"

namespace content {

PixelRect probeOf(const std::string& kind, int width, int height)
{
    if (kind == "background" || kind == "still" || kind == "share")
        return PixelRect{width / 8, height / 16, width * 3 / 4, height / 8};
    if (kind == "character")
        return PixelRect{width / 2 - 40, height * 70 / 100, 80, 60};
    // The spot is 16×8, placed at fractions of a 560×880 layout; on a 560×880 picture it starts at
    // (222, 286).
    if (kind == "overlay")
        return PixelRect{width * 222 / 560, height * 286 / 880, 16, 8};
    if (kind == "close")
        return PixelRect{width * 8 / 50, height * 22 / 50, width * 6 / 50, height * 6 / 50};
    // Any other kind, "blank" included, is probed over the whole picture.
    return PixelRect{0, 0, width, height};
}

PixelRect labelBandOf(int width, int height)
{
    return PixelRect{width / 40, height / 80, width / 4, height / 28};
}

} // namespace content
