/*
 * Computes, for a grayscale coverage image, each pixel's distance to the shape's edge, with
 * sub-pixel accuracy taken from the partial coverage of edge pixels. computeGradient estimates the
 * edge direction at partially covered pixels, and it must run before distanceTransform reads gx
 * and gy. distanceTransform seeds distances from coverage. It then sweeps the image forward and
 * backward, letting each pixel adopt a neighbour's edge pixel when that gives a shorter distance,
 * and repeats until a full pass changes nothing. edgePixelDistance and edgeDistance turn an offset
 * and a coverage into that distance.
 */
#include "text/DistanceFieldTransform.h"

#include <cmath>

namespace e2d {

namespace {

// The weight of the direct neighbours in the 3x3 gradient kernel, with diagonal neighbours
// weighted 1.
constexpr double kSqrt2 = 1.4142136;
// "Not known yet": farther than any real distance.
constexpr double kFar = 1000000.0;
// A candidate must beat the current distance by more than this, so tiny rounding gains neither
// count as changes nor keep the loop running.
constexpr double kEpsilon = 1e-3;

/** The propagation state of one transform. */
struct Sweep
{
    double* img;
    double* gx;
    double* gy;
    int w;
    // The offset from pixel i back to its edge pixel: that edge pixel is at i - distx[i] -
    // disty[i] * w.
    short* distx;
    short* disty;
    double* dist;
    bool changed;

    /** Offers pixel i the edge that neighbour c points at, its offset moved by (dx, dy). */
    void test(int i, int c, int dx, int dy, double& current)
    {
        // The neighbour's edge pixel seen from i. For example, the neighbour above with offset (0,
        // 2) gives i the offset (0, 3) to the same edge pixel.
        const int cx = distx[c];
        const int cy = disty[c];
        const int nx = cx + dx;
        const int ny = cy + dy;
        const double candidate = edgePixelDistance(img, gx, gy, w, c, cx, cy, nx, ny);
        if (candidate < current - kEpsilon)
        {
            distx[i] = static_cast<short>(nx);
            disty[i] = static_cast<short>(ny);
            dist[i] = candidate;
            current = candidate;
            changed = true;
        }
    }

    // The eight neighbours: the neighbour's index, and how its offset grows seen from i.
    void up(int i, double& d) { test(i, i - w, 0, 1, d); }
    void upRight(int i, double& d) { test(i, i - w + 1, -1, 1, d); }
    void left(int i, double& d) { test(i, i - 1, 1, 0, d); }
    void leftUp(int i, double& d) { test(i, i - w - 1, 1, 1, d); }
    void down(int i, double& d) { test(i, i + w, 0, -1, d); }
    void downLeft(int i, double& d) { test(i, i + w - 1, 1, -1, d); }
    void right(int i, double& d) { test(i, i + 1, -1, 0, d); }
    void rightDown(int i, double& d) { test(i, i + w + 1, -1, -1, d); }
};

} // namespace

void computeGradient(double* img, int w, int h, double* gx, double* gy)
{
    // Border pixels are skipped, and only coverage strictly between 0 and 1 gets a gradient; every
    // other entry keeps what the caller stored.
    for (int y = 1; y < h - 1; ++y)
    {
        for (int x = 1; x < w - 1; ++x)
        {
            const int k = y * w + x;
            if (img[k] > 0.0 && img[k] < 1.0)
            {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1]
                        + kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1]
                        + kSqrt2 * img[k + w] + img[k + w + 1];
                const double length = gx[k] * gx[k] + gy[k] * gy[k];
                // A flat neighbourhood gives length 0, and the zero gradient is left unnormalised.
                if (length > 0.0)
                {
                    const double root = std::sqrt(length);
                    gx[k] /= root;
                    gy[k] /= root;
                }
            }
        }
    }
}

