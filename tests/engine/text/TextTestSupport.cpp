/*
 * Helpers for the text tests. A CPU page store keeps each atlas page's bytes from its first
 * upload, applies later row updates, and counts row ranges that fall outside a page. The fixture
 * starts a director at content scale 1, and at teardown it drains autoreleased objects before and
 * after ending that director. The other helpers read a GL glyph page back by drawing it, convert
 * UTF-8 to UTF-16 and record a failed conversion, and check that letters fit their pages without
 * overlapping. Each CachedAtlas gives its atlas back to the cache when destroyed, and TearDown
 * expects the cache to be empty by then.
 */
#include "TextTestSupport.h"

#include <algorithm>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/StringUtils.h"
#include "director/Director.h"
#include "text/FontAtlasCache.h"

namespace e2d_test {

using e2d::FontAtlas;
using e2d::Texture2D;

Texture2D* CpuPageStore::createPage(const unsigned char* data, ssize_t dataLen,
                                    Texture2D::PixelFormat)
{
    Texture2D* page = new Texture2D();
    // The page's address is the map key, so updatePage and contents find these bytes by pointer.
    // The pixel format is ignored: the byte count alone later gives the row width.
    _pages[page].assign(data, data + dataLen);
    return page;
}

void CpuPageStore::updatePage(Texture2D* page, const unsigned char* rows, int y, int height)
{
    // The upload is recorded before it is checked, so uploads() also lists the rejected updates
    // that badUploads() counts.
    _uploads.push_back({page, y, height});
    auto found = _pages.find(page);
    // Unknown pages and row ranges outside 0..PAGE_SIDE are counted, not applied. For example, y =
    // PAGE_SIDE - 2 with height 4 ends two rows past the page.
    if (found == _pages.end() || y < 0 || height <= 0 || y + height > FontAtlas::PAGE_SIDE)
    {
        ++_badUploads;
        return;
    }
    // The row width comes from the first upload's length, so one byte a texel gives PAGE_SIDE
    // bytes a row and two bytes give twice that. The incoming rows must be packed to that width.
    const size_t rowBytes = found->second.size() / FontAtlas::PAGE_SIDE;
    std::copy(rows, rows + rowBytes * height, found->second.begin() + rowBytes * y);
}

const std::vector<unsigned char>& CpuPageStore::contents(const Texture2D* page) const
{
    // An unknown page gives a reference to this empty vector instead of failing, so a caller can
    // still compare sizes.
    static const std::vector<unsigned char> none;
    const auto found = _pages.find(page);
    return found == _pages.end() ? none : found->second;
}

void TextFixture::SetUp()
{
    // peekInstance does not create a director, so a non-null result means an earlier test left one
    // behind. getInstance on the next line then creates this test's director.
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr) << "a director outlived its test";
    e2d::Director::getInstance()->setContentScaleFactor(1.0f);
}

