// The label atlas: characters as cells of a grid in one texture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "director/Director.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "text/LabelAtlas.h"

namespace {

using e2d::LabelAtlas;
using e2d_test::Rgba;

// kCell is the cell edge in texture pixels. With 12 columns and 22 rows the grid texture is 96 ×
// 176 pixels and holds 264 cells, enough to reach cell 255, which the wrap-round check at the end
// of the first test draws.
constexpr int kCell = 8;
constexpr int kColumns = 12;
constexpr int kRows = 22;

/** The colour of grid cell n: different for each. */
Rgba cellColour(int n)
{
    // Each channel is derived from n, so neighbouring cells get different colours. For example, n
    // = 2 gives (40 + 74, 2 × 20, 255 − 20, 255) = (114, 40, 235, 255). The red term stays within
    // 40..239, the green within 0..220 and the blue within 45..255.
    return {static_cast<std::uint8_t>(40 + (n * 37) % 200), static_cast<std::uint8_t>(n % kColumns * 20),
            static_cast<std::uint8_t>(255 - n % kRows * 10), 255};
}

class LabelAtlasTest : public e2d_test::LabelFixture
{
protected:
    /** A grid of kColumns × kRows cells of kCell pixels, each one colour. */
    e2d::Texture2D* grid()
    {
        // Rows are written top to bottom as RGBA bytes. Pixel (x, y) takes the colour of cell (y /
        // 8) × 12 + x / 8, so pixel (10, 3) lies in cell 1 and pixel (0, 8) in cell 12.
        const int width = kColumns * kCell;
        const int height = kRows * kCell;
        e2d_test::Bytes rgba;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const Rgba c = cellColour(y / kCell * kColumns + x / kCell);
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        }
        auto* image = new e2d::Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width,
                                           height, 8, false));
        // The texture cache makes the texture from the image and keeps it under the key "/grid".
        // The image is released afterwards because only the texture is used from then on.
        e2d::Texture2D* texture = director()->getTextureCache()->addImage(image, "/grid");
        image->release();
        return texture;
    }

    /** A label atlas over the grid in texture pixels, cells from '.'. */
    LabelAtlas* label(const std::string& text)
    {
        // Ignoring the content scale keeps item sizes in texture pixels, so the quad vertices
        // checked below come out as whole multiples of kCell.
        LabelAtlas* made = LabelAtlas::create();
        made->setIgnoreContentScaleFactor(true);
        // With '.' as the first character, character c is drawn from cell (c − '.'), counted row
        // by row across the grid.
        EXPECT_TRUE(made->initWithString(text, grid(), kCell, kCell, '.'));
        return made;
    }

    /** The texture coordinates of quad i point at grid cell n. */
    static ::testing::AssertionResult showsCell(const LabelAtlas* made, int i, int n)
    {
        // Cell n's expected texture coordinates are its column and row as fractions of the
        // texture. For example, n = 2 gives left 16 / 96 and top 0 / 176. The bottom-right corner
        // must lie exactly one cell further along each axis, and every value is compared exactly.
        const e2d::V3F_C4B_T2F_Quad& quad = made->getTextureAtlas()->getQuads()[i];
        const float left = static_cast<float>(n % kColumns * kCell) / (kColumns * kCell);
        const float top = static_cast<float>(n / kColumns * kCell) / (kRows * kCell);
        if (quad.tl.texCoords.u == left && quad.tl.texCoords.v == top
            && quad.br.texCoords.u == left + static_cast<float>(kCell) / (kColumns * kCell)
            && quad.br.texCoords.v == top + static_cast<float>(kCell) / (kRows * kCell))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "quad " << i << " shows (" << quad.tl.texCoords.u << ", " << quad.tl.texCoords.v
               << "), not cell " << n;
    }
};

TEST_F(LabelAtlasTest, CharactersPickCellsFromTheFirstCharacter)
{
    LabelAtlas* made = label("0./");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(showsCell(made, 0, 2)) << "'0' is two after '.': column 2";
    // '.' itself maps to cell 0 and '/' to cell 1, so the first character of the map is the grid's
    // first cell.
    EXPECT_TRUE(showsCell(made, 1, 0));
    EXPECT_TRUE(showsCell(made, 2, 1));
    // Positions: one item a character, bottom left at (i × 8, 0).
    const auto& quad = made->getTextureAtlas()->getQuads()[2];
    // Quad 2 spans x 16..24 and y 0..8, so three 8-pixel characters give a content size of 24 × 8.
    EXPECT_EQ(quad.bl.vertices.x, 16.0f);
    EXPECT_EQ(quad.bl.vertices.y, 0.0f);
    EXPECT_EQ(quad.tr.vertices.x, 24.0f);
    EXPECT_EQ(quad.tr.vertices.y, 8.0f);
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(24, 8)));
    EXPECT_EQ(made->getQuadsToDraw(), 3);
    EXPECT_EQ(made->getDescription(), "<LabelAtlas | Tag = -1, Label = '0./'>");

    // Below the first character the cell wraps round 256: '-' is cell 255, row 21, column 3.
    made->setString("-");
    // Cell 255 is row 255 / 12 = 21 and column 255 % 12 = 3, the last row of the 22-row grid, so
    // it still lies inside the texture.
    EXPECT_TRUE(showsCell(made, 0, 255));
}

