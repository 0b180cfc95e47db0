/*
 * Tests AtlasNode through CellAtlas, a subclass that lays chosen texture cells out as a row of
 * quads. The tests cover grid size from the texture in points or pixels, colour and opacity under
 * premultiplied alpha, drawing all cells in one batch, refused set-ups and the empty case. Tests
 * that check pixels run the scene under a 2D projection and sample the framebuffer with glPixelIs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/AtlasNode.h"
#include "scene/Scene.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;

namespace {

/** An atlas node that shows the given cells of its texture side by side, as the label atlas
 *  shows characters. */
class CellAtlas : public AtlasNode
{
public:
    // Initializes with capacity for one quad per cell, then fills the quads. A failed init deletes
    // the node directly, because it has not been autoreleased yet, and returns null.
    static CellAtlas* create(Texture2D* texture, int width, int height, std::vector<int> cells)
    {
        auto* node = new CellAtlas();
        node->_cells = std::move(cells);
        if (!node->initWithTexture(texture, width, height, static_cast<int>(node->_cells.size())))
        {
            delete node;
            return nullptr;
        }
        node->updateAtlasValues();
        node->autorelease();
        return node;
    }

    // Cell n sits at column n % itemsPerRow and row n / itemsPerRow of the grid. For example, with
    // 4 × 4 cells on a 12 × 4 texture, itemsPerRow is 3 and cell 2 spans u from 8/12 to 12/12.
    // Quad i is placed at x = i × itemWidth, so cells appear side by side in list order.
    void updateAtlasValues() override
    {
        Texture2D* texture = getTexture();
        const float w = static_cast<float>(texture->getPixelsWide());
        const float h = static_cast<float>(texture->getPixelsHigh());
        V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
        for (size_t i = 0; i < _cells.size(); ++i)
        {
            const int column = _cells[i] % _itemsPerRow;
            const int row = _cells[i] / _itemsPerRow;
            const float left = column * _itemWidth / w, right = (column + 1) * _itemWidth / w;
            const float top = row * _itemHeight / h, bottom = (row + 1) * _itemHeight / h;
            const float x = static_cast<float>(i * _itemWidth);
            const float iw = static_cast<float>(_itemWidth), ih = static_cast<float>(_itemHeight);
            const Color4B white = Color4B::WHITE;
            quads[i].bl = {Vec3(x, 0, 0), white, Tex2F(left, bottom)};
            quads[i].br = {Vec3(x + iw, 0, 0), white, Tex2F(right, bottom)};
            quads[i].tl = {Vec3(x, ih, 0), white, Tex2F(left, top)};
            quads[i].tr = {Vec3(x + iw, ih, 0), white, Tex2F(right, top)};
        }
        // Passes the difference between the cell count and the current total, so the atlas holds
        // one quad per cell.
        _textureAtlas->increaseTotalQuadsWith(static_cast<ssize_t>(_cells.size()) -
                                              _textureAtlas->getTotalQuads());
    }

    // These accessors expose protected state and calculateMaxItems to the tests.
    int itemsPerRow() const { return _itemsPerRow; }
    int itemsPerColumn() const { return _itemsPerColumn; }
    void recalculate() { calculateMaxItems(); }
    const Color3B& realColor() const { return _realColor; }

private:
    std::vector<int> _cells;
};

class AtlasNodeTest : public e2d_test::SheetFixture
{
protected:
    // Steps two frames before the tests read batch counts or pixels.
    void show(Scene* scene)
    {
        use2DProjection();
        director()->runWithScene(scene);
        stepFrames(2);
    }
};

TEST_F(AtlasNodeTest, TheGridComesFromTheTextureInPointsOrPixels)
{
    // A 256 × 64 texture in 16 × 32 cells gives 16 per row and 2 per column. At content scale 2
    // the texture is 128 × 32 points, giving 8 and 1. Ignoring the scale counts pixels again, but
    // only once calculateMaxItems runs.
    Texture2D* texture = rawTexture("grid", 256, 64);
    CellAtlas* node = CellAtlas::create(texture, 16, 32, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->itemsPerRow(), 16);
    EXPECT_EQ(node->itemsPerColumn(), 2);

    director()->setContentScaleFactor(2.0f);
    node->recalculate();
    EXPECT_EQ(node->itemsPerRow(), 8);
    EXPECT_EQ(node->itemsPerColumn(), 1);
    node->setIgnoreContentScaleFactor(true);
    EXPECT_EQ(node->itemsPerRow(), 8) << "until the next calculation";
    node->recalculate();
    EXPECT_EQ(node->itemsPerRow(), 16);
    EXPECT_EQ(node->itemsPerColumn(), 2);
}

