/*
 * Keeps a font's atlas pages and letter definitions, and for TrueType fonts packs newly rendered
 * glyphs into a CPU buffer that mirrors the page being filled. prepareLetterDefinitions calls
 * addGlyph for each unknown code unit, then sends the buffer rows [startY, lowestRow) through the
 * active PageStore in one upload. Both bounds go to addGlyph by reference: when a glyph starts a
 * new page, addGlyph uploads the rest of the old page and restarts both at row 0. Each page
 * texture is held by one reference, which the destructor releases.
 */
#include "text/FontAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/base/Log.h"
#include "scene/SceneDirector.h"
#include "foundation/math/Rect.h"
#include "text/Font.h"
#include "text/FontFreeType.h"

namespace e2d {

namespace {

/** Pages as GL textures. */
class GLPageStore : public FontAtlas::PageStore
{
public:
    // The reference that new gives is the one the atlas keeps, as the PageStore contract asks.
    Texture2D* createPage(const unsigned char* data, ssize_t dataLen,
                          Texture2D::PixelFormat format) override
    {
        Texture2D* page = new Texture2D();
        const Size side(FontAtlas::PAGE_SIDE, FontAtlas::PAGE_SIDE);
        // A page that GL refused stays an empty texture: the letters are still placed.
        page->initWithData(data, dataLen, format, FontAtlas::PAGE_SIDE, FontAtlas::PAGE_SIDE,
                           side);
        return page;
    }

    void updatePage(Texture2D* page, const unsigned char* rows, int y, int height) override
    {
        // Rows always start at column 0 and span the full PAGE_SIDE width, matching the packed
        // buffer rows that uploadRows passes.
        page->updateWithData(rows, 0, y, FontAtlas::PAGE_SIDE, height);
    }
};

GLPageStore s_glPageStore;
// The store in use; setPageStore swaps it process-wide, so the swap affects the later pages and
// uploads of every atlas.
FontAtlas::PageStore* s_pageStore = &s_glPageStore;

} // namespace

const char* const FontAtlas::EVENT_PURGE_TEXTURES = "__e2d_FontAtlasPurgeTextures";

void FontAtlas::setPageStore(PageStore* store)
{
    s_pageStore = store != nullptr ? store : &s_glPageStore;
}

FontAtlas::FontAtlas(Font& font) : _font(&font)
{
    _font->retain();
    // Only FreeType fonts get a page buffer and packing state. For other fonts the atlas stays
    // empty until the font fills it through addTexture and addLetterDefinition.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (_fontFreeType == nullptr)
        return;

    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    // A distance field spreads DISTANCE_MAP_SPREAD pixels past the glyph on each side, so the
    // total padding is twice that.
    if (_fontFreeType->isDistanceFieldEnabled())
        _letterPadding = 2.0f * FontFreeType::DISTANCE_MAP_SPREAD;

    const ssize_t pixels = static_cast<ssize_t>(PAGE_SIDE) * PAGE_SIDE;
    // Outlined fonts use two bytes per pixel (AI88) and others one (A8), so a 512 × 512 page takes
    // 524288 or 262144 bytes.
    if (_fontFreeType->getOutlineSize() > 0.0f)
    {
        _pixelFormat = Texture2D::PixelFormat::AI88;
        _currentPageDataSize = pixels * 2;
    }
    else
    {
        _pixelFormat = Texture2D::PixelFormat::A8;
        _currentPageDataSize = pixels;
    }
    // calloc zeroes the buffer, so the first page starts blank. On failure the size is reset and
    // prepareLetterDefinitions refuses every later text.
    _currentPageData = static_cast<unsigned char*>(std::calloc(_currentPageDataSize, 1));
    if (_currentPageData == nullptr)
    {
        log("FontAtlas: no memory for a glyph page");
        _currentPageDataSize = 0;
        return;
    }
    // The first page keeps the store's reference directly; pages made later go through addTexture
    // and then a release instead.
    if (Texture2D* page = createPage())
        _atlasTextures[0] = page;
}

FontAtlas::~FontAtlas()
{
    _font->release();
    for (auto& page : _atlasTextures)
        page.second->release();
    std::free(_currentPageData);
}

Texture2D* FontAtlas::createPage()
{
    return s_pageStore->createPage(_currentPageData, _currentPageDataSize, _pixelFormat);
}

void FontAtlas::uploadRows(int fromY, int toY)
{
    // An empty or inverted range, for example when no glyph was drawn, uploads nothing.
    fromY = std::max(0, fromY);
    toY = std::min(PAGE_SIDE, toY);
    if (toY <= fromY)
        return;
    auto page = _atlasTextures.find(_currentPage);
    if (page == _atlasTextures.end())
        return;
    // Bytes per row: 262144 / 512 = 512 for A8, and 1024 for AI88.
    const ssize_t rowBytes = _currentPageDataSize / PAGE_SIDE;
    s_pageStore->updatePage(page->second, _currentPageData + rowBytes * fromY, fromY, toY - fromY);
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& text)
{
    if (_fontFreeType == nullptr || _currentPageData == nullptr)
        return false;
    if (text.empty())
        return true;

    // Rows above the current pen row were uploaded by earlier calls, so this call uploads only
    // from the pen row down.
    int startY = static_cast<int>(_currentPageOrigY);
    // One past the lowest buffer row written by this call.
    int lowestRow = startY;
    for (char16_t code : text)
    {
        if (_letterDefinitions.find(code) != _letterDefinitions.end())
            continue;
        // A code unit repeated in the text is drawn once, because addGlyph stores its definition
        // before the next lookup.
        addGlyph(code, startY, lowestRow);
    }
    uploadRows(startY, lowestRow);
    return true;
}

void FontAtlas::addGlyph(char16_t code, int& startY, int& lowestRow)
{
    long bitmapWidth = 0;
    long bitmapHeight = 0;
    Rect rect;
    int advance = 0;
    unsigned char* bitmap =
        _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, advance);

