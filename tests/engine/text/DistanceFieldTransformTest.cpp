#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "text/DistanceFieldTransform.h"
#include "text/FontFreeType.h"

namespace {

/** Runs the transform over an image and answers the distances. */
std::vector<double> transform(std::vector<double> img, int w, int h)
{
    const size_t n = img.size();
    std::vector<double> gx(n, 0.0), gy(n, 0.0), dist(n, 0.0);
    std::vector<short> dx(n, 0), dy(n, 0);
    e2d::computeGradient(img.data(), w, h, gx.data(), gy.data());
    e2d::distanceTransform(img.data(), gx.data(), gy.data(), w, h, dx.data(), dy.data(),
                           dist.data());
    return dist;
}

TEST(DistanceFieldTransformTest, EmptyAndFullImages)
{
    for (double distance : transform(std::vector<double>(25, 0.0), 5, 5))
        EXPECT_EQ(distance, 1000000.0);
    for (double distance : transform(std::vector<double>(25, 1.0), 5, 5))
        EXPECT_EQ(distance, 0.0);
}

TEST(DistanceFieldTransformTest, SinglePixelGivesItsNeighboursTheDistanceToItsSquare)
{
    const int w = 5;
    std::vector<double> img(25, 0.0);
    img[2 * w + 2] = 1.0;
    const std::vector<double> dist = transform(img, w, 5);
    EXPECT_EQ(dist[2 * w + 2], 0.0);
    for (int k : {1 * w + 2, 3 * w + 2, 2 * w + 1, 2 * w + 3})
        EXPECT_NEAR(dist[k], 0.5, 1e-9) << "axis neighbour " << k;
    for (int k : {1 * w + 1, 1 * w + 3, 3 * w + 1, 3 * w + 3})
        EXPECT_NEAR(dist[k], std::sqrt(2.0) - 0.5 * std::sqrt(2.0), 1e-6) << "diagonal " << k;
}

TEST(DistanceFieldTransformTest, HalfCoveredPixelBetweenFullAndEmptyColumnsStartsAtZero)
{
    // Columns: full, half, empty.
    const int w = 3;
    const int h = 3;
    std::vector<double> img;
    for (int y = 0; y < h; ++y)
        img.insert(img.end(), {1.0, 0.5, 0.0});
    const std::vector<double> dist = transform(img, w, h);
    EXPECT_EQ(dist[1 * w + 1], 0.0);
}

TEST(DistanceFieldTransformTest, EdgeDistanceBranches)
{
    // An axis-aligned gradient: the linear estimate.
    EXPECT_DOUBLE_EQ(e2d::edgeDistance(0.0, 1.0, 0.2), 0.3);
    EXPECT_DOUBLE_EQ(e2d::edgeDistance(1.0, 0.0, 0.9), -0.4);
    // A 45° edge: a1 = 0.5; low coverage uses the corner formula.
    const double g = std::sqrt(0.5);
    EXPECT_NEAR(e2d::edgeDistance(1.0, 1.0, 0.25), 0.5 * (2 * g) - std::sqrt(2 * g * g * 0.25),
                1e-12);
    // Sign and axis order do not matter.
    EXPECT_DOUBLE_EQ(e2d::edgeDistance(-1.0, 1.0, 0.25), e2d::edgeDistance(1.0, -1.0, 0.25));
    // A shallow edge (gx = 2 gy): a1 = 0.25. Middle and upper ranges.
    const double g1 = 2.0 / std::sqrt(5.0);
    const double g2 = 1.0 / std::sqrt(5.0);
    EXPECT_NEAR(e2d::edgeDistance(2.0, 1.0, 0.5), (0.5 - 0.5) * g1, 1e-12);
    EXPECT_NEAR(e2d::edgeDistance(2.0, 1.0, 0.4), 0.1 * g1, 1e-12);
    EXPECT_NEAR(e2d::edgeDistance(2.0, 1.0, 0.9),
                -0.5 * (g1 + g2) + std::sqrt(2 * g1 * g2 * 0.1), 1e-12);
    EXPECT_NEAR(e2d::edgeDistance(1.0, 2.0, 0.1), 0.5 * (g1 + g2) - std::sqrt(2 * g1 * g2 * 0.1),
                1e-12);
}

TEST(DistanceFieldTransformTest, EdgePixelDistanceOfEmptyAndCoveredEdges)
{
    std::vector<double> img = {0.0, 1.0, 0.5};
    std::vector<double> gx = {0.0, 0.0, 0.6};
    std::vector<double> gy = {0.0, 0.0, 0.8};
    // Pointing at an empty pixel: not known yet.
    EXPECT_EQ(e2d::edgePixelDistance(img.data(), gx.data(), gy.data(), 3, 0, 0, 0, 1, 0),
              1000000.0);
    // A covered pixel one step away along x: 1 + (0.5 − 1).
    EXPECT_DOUBLE_EQ(e2d::edgePixelDistance(img.data(), gx.data(), gy.data(), 3, 2, 1, 0, 1, 0),
                     0.5);
    // At the edge itself the pixel's own gradient is used.
    EXPECT_DOUBLE_EQ(e2d::edgePixelDistance(img.data(), gx.data(), gy.data(), 3, 2, 0, 0, 0, 0),
                     e2d::edgeDistance(0.6, 0.8, 0.5));
    // Coverage above 1 counts as 1.
    img[1] = 3.0;
    EXPECT_DOUBLE_EQ(e2d::edgePixelDistance(img.data(), gx.data(), gy.data(), 3, 2, 1, 0, 1, 0),
                     0.5);
}

TEST(DistanceFieldTransformTest, DistanceMapPadsByThreeAndPutsTheEdgeAt128)
{
    const long width = 10;
    const long height = 12;
    std::vector<unsigned char> block(width * height, 255);
    unsigned char* field = e2d::FontFreeType::makeDistanceMap(block.data(), width, height);
    ASSERT_NE(field, nullptr);
    const long W = width + 6;
    const long H = height + 6;
    // The glyph sits at columns 3..12 and rows 3..14: inside reads above 128, outside below.
    for (long y = 0; y < H; ++y)
    {
        for (long x = 0; x < W; ++x)
        {
            const bool inside = x >= 3 && x <= 12 && y >= 3 && y <= 14;
            EXPECT_EQ(field[y * W + x] > 128, inside) << "(" << x << ", " << y << ")";
        }
    }
    // Across the straight left edge of a middle row: 8 levels either side of 128, then 16 a
    // pixel.
    const long row = 9;
    const int expected[] = {88, 104, 120, 136, 152, 168, 184};
    for (long x = 0; x < 7; ++x)
        EXPECT_EQ(field[row * W + x], expected[x]) << "column " << x;
    std::free(field);
}

} // namespace
