/*
 * A software RGBA picture kept as one row-major byte vector, four bytes per pixel. `at`, `set` and
 * `blend` each check bounds, so reads outside give transparent black and writes outside are
 * dropped. Every shape routine clips its loops to the canvas and hands each covered pixel to
 * `blend`, so shapes lay over what is already drawn with straight-alpha "over". Shapes test pixel
 * centres in doubled integer coordinates (centre of pixel x is 2x+1), which keeps the geometry
 * exact without floating point.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace contentgen {

Colour scaled(const Colour& c, int num, int den)
{
    // Scales by integer division, truncating before the clamp: channel 200 with 3/2 gives 300,
    // clamped to 255; channel 100 with 1/3 gives 33.
    auto channel = [&](int v) { return std::uint8_t(std::clamp(v * num / den, 0, 255)); };
    return Colour{channel(c.r), channel(c.g), channel(c.b)};
}

// The size is multiplied in size_t so that a large width × height does not overflow int.
Canvas::Canvas(int width, int height, Rgba fill)
    : _width(width), _height(height), _pixels(std::size_t(width) * std::size_t(height) * 4)
{
    for (std::size_t i = 0; i < _pixels.size(); i += 4)
    {
        _pixels[i] = fill.r;
        _pixels[i + 1] = fill.g;
        _pixels[i + 2] = fill.b;
        _pixels[i + 3] = fill.a;
    }
}

Rgba Canvas::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return Rgba{0, 0, 0, 0};
    // Byte offset of the pixel: (y × width + x) × 4, with r, g, b, a in that order.
    const std::uint8_t* p = &_pixels[(std::size_t(y) * std::size_t(_width) + std::size_t(x)) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Canvas::set(int x, int y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return;
    std::uint8_t* p = &_pixels[(std::size_t(y) * std::size_t(_width) + std::size_t(x)) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void Canvas::blend(int x, int y, Rgba colour, int coverage)
{
    if (x < 0 || y < 0 || x >= _width || y >= _height || coverage <= 0)
        return;
    std::uint8_t* p = &_pixels[(std::size_t(y) * std::size_t(_width) + std::size_t(x)) * 4];
    // Effective source alpha: for example alpha 200 at coverage 128 gives 200 × 128 / 255 = 100.
    const int a = colour.a * std::min(coverage, 255) / 255;
    // A fully opaque source replaces the pixel outright and skips the division below.
    if (a >= 255)
    {
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = 255;
        return;
    }
    if (a == 0)
        return;
    // Straight (not premultiplied) alpha: "over" in integers, rounded.
    const int da = p[3];
    // Result alpha by "over": a = 100 over da = 255 gives 100 + 255 × 155 / 255 = 255.
    const int outA = a + da * (255 - a) / 255;
    if (outA == 0)
        return;
    auto mix = [&](int s, int d) {
        // Each channel is the alpha-weighted mean of source and destination, rounded to nearest by
        // adding half the divisor: white at a = 100 over opaque black gives (6502500 + 32512) /
        // 65025 = 100.
        return std::uint8_t((s * a * 255 + d * da * (255 - a) + outA * 255 / 2) / (outA * 255));
    };
    p[0] = mix(colour.r, p[0]);
    p[1] = mix(colour.g, p[1]);
    p[2] = mix(colour.b, p[2]);
    p[3] = std::uint8_t(outA);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgba colour)
{
    // Clipping the bounds first makes the loops empty when w or h is zero or negative or the
    // rectangle lies off the canvas.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + w, _width);
    const int y1 = std::min(y + h, _height);
    for (int yy = y0; yy < y1; ++yy)
    {
        for (int xx = x0; xx < x1; ++xx)
            blend(xx, yy, colour);
    }
}

void Canvas::strokeRect(int x, int y, int w, int h, int thickness, Rgba colour)
{
    // The top and bottom bands span the full width and the side bands fit between them, so no
    // corner pixel is blended twice; with a translucent colour a double blend would darken the
    // corners.
    fillRect(x, y, w, thickness, colour);
    fillRect(x, y + h - thickness, w, thickness, colour);
    fillRect(x, y + thickness, thickness, h - 2 * thickness, colour);
    fillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, colour);
}

void Canvas::fillRoundRect(int x, int y, int w, int h, int radius, Rgba colour)
{
    // The radius is held to 0 .. half the shorter side, so the four corner arcs never overlap.
    radius = std::max(0, std::min({radius, w / 2, h / 2}));
    for (int yy = std::max(y, 0); yy < std::min(y + h, _height); ++yy)
    {
        for (int xx = std::max(x, 0); xx < std::min(x + w, _width); ++xx)
        {
            // Distance from the nearest corner centre, in doubled coordinates (pixel centres).
            const int cx = xx < x + radius ? x + radius : (xx >= x + w - radius ? x + w - radius : -1);
            const int cy = yy < y + radius ? y + radius : (yy >= y + h - radius ? y + h - radius : -1);
            // cx or cy is -1 when the pixel lies in the middle band on that axis; only pixels in a
            // corner square get the circle test.
            if (cx >= 0 && cy >= 0)
            {
                const long dx = 2L * xx + 1 - 2L * cx;
                const long dy = 2L * yy + 1 - 2L * cy;
                // Inside when the doubled distance is at most 2 × radius: with radius 2, the
                // corner pixel itself has dx = dy = -3, 18 > 16, so it is left out.
                if (dx * dx + dy * dy > 4L * radius * radius)
                    continue;
            }
            blend(xx, yy, colour);
        }
    }
}

void Canvas::fillEllipse(int cx, int cy, int rx, int ry, Rgba colour)
{
    if (rx <= 0 || ry <= 0)
        return;
    // The ellipse test dx²/a2 + dy²/b2 ≤ 1 is multiplied out by a2 × b2 to stay in integers; rx =
    // ry = 1 gives a 2 × 2 block around (cx, cy).
    const long long a2 = 4LL * rx * rx;
    const long long b2 = 4LL * ry * ry;
    for (int yy = std::max(cy - ry, 0); yy < std::min(cy + ry + 1, _height); ++yy)
    {
        for (int xx = std::max(cx - rx, 0); xx < std::min(cx + rx + 1, _width); ++xx)
        {
            const long long dx = 2LL * xx + 1 - 2LL * cx;
            const long long dy = 2LL * yy + 1 - 2LL * cy;
            if (dx * dx * b2 + dy * dy * a2 <= a2 * b2)
                blend(xx, yy, colour);
        }
    }
}

void Canvas::fillPolygon(const std::vector<int>& points, Rgba colour)
{
    const size_t n = points.size() / 2;
    if (n < 3)
        return;
    int top = _height;
    int bottom = 0;
    for (size_t i = 0; i < n; ++i)
    {
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    std::vector<long long> crossings;
    for (int yy = std::max(top, 0); yy < std::min(bottom + 1, _height); ++yy)
    {
        // Crossings of the row's centre line, in doubled x, exact as fractions rounded down.
        crossings.clear();
        const long long sy = 2LL * yy + 1;
        for (size_t i = 0; i < n; ++i)
        {
            const long long x0 = 2LL * points[2 * i], y0 = 2LL * points[2 * i + 1];
            const long long x1 = 2LL * points[2 * ((i + 1) % n)], y1 = 2LL * points[2 * ((i + 1) % n) + 1];
            // The half-open test counts a vertex shared by two edges once and never counts a
            // horizontal edge, so crossings pair up.
            if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy))
            {
                const long long num = (x1 - x0) * (sy - y0);
                const long long den = y1 - y0;
                long long q = num / den;
                // Integer division truncates towards zero; this step turns it into floor, for
                // example -3 / 2 becomes -2 rather than -1.
                if ((num % den != 0) && ((num < 0) != (den < 0)))
                    --q;
                crossings.push_back(x0 + q);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings taken two at a time give the spans inside the polygon by the even-odd
        // rule.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        {
            // Pixel centres 2x+1 inside [left, right).
            for (int xx = std::max(0, int((crossings[i] + 1) / 2));
                 xx < _width && 2LL * xx + 1 < crossings[i + 1]; ++xx)
            {
                if (2LL * xx + 1 >= crossings[i])
                    blend(xx, yy, colour);
            }
        }
    }
}

void Canvas::stripes(int x, int y, int w, int h, int period, Rgba colour)
{
    for (int yy = std::max(y, 0); yy < std::min(y + h, _height); ++yy)
    {
        for (int xx = std::max(x, 0); xx < std::min(x + w, _width); ++xx)
        {
            // (x + y) / period alternates every period steps along each anti-diagonal: with period
            // 4, sums 0..3 are painted and 4..7 are not.
            if (((xx + yy) / period) % 2 == 0)
                blend(xx, yy, colour);
        }
    }
}

void Canvas::glow(int cx, int cy, int radius, Rgba colour)
{
    const long long r2 = 4LL * radius * radius;
    for (int yy = std::max(cy - radius, 0); yy < std::min(cy + radius + 1, _height); ++yy)
    {
        for (int xx = std::max(cx - radius, 0); xx < std::min(cx + radius + 1, _width); ++xx)
        {
            const long long dx = 2LL * xx + 1 - 2LL * cx;
            const long long dy = 2LL * yy + 1 - 2LL * cy;
            const long long d2 = dx * dx + dy * dy;
            if (d2 >= r2)
                continue;
            // Quadratic fall-off: 255 at the centre, 0 at the rim.
            blend(xx, yy, colour, int(255 - 255 * d2 / r2));
        }
    }
}

void Canvas::copyFrom(const Canvas& source, int x, int y)
{
    for (int yy = 0; yy < source.height(); ++yy)
    {
        for (int xx = 0; xx < source.width(); ++xx)
            set(x + xx, y + yy, source.at(xx, yy));
    }
}

void Canvas::drawOver(const Canvas& source, int x, int y)
{
    for (int yy = 0; yy < source.height(); ++yy)
    {
        for (int xx = 0; xx < source.width(); ++xx)
        {
            const Rgba p = source.at(xx, yy);
            // Full coverage, so only the source pixel's own alpha decides how much it shows.
            blend(x + xx, y + yy, p);
        }
    }
}

Canvas Canvas::shrink(int x, int y, int w, int h, int factor) const
{
    Canvas out(w, h);
    const int n = factor * factor;
    for (int yy = 0; yy < h; ++yy)
    {
        for (int xx = 0; xx < w; ++xx)
        {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
            {
                for (int dx = 0; dx < factor; ++dx)
                {
                    // Samples outside this canvas read as transparent black through `at` and are
                    // averaged in like any other.
                    const Rgba p = at(x + xx * factor + dx, y + yy * factor + dy);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    sum[3] += p.a;
                }
            }
            // Mean rounded to nearest: with factor 2, channel sum 7 gives (7 + 2) / 4 = 2.
            out.set(xx, yy, Rgba{std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                                 std::uint8_t((sum[2] + n / 2) / n), std::uint8_t((sum[3] + n / 2) / n)});
        }
    }
    return out;
}

} // namespace contentgen