    const float scale = SceneDirector::getInstance()->getContentScaleFactor();
    const float padding = _letterPadding;
    FontLetterDefinition def;
    def.letterCharUTF16 = code;

    // The area the image takes on the page: a distance field adds its spread on each side, and
    // FreeType's bitmap may be larger than the metrics box.
    const long packWidth = std::max(static_cast<long>(rect.size.width), bitmapWidth)
                           + static_cast<long>(padding);
    const long packHeight = std::max(static_cast<long>(rect.size.height), bitmapHeight)
                            + static_cast<long>(padding);
    // For example, an image 520 pixels wide exceeds 512 even before padding, so it gets no place
    // on any page.
    const bool tooLarge = packWidth > PAGE_SIDE || packHeight > PAGE_SIDE;
    if (tooLarge)
        log("FontAtlas: the glyph U+%04X of %ld x %ld pixels is larger than a page; not drawn",
            static_cast<unsigned int>(code), packWidth, packHeight);

    if (bitmap != nullptr && !tooLarge)
    {
        def.width = rect.size.width + padding;
        def.height = rect.size.height + padding;
        def.offsetX = rect.origin.x + padding / 2;
        def.offsetY = _fontAscender + rect.origin.y - padding / 2;
        // With line height 40, ascender 30, no padding, height 20 and origin.y −18, this gives (40
        // − 30) − (20 − 18) = 8.
        def.clipBottom = static_cast<int>(
            static_cast<int>(_commonLineHeight - _fontAscender)
            - (padding / 2 + def.height + rect.origin.y));
        def.validDefinition = true;

        // Row wrap: when the image would cross the right edge, the pen drops by the larger of the
        // line height and the row's tallest image, so line height 40 with a 52-pixel outlined
        // image steps down 52.
        if (_currentPageOrigX + packWidth > PAGE_SIDE)
        {
            _currentPageOrigY += std::max(0, std::max(static_cast<int>(_commonLineHeight),
                                                      _rowTallest));
            _currentPageOrigX = 0;
            _rowTallest = 0;
        }
        // Page change: the rest of the old page is uploaded from startY, then the buffer is
        // cleared so the new page starts blank. startY and lowestRow restart at 0 so that the
        // final upload covers the new page.
        if (_currentPageOrigY + packHeight > PAGE_SIDE)
        {
            uploadRows(startY, PAGE_SIDE);
            _currentPageOrigX = 0;
            _currentPageOrigY = 0;
            _rowTallest = 0;
            std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
            ++_currentPage;
            if (Texture2D* page = createPage())
            {
                if (_antialiasEnabled)
                    page->setAntiAliasTexParameters();
                // addTexture retains the page and the release that follows drops the store's
                // reference, which leaves the atlas holding exactly one.
                addTexture(page, _currentPage);
                page->release();
            }
            startY = 0;
            lowestRow = 0;
        }

        const int x = static_cast<int>(_currentPageOrigX);
        const int y = static_cast<int>(_currentPageOrigY);
        _fontFreeType->renderCharAt(_currentPageData, x, y, bitmap, bitmapWidth, bitmapHeight);
        _rowTallest = std::max(_rowTallest, static_cast<int>(packHeight));
        const long bottom = std::min<long>(y + packHeight, PAGE_SIDE);
        // lowestRow follows the bottom of the deepest image, so the single upload at the end
        // covers every row written.
        lowestRow = std::max(lowestRow, static_cast<int>(bottom));

        // U and V are taken in pixels before the pen moves, then divided by the content scale
        // along with the size: at scale 2, a pen at (100, 64) gives U 50 and V 32.
        def.U = _currentPageOrigX;
        def.V = _currentPageOrigY;
        def.textureID = _currentPage;
        // One empty column between images.
        _currentPageOrigX += packWidth + 1;

        def.U /= scale;
        def.V /= scale;
        def.width /= scale;
        def.height /= scale;
    }
    else
    {
        // A space, a missing glyph or one larger than a page.
        def.validDefinition = advance != 0;
        _currentPageOrigX += 1;
    }
    def.xAdvance = advance;
    _letterDefinitions[code] = def;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t code, FontLetterDefinition& out) const
{
    const auto found = _letterDefinitions.find(code);
    if (found == _letterDefinitions.end())
    {
        out.validDefinition = false;
        return false;
    }
    out = found->second;
    return true;
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& def)
{
    _letterDefinitions[def.letterCharUTF16] = def;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (texture == nullptr)
        return;
    // Retaining before releasing the old texture keeps the count right when the same texture is
    // stored again in its own slot.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end())
    {
        found->second->release();
        found->second = texture;
    }
    else
    {
        _atlasTextures.emplace(slot, texture);
    }
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    const auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

} // namespace e2d
