#pragma once

namespace e2d {

/*
 * The anti-aliased Euclidean distance transform that turns a glyph's coverage into distances to
 * its edge (vector propagation from sub-pixel edge estimates). Images are row-major arrays of
 * doubles, index y × w + x, all owned by the caller; nothing here allocates.
 */

/** Gradient images of `img`, written only for inner pixels with 0 < value < 1. */
void computeGradient(double* img, int w, int h, double* gx, double* gy);

/** Distance from a pixel's centre to the edge through it, for coverage `a` and gradient
 *  (gx, gy). */
double edgeDistance(double gx, double gy, double a);

/** Distance of a pixel to the edge pixel at offset (xc, yc) back from pixel c, for the pixel's
 *  new offset (xi, yi); 1000000 while that edge pixel is empty. */
double edgePixelDistance(double* img, double* gximg, double* gyimg, int w, int c, int xc, int yc,
                         int xi, int yi);

/** Fills `dist` with each pixel's distance to the nearest edge (0 inside) and `distx`, `disty`
 *  with the offsets to that edge pixel. Sweeps until a round changes nothing. */
void distanceTransform(double* img, double* gx, double* gy, int w, int h, short* distx,
                       short* disty, double* dist);

} // namespace e2d