double edgeDistance(double gx, double gy, double a)
{
    // With a zero component the edge is taken as axis-aligned and the distance is linear in
    // coverage: a = 0.25 gives 0.25.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;

    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0)
    {
        gx /= length;
        gy /= length;
    }
    // Symmetric in sign and in swapping the axes: work in the first octant.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    const double g1 = gx > gy ? gx : gy;
    const double g2 = gx > gy ? gy : gx;
    // The coverage at which the straight edge stops cutting only a corner. For a diagonal edge, g1
    // = g2 ≈ 0.707 gives a1 = 0.5, and a = 0.5 reaches the last formula, which yields 0.
    const double a1 = 0.5 * g2 / g1;
    if (a < a1)
        return 0.5 * (g1 + g2) - std::sqrt(2.0 * g1 * g2 * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * g1;
    return -0.5 * (g1 + g2) + std::sqrt(2.0 * g1 * g2 * (1.0 - a));
}

double edgePixelDistance(double* img, double* gximg, double* gyimg, int w, int c, int xc, int yc,
                         int xi, int yi)
{
    // Recovers the edge pixel from the neighbour's index and offset.
    const int edge = c - xc - yc * w;
    double a = img[edge];
    if (a > 1.0)
        a = 1.0;
    if (a < 0.0)
        a = 0.0;
    // Zero coverage there means no edge, so the candidate can never win.
    if (a == 0.0)
        return kFar;

    const double dx = xi;
    const double dy = yi;
    const double d = std::sqrt(dx * dx + dy * dy);
    // At the edge itself only the local gradient tells the direction.
    if (d == 0.0)
        return d + edgeDistance(gximg[edge], gyimg[edge], a);
    return d + edgeDistance(dx, dy, a);
}

void distanceTransform(double* img, double* gx, double* gy, int w, int h, short* distx,
                       short* disty, double* dist)
{
    const int n = w * h;
    // Uncovered pixels start far away, fully covered pixels at 0, and partial pixels at their own
    // sub-pixel distance. Every offset starts at zero, so each pixel refers to itself.
    for (int i = 0; i < n; ++i)
    {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0)
            dist[i] = kFar;
        else if (img[i] < 1.0)
            dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        else
            dist[i] = 0.0;
    }

    // A row needs a left and a right end for the sweeps below.
    if (w < 2)
        return;

    // changed starts true so that at least one full pass runs.
    Sweep s{img, gx, gy, w, distx, disty, dist, true};
    while (s.changed)
    {
        s.changed = false;

        // Forward: from above and the left, then back from the right.
        for (int y = 1; y < h; ++y)
        {
            // The first row has no row above and is skipped. The first column has no left
            // neighbour, so only up and upRight are offered.
            int i = y * w;
            double d = dist[i];
            // A pixel at zero or negative distance keeps its seed and takes no candidates.
            if (d > 0.0)
            {
                s.up(i, d);
                s.upRight(i, d);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i)
            {
                d = dist[i];
                if (d <= 0.0)
                    continue;
                s.left(i, d);
                s.leftUp(i, d);
                s.up(i, d);
                s.upRight(i, d);
            }
            // The last column has no right neighbour.
            d = dist[i];
            if (d > 0.0)
            {
                s.left(i, d);
                s.leftUp(i, d);
                s.up(i, d);
            }
            // A right-to-left pass over the same row offers only the right neighbour, so
            // improvements found on the way right also flow back left.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i)
            {
                d = dist[i];
                if (d > 0.0)
                    s.right(i, d);
            }
        }

        // Backward: from below and the right, then back from the left.
        for (int y = h - 2; y >= 0; --y)
        {
            // Starts at the last column of the second-to-last row, since the last row has nothing
            // below it.
            int i = y * w + w - 1;
            double d = dist[i];
            if (d > 0.0)
            {
                s.down(i, d);
                s.downLeft(i, d);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i)
            {
                d = dist[i];
                if (d <= 0.0)
                    continue;
                s.right(i, d);
                s.rightDown(i, d);
                s.down(i, d);
                s.downLeft(i, d);
            }
            d = dist[i];
            if (d > 0.0)
            {
                s.right(i, d);
                s.rightDown(i, d);
                s.down(i, d);
            }
            // A left-to-right pass offers only the left neighbour, mirroring the forward sweep.
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i)
            {
                d = dist[i];
                if (d > 0.0)
                    s.left(i, d);
            }
        }
    }
}

} // namespace e2d
