/*
 * Opens fonts through one shared FreeType library and renders single glyphs for label atlases as
 * plain coverage, coverage with a stroked outline ring, or a distance field. A module-wide state
 * holds the library, a count of live faces and strokers, and a per-file cache of font bytes that
 * every face of the same file reads from. The constructor, createFontObject and the destructor
 * keep those counts balanced, and a requested shutdown waits until the live count falls to zero.
 * Glyph images go from getGlyphBitmap, which loads, measures, renders and, with an outline, blends
 * ring and fill, to renderCharAt, which copies them into a page or first turns them into a
 * distance field.
 */
#include "text/FontFreeType.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "foundation/base/Data.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringUtils.h"
#include "scene/SceneDirector.h"
#include "foundation/io/FileUtils.h"
#include "text/DistanceFieldTransform.h"
#include "text/FontAtlas.h"
#include "platform/linux/FreeTypeBitmap.h"

namespace e2d {

namespace {

// One font file's bytes and the number of fonts reading them. FreeType faces made from memory read
// these bytes in place, so an entry must outlive every face built on it.
struct FontFileEntry
{
    Data bytes;
    unsigned int users = 0;
};

/** What every FreeType font shares: the library and the bytes of the open font files. */
struct FreeTypeState
{
    FT_Library library = nullptr;
    bool initialized = false;
    /** A purge asked for the shutdown while faces or strokers were alive. */
    bool shutdownPending = false;
    /** Faces and strokers made from the library and not yet done. */
    int liveHandles = 0;
    // Keyed by the font name as passed. Elements of an unordered_map keep their addresses across
    // inserts, so byte pointers handed to faces stay valid while other files are added.
    std::unordered_map<std::string, FontFileEntry> files;
};

FreeTypeState& state()
{
    static FreeTypeState instance;
    return instance;
}

float contentScale()
{
    return SceneDirector::getInstance()->getContentScaleFactor();
}

/** Copies a w × h image of `bpp` bytes a pixel into a page buffer at (posX, posY), clipped. */
void copyClipped(unsigned char* dest, int bpp, int posX, int posY, const unsigned char* src,
                 long w, long h)
{
    const long side = FontAtlas::PAGE_SIDE;
    // Columns left of the page (negative posX) and past its right edge are cut once for all rows:
    // with posX = -3 and w = 10, left is 0, right is 7, and each row copies 7 pixels starting at
    // source column 3.
    const long left = std::max(0L, static_cast<long>(posX));
    const long right = std::min(side, static_cast<long>(posX) + w);
    if (left >= right)
        return;
    for (long y = 0; y < h; ++y)
    {
        const long row = posY + y;
        // Rows above the page are skipped, and the first row below it ends the loop, since later
        // rows lie further down.
        if (row < 0)
            continue;
        if (row >= side)
            break;
        std::memcpy(dest + (row * side + left) * bpp, src + (y * w + (left - posX)) * bpp,
                    static_cast<size_t>((right - left) * bpp));
    }
}

} // namespace

bool FontFreeType::initFreeType()
{
    FreeTypeState& s = state();
    // A failed FT_Init_FreeType leaves initialized false, so the next call tries again.
    if (!s.initialized)
    {
        if (FT_Init_FreeType(&s.library) == 0)
            s.initialized = true;
        else
            log("FontFreeType: FreeType could not start");
    }
    return s.initialized;
}

FT_Library FontFreeType::getFTLibrary()
{
    initFreeType();
    return state().library;
}

void FontFreeType::shutdownFreeType()
{
    FreeTypeState& s = state();
    if (!s.initialized)
        return;
    if (s.liveHandles > 0)
    {
        // Done now, the library would free the faces and strokers those fonts still hold.
        log("FontFreeType: %d FreeType faces and strokers are still in use; the library shuts "
            "down when the last goes",
            s.liveHandles);
        // handleReleased completes the shutdown once the destructors have brought liveHandles to
        // zero.
        s.shutdownPending = true;
        return;
    }
    // Resetting the library and the flag lets a later initFreeType start a new library.
    FT_Done_FreeType(s.library);
    s.library = nullptr;
    s.initialized = false;
    s.shutdownPending = false;
}

bool FontFreeType::isFreeTypeRunning()
{
    return state().initialized;
}

unsigned int FontFreeType::getFontFileUsers(const std::string& fontName)
{
    const auto& files = state().files;
    const auto found = files.find(fontName);
    return found == files.end() ? 0 : found->second.users;
}

void FontFreeType::handleReleased()
{
    FreeTypeState& s = state();
    // The flag is cleared before calling shutdownFreeType, which, with no live handles, frees the
    // library.
    if (s.liveHandles == 0 && s.shutdownPending)
    {
        s.shutdownPending = false;
        shutdownFreeType();
    }
}

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize,
                                   GlyphCollection glyphs, const char* customGlyphs,
                                   bool distanceFieldEnabled, int outline)
{
    // The constructor makes the stroker first. If createFontObject fails, the font is released,
    // and the destructor undoes whatever part of the file entry, face and stroker had been set up.
    FontFreeType* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize))
    {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    // A distance field is made from plain coverage; with an outline it is left off.
    : _distanceFieldEnabled(distanceFieldEnabled && outline < 1),
      _outlineSize(static_cast<float>(outline))
{
    if (outline >= 1)
    {
        // The outline width is scaled to pixels, and the stroker radius is in 26.6 fixed point: an
        // outline of 2 at content scale 1 gives a radius of 128.
        _outlineSize *= contentScale();
        if (initFreeType() && FT_Stroker_New(state().library, &_stroker) == 0)
        {
            // Each stroker counts as a live handle, so a pending shutdown waits for it.
            ++state().liveHandles;
            _strokerRadius = static_cast<long>(_outlineSize * 64.0f);
            FT_Stroker_Set(_stroker, _strokerRadius, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
        else
        {
            // Without a stroker, _outlineSize stays nonzero, so getGlyphBitmap still takes the
            // outline path, where getGlyphBitmapWithOutline then returns null.
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType()
{
    FreeTypeState& s = state();
    if (_stroker != nullptr)
    {
        FT_Stroker_Done(_stroker);
        --s.liveHandles;
    }
    if (_fontRef != nullptr)
    {
        // The face is done before its file entry can be erased, since FreeType reads the font
        // bytes from that entry.
        FT_Done_Face(_fontRef);
        --s.liveHandles;
    }
    if (_registeredFile)
    {
        auto found = s.files.find(_fontName);
        // The bytes are freed with the last user; a later font of the same name reads the file
        // again.
        if (found != s.files.end() && --found->second.users == 0)
            s.files.erase(found);
    }
    // This runs after both decrements, so a deferred shutdown happens when this font held the last
    // handles.
    handleReleased();
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize)
{
    _fontName = fontName;
    FreeTypeState& s = state();
    // The file is read only on the first request; later fonts of any size share the bytes and
    // raise the user count.
    auto entry = s.files.find(fontName);
    if (entry != s.files.end())
    {
        ++entry->second.users;
    }
    else
    {
        entry = s.files.emplace(fontName, FontFileEntry()).first;
        entry->second.users = 1;
        entry->second.bytes = FileUtils::getInstance()->getDataFromFile(fontName);
    }
    // Set before the checks below so that a failed create still has its user count taken back by
    // the destructor, including for an entry whose read failed.
    _registeredFile = true;

    const Data& bytes = entry->second.bytes;
    // A failed read stays cached with its users, so every font of that name fails here until the
    // last one is destroyed and the entry is erased.
    if (bytes.isNull())
    {
        log("FontFreeType: the font file \"%s\" is missing or empty", fontName.c_str());
        return false;
    }
    if (!initFreeType())
        return false;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s.library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0,
                           &face)
        != 0)
    {
        log("FontFreeType: \"%s\" is not a font FreeType can open", fontName.c_str());
        return false;
    }
    // The face counts as live from here even if the steps below fail, since the destructor will do
    // it.
    ++s.liveHandles;
    _fontRef = face;

    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        log("FontFreeType: \"%s\" has no Unicode character map", fontName.c_str());
        return false;
    }
    const double size = static_cast<double>(fontSize) * 64.0 * contentScale();
    // Sizes are in 26.6 points at 72 dpi, so one point is one pixel: size 24 at content scale 2
    // gives 3072, a 48-pixel face. The range test rejects values an int cannot hold before the
    // cast, and a NaN fails it too.
    if (!(size >= INT_MIN && size <= INT_MAX)
        || FT_Set_Char_Size(face, static_cast<int>(size), static_cast<int>(size), 72, 72) != 0)
    {
        log("FontFreeType: \"%s\" cannot be set to size %d", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

FontAtlas* FontFreeType::createFontAtlas()
{
    FontAtlas* atlas = new FontAtlas(*this);
    // DYNAMIC fonts start with an empty atlas. Other collections are converted from UTF-8 and
    // rendered now, and a failed conversion also leaves the atlas empty.
    if (_usedGlyphs != GlyphCollection::DYNAMIC)
    {
        std::u16string text;
        const char* glyphs = getCurrentGlyphCollection();
        if (glyphs != nullptr && StringUtils::UTF8ToUTF16(glyphs, text))
            atlas->prepareLetterDefinitions(text);
    }
    // The atlas keeps the font alive from here on.
    release();
    return atlas;
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                    int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (_fontRef == nullptr || text.empty())
        return nullptr;
    // The array is zero-filled. Each kerning is stored at the index of the second character of its
    // pair, so entry 0 stays 0, and a font without kerning gets all zeros.
    int* kernings = new int[text.size()]();
    if (FT_HAS_KERNING(_fontRef) && text.size() > 1)
    {
        for (size_t i = 0; i + 1 < text.size(); ++i)
            kernings[i + 1] = getHorizontalKerningForChars(text[i], text[i + 1]);
    }
    return kernings;
}

int FontFreeType::getHorizontalKerningForChars(char16_t first, char16_t second) const
{
    if (_fontRef == nullptr)
        return 0;
    // Index 0 is FreeType's missing-glyph index, so a pair with an unmapped character has no
    // kerning.
    const FT_UInt left = FT_Get_Char_Index(_fontRef, first);
    if (left == 0)
        return 0;
    const FT_UInt right = FT_Get_Char_Index(_fontRef, second);
    if (right == 0)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, left, right, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // Shifting by 6 turns 26.6 units into whole pixels, rounding down: -70 gives -2.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontMaxHeight() const
{
    // Without a face or a set size there are no metrics, so both the height and the ascender read
    // 0.
    if (_fontRef == nullptr || _fontRef->size == nullptr)
        return 0;
    return static_cast<int>(_fontRef->size->metrics.height >> 6);
}

int FontFreeType::getFontAscender() const
{
    if (_fontRef == nullptr || _fontRef->size == nullptr)
        return 0;
    return static_cast<int>(_fontRef->size->metrics.ascender >> 6);
}

const unsigned char* FontFreeType::readSlotBitmap(FT_GlyphSlot slot, long& width, long& height)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    width = 0;
    height = 0;
    if (!FreeTypeBitmap::isReadable(bitmap))
    {
        // This is logged once per font, and only for a nonempty bitmap, so blank glyphs in an
        // unreadable mode stay silent.
        if (!_reportedUnreadable && bitmap.width > 0 && bitmap.rows > 0)
        {
            log("FontFreeType: \"%s\" renders glyphs in pixel mode %d, which is not drawn",
                _fontName.c_str(), bitmap.pixel_mode);
            _reportedUnreadable = true;
        }
        return nullptr;
    }
    width = bitmap.width;
    height = bitmap.rows;
    if (width == 0 || height == 0 || bitmap.buffer == nullptr)
        return nullptr;
    // A tight 8-bit gray bitmap is returned in place, still owned by the slot; other layouts are
    // converted into _glyphImage.
    if (FreeTypeBitmap::isTightGray(bitmap))
        return bitmap.buffer;
    _glyphImage.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    FreeTypeBitmap::read(bitmap, _glyphImage.data(), static_cast<size_t>(width));
    return _glyphImage.data();
}

unsigned char* FontFreeType::getGlyphBitmap(char16_t code, long& outWidth, long& outHeight,
                                            Rect& outRect, int& xAdvance)
{
    outWidth = 0;
    outHeight = 0;
    outRect = Rect::ZERO;
    xAdvance = 0;
    if (_fontRef == nullptr)
        return nullptr;
    const FT_UInt index = FT_Get_Char_Index(_fontRef, code);
    if (index == 0)
        return nullptr;

    // Loaded first and rendered after, as FT_LOAD_RENDER would, so that a glyph larger than a
    // page is measured without being drawn.
    const FT_Int32 flags = _distanceFieldEnabled ? DISTANCE_FIELD_LOAD_FLAGS : LOAD_FLAGS;
    if (FT_Load_Glyph(_fontRef, index, flags & ~FT_LOAD_RENDER) != 0)
        return nullptr;
    FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // Metrics are in 26.6. y is minus the top bearing, so the box's top sits above the baseline: a
    // top bearing of 640 gives y = -10.
    const Rect rect(static_cast<float>(metrics.horiBearingX >> 6),
                    static_cast<float>(-(metrics.horiBearingY >> 6)),
                    static_cast<float>(metrics.width >> 6),
                    static_cast<float>(metrics.height >> 6));
    const long advance = metrics.horiAdvance >> 6;
    // The outline adds its width on both sides: an advance of 10 with an outline of 2 gives 14.
    const long grownAdvance =
        _outlineSize > 0.0f ? static_cast<long>(advance + 2.0f * _outlineSize) : advance;

    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is rounded outward to whole pixels: xMin = -10 and xMax = 650 give 11 -
        // (-1) = 12 pixels.
        const long width = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
        const long height = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
        // An oversized glyph returns only its size, its box and the advance including any outline,
        // with no image.
        if (width > FontAtlas::PAGE_SIDE || height > FontAtlas::PAGE_SIDE)
        {
            outWidth = width;
            outHeight = height;
            outRect = rect;
            xAdvance = static_cast<int>(grownAdvance);
            return nullptr;
        }
    }
    // Formats other than outlines skip the size test and go straight to rendering.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;

    outRect = rect;
    xAdvance = static_cast<int>(advance);
    long fillWidth = 0;
    long fillHeight = 0;
    const unsigned char* fill = readSlotBitmap(slot, fillWidth, fillHeight);
    if (_outlineSize <= 0.0f)
    {
        outWidth = fillWidth;
        outHeight = fillHeight;
        return const_cast<unsigned char*>(fill);
    }

    // The next load replaces the slot's bitmap: keep the fill.
    _fillImage.assign(fill != nullptr ? fill : nullptr,
                      fill != nullptr ? fill + fillWidth * fillHeight : nullptr);
    // The copy also matters when readSlotBitmap returned _glyphImage, which the blend below
    // reassigns.
    if (fill == nullptr)
        fillWidth = fillHeight = 0;

    FT_BBox box;
    unsigned char* ring = getGlyphBitmapWithOutline(code, box);
    // These are whole pixels because the ring's box is grid-fitted. A null ring leaves them 0
    // unless the ring was measured but too large to draw.
    const long ringWidth = (box.xMax - box.xMin) >> 6;
    const long ringHeight = (box.yMax - box.yMin) >> 6;
    if (ring == nullptr)
    {
        if (ringWidth > FontAtlas::PAGE_SIDE || ringHeight > FontAtlas::PAGE_SIDE)
        {
            outWidth = ringWidth;
            outHeight = ringHeight;
            xAdvance = static_cast<int>(grownAdvance);
            return nullptr;
        }
        // Otherwise the glyph comes back with no box and no advance.
        outRect = Rect::ZERO;
        xAdvance = 0;
        return nullptr;
    }

    // Ring and fill are centred on a blend of the larger size, two bytes a pixel: ring in the
    // first byte, fill in the second. A 10 × 12 fill in a 14 × 16 ring sits at (2, 2).
    const long blendWidth = std::max(fillWidth, ringWidth);
    const long blendHeight = std::max(fillHeight, ringHeight);
    // The blend is zeroed so the border around the smaller image is transparent in its channel.
    _glyphImage.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
    unsigned char* blend = _glyphImage.data();
    const long ringX = (blendWidth - ringWidth) / 2;
    const long ringY = (blendHeight - ringHeight) / 2;
    for (long y = 0; y < ringHeight; ++y)
        for (long x = 0; x < ringWidth; ++x)
            blend[2 * ((ringY + y) * blendWidth + ringX + x)] = ring[y * ringWidth + x];
    const long fillX = (blendWidth - fillWidth) / 2;
    const long fillY = (blendHeight - fillHeight) / 2;
    for (long y = 0; y < fillHeight; ++y)
        for (long x = 0; x < fillWidth; ++x)
            blend[2 * ((fillY + y) * blendWidth + fillX + x) + 1] = _fillImage[y * fillWidth + x];
    // The ring block came from calloc in getGlyphBitmapWithOutline and is freed here once copied.
    std::free(ring);

    // The box now follows the ring: its left edge, and minus its top.
    outRect = Rect(static_cast<float>(box.xMin >> 6), static_cast<float>(-(box.yMax >> 6)),
                   static_cast<float>(blendWidth), static_cast<float>(blendHeight));
    xAdvance = static_cast<int>(grownAdvance);
    outWidth = blendWidth;
    outHeight = blendHeight;
    // A 0 × 0 blend (a space) returns null with the box and advance still set.
    return blendWidth > 0 && blendHeight > 0 ? blend : nullptr;
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(char16_t code, FT_BBox& bbox)
{
    bbox = FT_BBox{0, 0, 0, 0};
    if (_fontRef == nullptr || _stroker == nullptr)
        return nullptr;
    const FT_UInt index = FT_Get_Char_Index(_fontRef, code);
    // FT_LOAD_NO_BITMAP skips embedded bitmaps, so the stroke can be built from the outline.
    if (FT_Load_Glyph(_fontRef, index, FT_LOAD_NO_BITMAP) != 0
        || _fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0)
        return nullptr;
    // Only the outside border is stroked. With destroy set, success replaces `glyph` by the
    // stroked one, so only the failure path frees the original here.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }

    unsigned char* ring = nullptr;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        // A grid-fitted box lies on whole pixels, so the shifts below lose nothing.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        const long width = (bbox.xMax - bbox.xMin) >> 6;
        const long rows = (bbox.yMax - bbox.yMin) >> 6;
        // A ring larger than a page is only measured.
        if (width >= 0 && rows >= 0 && width <= FontAtlas::PAGE_SIDE
            && rows <= FontAtlas::PAGE_SIDE)
        {
            // An empty outline (a space) is a 0 × 0 ring, not a failure.
            const size_t bytes = static_cast<size_t>(std::max(1L, width * rows));
            // At least one byte is requested so that calloc returns a block even for a 0 × 0 ring.
            ring = static_cast<unsigned char*>(std::calloc(bytes, 1));
            if (ring != nullptr && width > 0 && rows > 0)
            {
                FT_Bitmap target;
                std::memset(&target, 0, sizeof target);
                target.buffer = ring;
                target.width = static_cast<unsigned int>(width);
                target.rows = static_cast<unsigned int>(rows);
                target.pitch = static_cast<int>(width);
                target.pixel_mode = FT_PIXEL_MODE_GRAY;
                target.num_grays = 256;
                FT_Raster_Params params;
                std::memset(&params, 0, sizeof params);
                params.source = outline;
                params.target = &target;
                params.flags = FT_RASTER_FLAG_AA;
                // The outline is moved so the box's lower-left corner lands on the bitmap's origin
                // and the whole ring falls inside it.
                FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
                FT_Outline_Render(state().library, outline, &params);
            }
        }
    }
    // The stroked glyph is freed on every path; the ring block, if any, is separate.
    FT_Done_Glyph(glyph);
    return ring;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap,
                                long bitmapWidth, long bitmapHeight)
{
    if (bitmap == nullptr || bitmapWidth <= 0 || bitmapHeight <= 0)
        return;
    if (_distanceFieldEnabled)
    {
        // The field is (w + 6) × (h + 6) with a spread of 3, so a 10 × 12 glyph covers 16 × 18
        // pixels of the page from (posX, posY).
        unsigned char* field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (field == nullptr)
            return;
        const long padding = 2 * DISTANCE_MAP_SPREAD;
        copyClipped(dest, 1, posX, posY, field, bitmapWidth + padding, bitmapHeight + padding);
        std::free(field);
    }
    else
    {
        // Outline images copy two bytes a pixel, matching the ring-and-fill layout of
        // getGlyphBitmap.
        copyClipped(dest, _outlineSize > 0.0f ? 2 : 1, posX, posY, bitmap, bitmapWidth,
                    bitmapHeight);
    }
}

unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    const long spread = DISTANCE_MAP_SPREAD;
    // The image is padded by the spread on every side so the field can extend past the glyph's
    // edges.
    const long W = width + 2 * spread;
    const long H = height + 2 * spread;
    const size_t n = static_cast<size_t>(W * H);

    // One block for the five double images and one for the two offset images.
    std::vector<double> work(n * 5, 0.0);
    std::vector<short> offsets(n * 2, 0);
    double* data = work.data();
    double* gx = data + n;
    double* gy = gx + n;
    double* outside = gy + n;
    double* inside = outside + n;
    short* xdist = offsets.data();
    short* ydist = xdist + n;

    // Coverage is scaled to 0..1 and written offset by the spread; the border stays 0.
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            data[spread + x + (spread + y) * W] = img[y * width + x] / 255.0;

    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    computeGradient(data, w, h, gx, gy);
    distanceTransform(data, gx, gy, w, h, xdist, ydist, outside);
    for (size_t i = 0; i < n; ++i)
        if (outside[i] < 0.0)
            outside[i] = 0.0;

    // The second pass runs on the inverted image, reusing the gradient and offset buffers, to get
    // the distances for the other side of the edge.
    for (size_t i = 0; i < n; ++i)
        data[i] = 1.0 - data[i];
    computeGradient(data, w, h, gx, gy);
    distanceTransform(data, gx, gy, w, h, xdist, ydist, inside);
    for (size_t i = 0; i < n; ++i)
        if (inside[i] < 0.0)
            inside[i] = 0.0;

    // The caller frees this block with free; the work vectors free themselves on return.
    unsigned char* out = static_cast<unsigned char*>(std::malloc(n));
    if (out == nullptr)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
    {
        // Outside distance pushes values down and inside distance pushes them up, by 16 a pixel:
        // outside 1 and inside 0 give 112, outside 0 and inside 2 give 160. Differences of 8 or
        // more outside clamp to 0.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        if (value < 0.0)
            out[i] = 0;
        else if (value > 255.0)
            out[i] = 255;
        else
            out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

} // namespace e2d