TEST_F(LabelAtlasTest, AShorterTextKeepsTheCapacityAndDrawsItsQuadsOnly)
{
    LabelAtlas* made = label("12345");
    ASSERT_NE(made, nullptr);
    made->setAnchorPoint(e2d::Vec2::ZERO);
    made->setPosition(e2d::Vec2(10, 100));
    show(made);
    frame();
    // Five characters fill a capacity of five quads.
    EXPECT_EQ(made->getTextureAtlas()->getCapacity(), 5);
    made->setString("12");
    // Shrinking the text keeps the capacity; only the number of quads drawn and the content size
    // follow the new length.
    EXPECT_EQ(made->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(made->getQuadsToDraw(), 2);
    EXPECT_TRUE(made->getContentSize().equals(e2d::Size(16, 8)));
    frame();
    // Cells of 8 points: the third character's place is empty now.
    EXPECT_TRUE(near(pointPixel(14, 104), cellColour('1' - '.'), 1));
    EXPECT_TRUE(near(pointPixel(22, 104), cellColour('2' - '.'), 1));
    EXPECT_TRUE(near(pointPixel(30, 104), e2d_test::kBlack, 1));

    made->setString("123456");
    // Growing past the capacity enlarges it to exactly the new length, and every quad is filled.
    EXPECT_EQ(made->getTextureAtlas()->getCapacity(), 6);
    EXPECT_EQ(made->getTextureAtlas()->getTotalQuads(), 6);
    // An empty text leaves no width and no quads, so after the next frame the first place shows
    // the black background again.
    made->setString("");
    EXPECT_EQ(made->getContentSize().width, 0.0f);
    EXPECT_EQ(made->getQuadsToDraw(), 0);
    frame();
    EXPECT_TRUE(near(pointPixel(14, 104), e2d_test::kBlack, 1));
}

TEST_F(LabelAtlasTest, EachCellIsDrawnWhereItsCharacterStands)
{
    // Points: cells of 8 points when the content scale counts.
    LabelAtlas* made = LabelAtlas::create("/0123456789:;<=>", grid(), kCell / 2, kCell / 2, '.');
    ASSERT_NE(made, nullptr);
    made->setAnchorPoint(e2d::Vec2::ZERO);
    made->setPosition(e2d::Vec2(20, 200));
    show(made);
    frame();
    // Items are 4 points wide, so character i spans x 20 + 4i to 24 + 4i and its centre is at 20 +
    // 4i + 2. y 202 is mid-height of the 4-point cell. The text "/0123456789:;<=>" covers cells 1
    // through 16.
    const std::string text = made->getString();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int cell = text[i] - '.';
        EXPECT_TRUE(near(pointPixel(20 + 4 * static_cast<float>(i) + 2, 202), cellColour(cell), 1))
            << "character " << i;
    }
    // The colour reaches the quads' vertex colours at once, without a frame being drawn.
    made->setColor(e2d::Color3B(255, 0, 0));
    const auto& quad = made->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(quad.tl.colors.r, 255);
    EXPECT_EQ(quad.tl.colors.g, 0);
}

TEST_F(LabelAtlasTest, CellsBeyondTheTextureDrawNothing)
{
    // The statistics image holds one row of cells: a space is (0x20 − 0x2E) mod 256 = 242, row 2.
    director()->setDisplayStats(true);
    // Turning the statistics on first is what lets the stats texture be found in the cache. They
    // are turned off again before the frame, so only the label draws there.
    e2d::Texture2D* stats =
        director()->getTextureCache()->getTextureForKey(e2d::Director::STATS_TEXTURE_KEY);
    ASSERT_NE(stats, nullptr);
    LabelAtlas* made = LabelAtlas::create();
    made->setIgnoreContentScaleFactor(true);
    // Items are 12 × 32 with '.' first. In "GL calls:     3" the characters at indices 2 and 9 to
    // 13 are spaces and fall on a row the texture lacks.
    ASSERT_TRUE(made->initWithString("GL calls:     3", stats, 12, 32, '.'));
    made->setAnchorPoint(e2d::Vec2::ZERO);
    made->setPosition(e2d::Vec2(0, 300));
    show(made);
    director()->setDisplayStats(false);
    frame();
    const std::vector<std::uint8_t> pixels = screen();
    // Each character is 12 points wide and 32 high from (0, 300).
    auto cellInk = [&pixels](int i) {
        // Character i's box is 12 points wide from x = 12i, at y 300, 32 high. It is converted to
        // screen pixels, and only that box is searched for ink.
        int left = 0, top = 0, right = 0, bottom = 0;
        pixelRect(e2d::Rect(12.0f * i, 300, 12, 32), left, top, right, bottom);
        return e2d_test::inkBounds(pixels, e2d_test::kBlack, 8, left, top, right, bottom);
    };
    // Indices 0, 1, 3, 4 and 14 are 'G', 'L', 'c', 'a' and '3', which lie inside the texture and
    // must leave ink. The space indices must leave none.
    for (int space : {2, 9, 10, 11, 12, 13})
        EXPECT_FALSE(cellInk(space).any) << "space " << space;
    for (int letter : {0, 1, 3, 4, 14})
        EXPECT_TRUE(cellInk(letter).any) << "character " << letter;
    const auto& quad = made->getTextureAtlas()->getQuads()[2];
    // Quad 2 is the first space. Its cell is out of range, so its left and right x coincide and it
    // covers no area.
    EXPECT_EQ(quad.bl.vertices.x, quad.tr.vertices.x) << "a quad of no area";
}

} // namespace
