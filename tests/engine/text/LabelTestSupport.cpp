/*
 * Shared scaffolding for the label tests, in three parts. One part builds bitmap fonts of solid
 * boxes packed onto one page and writes them as a .fnt file and a PNG into the fixture's temporary
 * folder. Another is a fixture that sets up a 640 × 1136 pixel headless view: a 320 × 568 point
 * design at content scale 2, with a running scene. The third part converts design points to pixel
 * rows counted from the top, and finds the bounds of pixels that differ from a background. SetUp
 * must complete before show or frame are used. TearDown checks that every font atlas has been
 * given back.
 */
#include "LabelTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/AutoreleasePool.h"
#include "core/base/StringUtils.h"
#include "core/frame/Director.h"
#include "platform/GLView.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "support/FileHelpers.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace e2d_test {

const char32_t* const kLayoutCJK = U"中文你好世界字测试一二三四五六七八九十天地人";

// Packs boxes in rows from the top left with a 1-pixel gap. A box that would pass the page's right
// edge starts a new row one pixel below the tallest box of the current row. On a 512 page, thirty
// 16-wide boxes bring x to 510; the next would reach 526, so it wraps.
BMFontDescription boxFont(const std::vector<BoxGlyph>& glyphs, int lineHeight, int pageSide)
{
    BMFontDescription font;
    font.lineHeight = lineHeight;
    // The base sits 8 pixels above the bottom of a line: a line height of 40 gives a base of 32.
    font.base = lineHeight - 8;
    font.scaleW = pageSide;
    font.scaleH = pageSide;
    font.pages = {"page.png"};
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const BoxGlyph& box : glyphs)
    {
        if (x + box.width > pageSide)
        {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        BMGlyph glyph;
        glyph.id = static_cast<uint32_t>(box.code);
        glyph.x = x;
        glyph.y = y;
        glyph.width = box.width;
        glyph.height = box.height;
        glyph.xOffset = box.xOffset;
        glyph.yOffset = box.yOffset;
        glyph.xAdvance = box.advance;
        font.glyphs.push_back(glyph);
        x += box.width + 1;
        rowHeight = std::max(rowHeight, box.height);
    }
    return font;
}

BMFontDescription layoutFont()
{
    std::vector<BoxGlyph> glyphs;
    // Each Latin unit is a 16 × 32 box with y offset 4 that advances 16.
    auto latin = [&glyphs](char32_t code) { glyphs.push_back({code, 16, 32, 0, 4, 16}); };
    for (char32_t c = U'a'; c <= U'z'; ++c)
        latin(c);
    for (char32_t c = U'A'; c <= U'Z'; ++c)
    {
        // 'W' is drawn 24 wide but still advances only 16, so its box overhangs its advance.
        if (c == U'W')
            glyphs.push_back({c, 24, 32, 0, 4, 16});
        else
            latin(c);
    }
    for (char32_t c = U'0'; c <= U'9'; ++c)
        latin(c);
    latin(U'.');
    glyphs.push_back({U'!', 8, 32, 0, 4, 8});
    latin(U'，');
    // The space has an empty box and advances 16.
    glyphs.push_back({U' ', 0, 0, 0, 0, 16});
    // The CJK string is walked up to its terminating zero.
    for (const char32_t* c = kLayoutCJK; *c != 0; ++c)
        glyphs.push_back({*c, 32, 32, 0, 4, 32});
    // The page side defaults to 512.
    return boxFont(glyphs, 40);
}

size_t glyphIndex(const BMFontDescription& font, char32_t code)
{
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        if (font.glyphs[i].id == static_cast<uint32_t>(code))
            return i;
    }
    // A missing code records a non-fatal failure and returns 0, so the caller carries on with the
    // first glyph.
    ADD_FAILURE() << "no glyph " << static_cast<unsigned>(code);
    return 0;
}

void LabelFixture::SetUp()
{
    RenderFixture::SetUp();
    // If the base fixture failed fatally, the view and director are not usable, so setup stops
    // here.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(resize(kPixelsWide, kPixelsHigh));
    director()->setProjection(e2d::Director::Projection::_2D);
    director()->setContentScaleFactor(2.0f);
    glView()->setFrameSize(static_cast<float>(kPixelsWide), static_cast<float>(kPixelsHigh));
    // With a fixed-height policy, a 1136-pixel frame over a 568-point height keeps the 320-point
    // width, which the assertions then confirm.
    glView()->setDesignResolutionSize(320.0f, 568.0f, e2d::ResolutionPolicy::FIXED_HEIGHT);
    ASSERT_EQ(director()->getWinSize().width, 320.0f);
    ASSERT_EQ(director()->getWinSize().height, 568.0f);
    _scene = e2d::Scene::create();
    director()->runWithScene(_scene);
    // Two frames are stepped before asserting that the new scene is the running one.
    stepFrames(2);
    ASSERT_EQ(director()->getRunningScene(), _scene);
}

void LabelFixture::TearDown()
{
    RenderFixture::TearDown();
    // The cached FNT data is purged after the base teardown and before the check, so that no font
    // atlas should remain.
    e2d::FontFNT::purgeCachedData();
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), 0u) << "a font atlas was not given back";
}