TEST_F(AtlasNodeTest, OverPremultipliedAlphaTheColourFollowsTheOpacity)
{
    CellAtlas* node = CellAtlas::create(rawTexture("pm", 4, 4), 4, 4, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Over premultiplied alpha, the drawing colour is the set colour scaled by opacity / 255 and
    // truncated. For example, 200 × 128 / 255 ≈ 100.4 gives 100, and 3 × 128 / 255 ≈ 1.5 gives 1.
    // getColor still returns the colour as set.
    node->setColor(Color3B::WHITE);
    node->setOpacity(128);
    EXPECT_EQ(node->realColor(), Color3B(128, 128, 128));
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    node->setColor(Color3B(200, 100, 3));
    EXPECT_EQ(node->realColor(), Color3B(100, 50, 1));

    // With opacity-modify turned off, the drawing colour is the set colour, unscaled.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 3));
    EXPECT_EQ(node->realColor(), Color3B(200, 100, 3));

    // A texture without premultiplied alpha selects the non-premultiplied blend and leaves the
    // colour unscaled at any opacity.
    CellAtlas* straight = CellAtlas::create(rawTexture("st", 4, 4, {}, false), 4, 4, {0});
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    straight->setOpacity(128);
    straight->setColor(Color3B::WHITE);
    EXPECT_EQ(straight->realColor(), Color3B::WHITE);
}

TEST_F(AtlasNodeTest, ThreeCellsDrawInOneCommand)
{
    // Three 4 × 4 cells: red, green, blue.
    e2d_test::Bytes pixels;
    // Each of the four rows holds four red, then four green, then four blue pixels. The 12 × 4
    // texture's cells 0, 1 and 2 are therefore red, green and blue.
    for (int row = 0; row < 4; ++row)
        for (const e2d_test::Rgba& c : {e2d_test::kRed, e2d_test::kGreen, e2d_test::kBlue})
            for (int column = 0; column < 4; ++column)
                pixels.insert(pixels.end(), c.begin(), c.end());
    Texture2D* texture = rawTexture("cells", 12, 4, pixels);
    // Nearest filtering keeps neighbouring cells from blending at their edges when scaled by 4.
    texture->setAliasTexParameters();
    // Cells {2, 0, 1} show blue, red, green from left to right. At scale 4 each cell is 16 pixels
    // wide from x = 20, so x = 28, 44 and 60 are cell centres and 76 lies past the last cell. y =
    // 38 falls inside the 30 to 46 band.
    CellAtlas* node = CellAtlas::create(texture, 4, 4, {2, 0, 1});
    ASSERT_NE(node, nullptr);
    node->setPosition(20, 30);
    node->setScale(4);
    Scene* scene = Scene::create();
    scene->addChild(node);
    show(scene);
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_TRUE(glPixelIs(28, 38, e2d_test::kBlue));
    EXPECT_TRUE(glPixelIs(44, 38, e2d_test::kRed));
    EXPECT_TRUE(glPixelIs(60, 38, e2d_test::kGreen));
    EXPECT_TRUE(glPixelIs(76, 38, e2d_test::kBlack));
}

TEST_F(AtlasNodeTest, ABadSetUpIsRefusedWithALogLine)
{
    Texture2D* texture = rawTexture("bad", 8, 8);
    struct Case
    {
        const char* name;
        Texture2D* texture;
        int width, height, items;
    };
    // Each case has exactly one bad argument: no texture, a zero or negative cell size or count,
    // or more items than the atlas can hold.
    const Case cases[] = {
        {"null texture", nullptr, 4, 4, 1},
        {"zero width", texture, 0, 4, 1},
        {"negative height", texture, 4, -1, 1},
        {"negative count", texture, 4, 4, -1},
        {"too many items", texture, 4, 4, static_cast<int>(TextureAtlas::MAX_CAPACITY) + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty subclass lets initWithTexture run on a freshly allocated node, which is then
        // released once, since new leaves it with one reference.
        struct Bare : AtlasNode
        {
        };
        LogLines lines;
        auto* node = new Bare();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.width, c.height, c.items));
        EXPECT_EQ(lines.countContaining("AtlasNode"), 1) << lines.joined();
        node->release();
    }
}

TEST_F(AtlasNodeTest, NothingToDrawQueuesNothing)
{
    // With no cells there are zero quads, so over several frames rendering queues no batch and
    // logs nothing.
    CellAtlas* node = CellAtlas::create(rawTexture("empty", 8, 8), 4, 4, {});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getQuadsToDraw(), 0);
    Scene* scene = Scene::create();
    scene->addChild(node);
    LogLines lines;
    show(scene);
    for (int i = 0; i < 3; ++i)
    {
        stepFrames(1);
        EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 0);
    }
    EXPECT_TRUE(lines.lines().empty()) << lines.joined();
}

} // namespace