void TextFixture::TearDown()
{
    // Each CachedAtlas of the test must already be destroyed, so the cache is expected to hold no
    // atlas.
    EXPECT_EQ(e2d::FontAtlasCache::getFontAtlasCount(), 0u) << "an atlas was not given back";
    // The pool is drained on both sides of ending the director. Objects autoreleased by the test
    // go first, and anything autoreleased during end() and the last mainLoop pass does not outlive
    // the test.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    if (e2d::Director* director = e2d::Director::peekInstance())
    {
        director->end();
        director->mainLoop();
    }
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

void TextFixture::setContentScale(float scale)
{
    e2d::Director::getInstance()->setContentScaleFactor(scale);
}

std::vector<unsigned char> GlyphPageFixture::readGlyphPage(Texture2D* page)
{
    const int side = FontAtlas::PAGE_SIDE;
    const bool twoBytes = page->getPixelFormat() == Texture2D::PixelFormat::AI88;
    const int bpp = twoBytes ? 2 : 1;
    // Zero-filled to side × side × bpp bytes in page order, whatever the view size.
    std::vector<unsigned char> texels(static_cast<size_t>(side) * side * bpp, 0);
    // The view is narrower than a page: two halves, the second drawn shifted left.
    const int half = side / 2;
    for (int part = 0; part < 2; ++part)
    {
        clearScreen();
        // Part 0 draws the page at x 0; part 1 draws it half a page left. With a side of 8, part 1
        // shows page columns 4..7 at screen columns 0..3, and they are stored at texel columns
        // 4..7.
        drawTexture(page, -part * half, 0);
        // Reads a half-page-wide, page-tall block at the top of the view, four bytes a pixel.
        const std::vector<std::uint8_t> rgba = readPixels(0, kHeight - side, half, side);
        for (int row = 0; row < side; ++row)
        {
            for (int column = 0; column < half; ++column)
            {
                const std::uint8_t* pixel = &rgba[(static_cast<size_t>(row) * half + column) * 4];
                unsigned char* texel =
                    &texels[(static_cast<size_t>(row) * side + part * half + column) * bpp];
                if (twoBytes)
                {
                    // A luminance-alpha texture draws its luminance into the colour channels, so
                    // red carries it and alpha carries alpha.
                    texel[0] = pixel[0];
                    texel[1] = pixel[3];
                }
                else
                {
                    // An A8 page draws its value only into alpha.
                    texel[0] = pixel[3];
                }
            }
        }
    }
    return texels;
}

std::u16string utf16(const std::string& utf8)
{
    std::u16string out;
    // A failed conversion adds a non-fatal failure that names the input, and still returns
    // whatever out holds.
    EXPECT_TRUE(e2d::StringUtils::UTF8ToUTF16(utf8, out)) << utf8;
    return out;
}

::testing::AssertionResult lettersInsidePagesAndApart(const FontAtlas& atlas, float scale)
{
    struct Box
    {
        char16_t code;
        int page;
        float left, top, right, bottom;
    };
    std::vector<Box> boxes;
    // Letter coordinates are in points and the page side is in pixels. At scale 2, a 1024-pixel
    // page spans 512 points.
    const float side = FontAtlas::PAGE_SIDE / scale;
    for (const auto& entry : atlas.getLetterDefinitions())
    {
        const e2d::FontLetterDefinition& def = entry.second;
        // Letters that are invalid or have no area, such as a space, have no image to place and
        // are skipped.
        if (!def.validDefinition || def.width <= 0 || def.height <= 0)
            continue;
        if (atlas.getTexture(def.textureID) == nullptr)
            return ::testing::AssertionFailure()
                   << "U+" << std::hex << int(entry.first) << " is on a missing page";
        // Each box must lie within 0..side on both axes. U + width equal to side still fits.
        if (def.U < 0 || def.V < 0 || def.U + def.width > side || def.V + def.height > side)
            return ::testing::AssertionFailure()
                   << "U+" << std::hex << int(entry.first) << std::dec << " at (" << def.U << ", "
                   << def.V << ") " << def.width << " x " << def.height << " leaves its page";
        boxes.push_back({entry.first, def.textureID, def.U, def.V, def.U + def.width,
                         def.V + def.height});
    }
    // Every pair is compared once. The strict comparisons let boxes touch without counting as
    // overlap: one with right 10 and another with left 10 pass.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            if (a.page == b.page && a.left < b.right && b.left < a.right && a.top < b.bottom
                && b.top < a.bottom)
                return ::testing::AssertionFailure()
                       << "U+" << std::hex << int(a.code) << " and U+" << int(b.code)
                       << " overlap on page " << std::dec << a.page;
        }
    }
    return ::testing::AssertionSuccess();
}

CachedAtlas::~CachedAtlas()
{
    // A null atlas, such as one from a failed lookup, is skipped. Copying is deleted, so each held
    // atlas is released exactly once.
    if (atlas != nullptr)
        e2d::FontAtlasCache::releaseFontAtlas(atlas);
}

} // namespace e2d_test
