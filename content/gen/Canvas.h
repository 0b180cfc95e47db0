#pragma once

#include <cstdint>
#include <vector>

#include "PictureColours.h"

namespace contentgen {

using content::Colour;

struct Rgba
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline Rgba rgba(const Colour& c, std::uint8_t alpha = 255)
{
    return Rgba{c.r, c.g, c.b, alpha};
}

/** The colour scaled by num / den per channel (integer, clamped). */
Colour scaled(const Colour& c, int num, int den);
using content::inkFor;

/**
 * An RGBA picture drawn with integer arithmetic only, so that the same calls give the same bytes
 * on every machine. Shapes are sampled at pixel centres; edges are hard except where a caller
 * blends coverage (text, glows).
 */
class Canvas
{
public:
    Canvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return _width; }
    int height() const { return _height; }
    std::vector<std::uint8_t>& pixels() { return _pixels; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }

    Rgba at(int x, int y) const;
    /** Replaces the pixel. */
    void set(int x, int y, Rgba colour);
    /** Lays the colour over the pixel with `coverage` (0..255) times its own alpha. */
    void blend(int x, int y, Rgba colour, int coverage = 255);

    void fillRect(int x, int y, int w, int h, Rgba colour);
    /** A border `thickness` pixels wide just inside the rectangle. */
    void strokeRect(int x, int y, int w, int h, int thickness, Rgba colour);
    /** A rectangle whose corners are rounded by `radius`. */
    void fillRoundRect(int x, int y, int w, int h, int radius, Rgba colour);
    void fillEllipse(int cx, int cy, int rx, int ry, Rgba colour);
    /** A closed polygon (even-odd rule); points as x0, y0, x1, y1, ... */
    void fillPolygon(const std::vector<int>& points, Rgba colour);
    /** Diagonal stripes of `period` pixels over the rectangle, every other one in `colour`. */
    void stripes(int x, int y, int w, int h, int period, Rgba colour);
    /** A round glow: full `colour` in the middle fading to nothing at `radius`. */
    void glow(int cx, int cy, int radius, Rgba colour);

    /** Copies `source` with its top-left corner at (x, y), replacing pixels. */
    void copyFrom(const Canvas& source, int x, int y);
    /** Lays `source` over this canvas at (x, y). */
    void drawOver(const Canvas& source, int x, int y);
    /** The region (x, y, w × factor, h × factor) shrunk by `factor`, each pixel the mean of its
     *  factor × factor block. */
    Canvas shrink(int x, int y, int w, int h, int factor) const;

private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};

} // namespace contentgen