void LabelFixture::show(e2d::Node* node)
{
    _scene->addChild(node);
}

e2d::Label* LabelFixture::showTrueType(const std::string& text, TestFont font, float size,
                                       float x, float y)
{
    const std::string path = testFontPath(font);
    // A missing font records a failure but does not stop the test. A null label is returned if
    // creation then fails.
    EXPECT_FALSE(path.empty()) << testFontPackage(font) << " is needed";
    e2d::Label* label = e2d::Label::createWithTTF(text, path, size);
    if (label == nullptr)
        return nullptr;
    label->setAnchorPoint(e2d::Vec2::ZERO);
    label->setPosition(e2d::Vec2(x, y));
    show(label);
    return label;
}

std::string LabelFixture::writeBMFont(const BMFontDescription& font, const std::string& name)
{
    const std::string path = dir.file(name + ".fnt");
    BMFontDescription named = font;
    // The page is renamed after the font so that the written .fnt names the PNG written beside it.
    named.pages = {name + ".png"};
    const std::string fnt = writeTextFnt(named);
    writeFile(path, fnt);
    const Bytes png = writeFntPagePng(named);
    writeFile(dir.file(name + ".png"), std::string(png.begin(), png.end()));
    return path;
}

std::vector<std::uint8_t> LabelFixture::screen() const
{
    return readPixels(0, 0, kPixelsWide, kPixelsHigh);
}

Rgba LabelFixture::pointPixel(float x, float y) const
{
    // Points become pixels at content scale 2, and the row is flipped from the bottom. For
    // example, (10.3, 0) gives column 20 and row 1135.
    const int column = static_cast<int>(x * 2.0f);
    const int row = kPixelsHigh - 1 - static_cast<int>(y * 2.0f);
    return pixelAt(column, row);
}

void LabelFixture::pixelRect(const e2d::Rect& rect, int& left, int& top, int& right, int& bottom)
{
    left = static_cast<int>(rect.getMinX() * 2.0f);
    right = static_cast<int>(rect.getMaxX() * 2.0f);
    // Top comes from the rectangle's maximum Y and bottom from its minimum. A rectangle from y 0
    // to 10 gives top 1116 and bottom 1136, which is one past the last row.
    top = kPixelsHigh - static_cast<int>(rect.getMaxY() * 2.0f);
    bottom = kPixelsHigh - static_cast<int>(rect.getMinY() * 2.0f);
}

Rgba screenPixel(const std::vector<std::uint8_t>& screen, int x, int y)
{
    // Four bytes per pixel, in row-major order. The coordinates are not range-checked.
    const size_t at = (static_cast<size_t>(y) * LabelFixture::kPixelsWide + x) * 4;
    return {screen[at], screen[at + 1], screen[at + 2], screen[at + 3]};
}

InkBounds inkBounds(const std::vector<std::uint8_t>& screen, const Rgba& background, int tolerance,
                    int fromLeft, int fromTop, int toRight, int toBottom)
{
    InkBounds bounds;
    // The scan range is clamped to the screen, and its end values are exclusive.
    for (int y = std::max(0, fromTop); y < std::min(LabelFixture::kPixelsHigh, toBottom); ++y)
    {
        for (int x = std::max(0, fromLeft); x < std::min(LabelFixture::kPixelsWide, toRight); ++x)
        {
            const Rgba pixel = screenPixel(screen, x, y);
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same = same && std::abs(int(pixel[c]) - int(background[c])) <= tolerance;
            if (same)
                continue;
            // The first ink pixel seeds all four bounds, which are inclusive. Later pixels widen
            // them, and count tallies every ink pixel.
            if (!bounds.any)
            {
                bounds.any = true;
                bounds.left = bounds.right = x;
                bounds.top = bounds.bottom = y;
            }
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y);
            ++bounds.count;
        }
    }
    return bounds;
}

std::u16string laidOutText(const e2d::Label* label)
{
    const std::string description = label->getDescription();
    const std::string open = "Label = '";
    // The text runs from after "Label = '" to before the closing "'>", which is two characters.
    // For example, "<Label | Tag = -1, Label = 'ok'>" gives "ok".
    const std::size_t from = description.find(open) + open.size();
    std::u16string text;
    e2d::StringUtils::UTF8ToUTF16(description.substr(from, description.size() - from - 2), text);
    return text;
}

std::vector<e2d::V3F_C4B_T2F_Quad> pageQuads(e2d::Label* label, size_t page)
{
    std::vector<e2d::V3F_C4B_T2F_Quad> quads;
    // A page the label does not have gives an empty list.
    if (page >= label->getBatchNodes().size())
        return quads;
    e2d::TextureAtlas* atlas = label->getBatchNodes()[page]->getTextureAtlas();
    const e2d::V3F_C4B_T2F_Quad* all = atlas->getQuads();
    // Only the quads in use are copied, not the atlas's whole capacity.
    quads.assign(all, all + atlas->getTotalQuads());
    return quads;
}

} // namespace e2d_test
