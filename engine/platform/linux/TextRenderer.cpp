/*
 * Draws text with FreeType into premultiplied RGBA bitmaps for system-font labels. render decodes
 * the UTF-8, finds a face for the font name (a file in the file layer, then an installed family,
 * then the system font) and lays the text out. Layout gives each character a face, using the
 * system and CJK fallbacks for missing characters, adds kerning and breaks lines after spaces or
 * around CJK characters. draw then fills separate coverage buffers for fill and stroke and blends
 * them into the pixels. Faces are cached in _faces by path or path#index and families in
 * _families, with failures cached as null. A memory face keeps its bytes because FreeType reads
 * them in place.
 */
#include "platform/linux/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringUtils.h"
#include "foundation/io/FileUtils.h"
#include "platform/linux/FreeTypeBitmap.h"

namespace e2d {

namespace {

// The largest texture side any GL this runs on takes; the real limit once GL has been asked.
constexpr int kMaxSideBeforeGL = 16384;
// Stands for each malformed or truncated UTF-8 sequence, one per sequence.
constexpr char32_t kReplacementCharacter = 0xFFFD;
// Unhinted outlines: advances stay linear, so measuring and drawing agree to the subpixel.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING;

/** A box side truncated to a whole number; negative and NaN give 0 (unbounded). */
int64_t dimensionOf(float side)
{
    // Written as a negation so that NaN fails it too: NaN, negatives and sides under one pixel
    // (0.7 gives 0) all mean no limit.
    if (!(side >= 1.0f))
        return 0;
    // Keeps the cast in range: 1e12 gives 2147483647.
    if (side >= 2147483647.0f)
        return 2147483647;
    return static_cast<int64_t>(side);
}

int maxTextureSide()
{
    // Zero or less until GL has reported its limit.
    const int known = Configuration::getInstance()->getMaxTextureSize();
    return known > 0 ? known : kMaxSideBeforeGL;
}

int64_t ceilPixels(FT_Pos value26_6)
{
    // 26.6 fixed point rounded up to whole pixels: 65 gives ceil(1.015625) = 2, and -64 gives -1.
    return static_cast<int64_t>(std::ceil(static_cast<double>(value26_6) / 64.0));
}

/** "fonts/Abc.ttf" → "Abc". */
std::string stemOf(const std::string& name)
{
    // A dot at the start of the last part is kept, so "fonts/.f" stays ".f"; only the last dot
    // goes, so "a.b.ttf" gives "a.b".
    const size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        last.erase(dot);
    return last;
}

bool isControl(char32_t cp)
{
    // C0 controls, DEL and the C1 controls.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

/** Spaces a line may break after; the no-break spaces are not among them. */
bool isBreakingSpace(char32_t cp)
{
    // Code points above U+FFFF cannot go through the char16_t test and never count as breaking
    // spaces.
    if (cp > 0xFFFF || cp == 0x00A0 || cp == 0x2007 || cp == 0x202F)
        return false;
    return StringUtils::isUnicodeSpace(static_cast<char16_t>(cp));
}

/** Characters a line may break before and after. */
bool isCJK(char32_t cp)
{
    // The fullwidth forms and the two supplementary ideographic planes are tested here because the
    // char16_t test below cannot see code points above U+FFFF.
    if ((cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF))
        return true;
    return cp <= 0xFFFF && StringUtils::isCJKUnicode(static_cast<char16_t>(cp));
}

/** Adds a glyph's coverage over what is there (source over). */
void blit(FT_Glyph glyph, FT_Vector origin, int64_t penX, int64_t baseline, int width, int height,
          std::vector<uint8_t>& coverage)
{
    // For an outline glyph, FT_Glyph_To_Bitmap points `image` at a new bitmap glyph and leaves
    // `glyph` alone; for a glyph that is already a bitmap, `image` stays the same. The comparison
    // at the end relies on this.
    FT_Glyph image = glyph;
    if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 0) != 0)
        return;
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    if (FreeTypeBitmap::isReadable(bitmap))
    {
        // One row of 8-bit coverage as read by FreeTypeBitmap::readRow.
        std::vector<uint8_t> values(bitmap.width);
        const int64_t left = penX + bitmapGlyph->left;
        // `top` is the distance from the baseline up to the bitmap's top row, so rows count
        // downward from `upper`.
        const int64_t upper = baseline - bitmapGlyph->top;
        for (unsigned int row = 0; row < bitmap.rows; ++row)
        {
            const int64_t y = upper + row;
            // Rows and columns outside the bitmap being drawn are skipped, so glyphs hanging off
            // any edge are clipped.
            if (y < 0 || y >= height)
                continue;
            FreeTypeBitmap::readRow(bitmap, row, values.data());
            for (unsigned int column = 0; column < bitmap.width; ++column)
            {
                const int64_t x = left + column;
                if (x < 0 || x >= width)
                    continue;
                const unsigned int value = values[column];
                uint8_t& target = coverage[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
                // Adds the value times the part still uncovered, rounded, so the result never
                // passes 255: target 128 with value 128 gives 128 + (128·127 + 127)/255 = 128 + 64
                // = 192.
                target = static_cast<uint8_t>(target + (value * (255u - target) + 127u) / 255u);
            }
        }
    }
    // Only the converted copy is freed; the caller still owns `glyph`.
    if (image != glyph)
        FT_Done_Glyph(image);
}

} // namespace

// One character of a paragraph, as measured for line breaking.
struct TextRenderer::Item
{
    Face* face;
    FT_UInt glyph;
    // 26.6 pixels.
    FT_Pos advance;
    // Kerning with the character before, when both come from one face.
    FT_Pos kern;
    // A breaking space: a line may end after it, and it is never drawn.
    bool space;
    // A line may break before and after it.
    bool cjk;
};

// One drawn line; glyph positions are 26.6 pixels from the line's start.
struct TextRenderer::Line
{
    struct Glyph
    {
        Face* face;
        FT_UInt glyph;
        // Pen position from the line's start, 26.6, kerning included.
        FT_Pos x;
    };
    std::vector<Glyph> glyphs;
    // Up to the end of the last character that is not a space, 26.6.
    FT_Pos width = 0;
};

struct TextRenderer::Layout
{
    std::vector<Line> lines;
    int64_t ascent = 0;
    // Never below 1, because layout divides the height limit by it.
    int64_t lineHeight = 1;
    // Of the widest line, whole pixels.
    int64_t width = 0;
};

// Made on first use; its FreeType library and faces last until static destruction.
TextRenderer* TextRenderer::getInstance()
{
    static TextRenderer instance;
    return &instance;
}

TextRenderer::TextRenderer()
{
    if (FT_Init_FreeType(&_library) != 0)
    {
        // With no library, render answers empty data for every text.
        _library = nullptr;
        log("TextRenderer: FreeType could not start; system-font texts draw nothing");
    }
}

TextRenderer::~TextRenderer()
{
    // Null entries are cached failures. Faces are closed before the library they belong to, and
    // each face's bytes are released only after its face is closed.
    for (auto& entry : _faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second->face);
    }
    _faces.clear();
    if (_library != nullptr)
        FT_Done_FreeType(_library);
}

// Invalid input never stops decoding: each bad sequence becomes one U+FFFD, and decoding resumes
// at the first byte not taken. E2 82 41 gives U+FFFD then 'A'. A NUL inside a sequence fails its
// range test, and the loop ends there.
std::u32string TextRenderer::decodeUTF8(const char* text)
{
    std::u32string out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0)
    {
        const unsigned char lead = *s++;
        if (lead < 0x80)
        {
            out.push_back(lead);
            continue;
        }
        int following;
        char32_t cp;
        // The range the first continuation byte must lie in excludes overlong forms, surrogates
        // and code points beyond U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 would be overlong two-byte forms and fall to the replacement below.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            following = 1;
            cp = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            cp = lead & 0x0F;
            // After E0 the next byte must be A0..BF, or the value would fit in two bytes. After ED
            // it must be 80..9F, since higher values are the surrogates D800..DFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            cp = lead & 0x07;
            // After F0 the next byte must be 90 or more, or the form is overlong. After F4 it must
            // be 8F or less, or the value passes U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        else
        {
            // Stray continuation bytes, C0, C1 and F5..FF.
            out.push_back(kReplacementCharacter);
            continue;
        }
        bool complete = true;
        for (int k = 0; k < following; ++k)
        {
            if (*s < low || *s > high)
            {
                complete = false;
                break;
            }
            cp = (cp << 6) | (*s++ & 0x3F);
            // Only the first continuation byte has a narrowed range.
            low = 0x80;
            high = 0xBF;
        }
        out.push_back(complete ? cp : kReplacementCharacter);
    }
    return out;
}

// Stores the face under `key`, replacing any entry there, and keeps `bytes` with it. `bytes` is
// empty for faces FreeType opened from a path.
TextRenderer::Face* TextRenderer::adopt(const std::string& key, FT_Face face, Data bytes)
{
    // Fonts without a Unicode map keep their default one; their characters then come from the
    // fallbacks.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto entry = std::make_unique<Face>();
    entry->face = face;
    entry->bytes = std::move(bytes);
    Face* result = entry.get();
    _faces[key] = std::move(entry);
    return result;
}

TextRenderer::Face* TextRenderer::loadFromFileLayer(const std::string& fullPath)
{
    // A null entry is a cached failure and is answered as null without trying again.
    auto known = _faces.find(fullPath);
    if (known != _faces.end())
        return known->second.get();

    Data bytes = FileUtils::getInstance()->getDataFromFile(fullPath);
    FT_Face face = nullptr;
    if (bytes.isNull()
        || FT_New_Memory_Face(_library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()),
                              0, &face)
               != 0)
    {
        _faces[fullPath] = nullptr;
        return nullptr;
    }
    return adopt(fullPath, face, std::move(bytes));
}

// Cached at two levels: family to face, and file#index to face. Families that resolve to the same
// file and index share one FT_Face, and the index tells apart faces of one collection file.
TextRenderer::Face* TextRenderer::loadInstalledFamily(const std::string& family)
{
    auto known = _families.find(family);
    if (known != _families.end())
        return known->second;

    Face* result = nullptr;
    FontFile file;
    if (_locator.findFamily(family, file))
    {
        const std::string key = file.path + "#" + std::to_string(file.index);
        auto loaded = _faces.find(key);
        if (loaded != _faces.end())
        {
            result = loaded->second.get();
        }
        else
        {
            FT_Face face = nullptr;
            if (FT_New_Face(_library, file.path.c_str(), file.index, &face) == 0)
                result = adopt(key, face, Data());
            else
                _faces[key] = nullptr;
        }
    }
    // A missing family is cached as null too, so the locator is asked once per family.
    _families[family] = result;
    return result;
}

TextRenderer::Face* TextRenderer::systemFace()
{
    return loadInstalledFamily(FontLocator::SYSTEM_FAMILY);
}

TextRenderer::Face* TextRenderer::cjkFace()
{
    return loadInstalledFamily(FontLocator::CJK_FAMILY);
}

// For "fonts/Abc.ttf", tries in this order: that name, then Abc.ttf, Abc.otf and Abc.ttc through
// the file layer, then the installed family "Abc", then the system font. An empty stem goes
// straight to the system font.
TextRenderer::Face* TextRenderer::faceForName(const std::string& name)
{
    const std::string stem = stemOf(name);
    if (!stem.empty())
    {
        FileUtils* files = FileUtils::getInstance();
        const std::string candidates[] = {name, stem + ".ttf", stem + ".otf", stem + ".ttc"};
        for (const std::string& candidate : candidates)
        {
            if (!files->isFileExist(candidate))
                continue;
            if (Face* face = loadFromFileLayer(files->fullPathForFilename(candidate)))
                return face;
        }
        if (Face* face = loadInstalledFamily(stem))
            return face;
    }
    return systemFace();
}

void TextRenderer::breakParagraph(const std::vector<Item>& items, int64_t maxWidth,
                                  std::vector<Line>& lines) const
{
    // In 26.6; a maxWidth of 0 gives a limit of 0, which turns off breaking.
    const FT_Pos limit = static_cast<FT_Pos>(maxWidth) * 64;
    const size_t count = items.size();
    if (count == 0)
    {
        // An empty paragraph still makes one line, so consecutive newlines leave blank lines of
        // full height.
        lines.emplace_back();
        return;
    }

    size_t start = 0;
    while (start < count)
    {
        // Find where this line ends: the last break opportunity before the first character
        // that overflows, else that character itself (a word longer than the line).
        size_t end = count;
        size_t breakAt = start;
        FT_Pos pen = 0;
        for (size_t i = start; i < count; ++i)
        {
            const Item& item = items[i];
            const FT_Pos x = pen + (i > start ? item.kern : 0);
            // A CJK character is itself a place to break before.
            if (item.cjk && i > start)
                breakAt = i;
            // Spaces never overflow, so spaces at the end of a line hang past the limit. The
            // line's first item is always taken, so each pass moves `start` on by at least one
            // item.
            if (limit > 0 && !item.space && i > start && x + item.advance > limit)
            {
                // With 4 px advances and a 14 px limit, "ab cd" ends at 12 px after the space. 'c'
                // would reach 16, so the line is "ab " and the next line starts at 'c'.
                end = breakAt > start ? breakAt : i;
                break;
            }
            pen = x + item.advance;
            if (item.space || item.cjk)
                breakAt = i + 1;
        }

        Line line;
        pen = 0;
        // A second pass places the glyphs. Spaces move the pen but add no glyph and do not count
        // toward the width.
        for (size_t i = start; i < end; ++i)
        {
            const Item& item = items[i];
            // The first item's kerning is left out, because the character it pairs with ends the
            // previous line.
            if (i > start)
                pen += item.kern;
            if (!item.space)
            {
                line.glyphs.push_back({item.face, item.glyph, pen});
                line.width = pen + item.advance;
            }
            pen += item.advance;
        }
        lines.push_back(std::move(line));
        start = end;
    }
}

// False only when the primary face cannot take the pixel size. Fallback faces that cannot take it
// are simply not used.
bool TextRenderer::layout(const std::u32string& text, Face* primary, int pixelSize,
                          int64_t maxWidth, int64_t maxHeight, Layout& out)
{
    std::vector<Face*> sized;
    // Sets each face's size once per layout. `sized` also lists the faces whose metrics make up
    // the line height.
    const auto sizeFace = [&](Face* face) {
        if (std::find(sized.begin(), sized.end(), face) != sized.end())
            return true;
        if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return false;
        sized.push_back(face);
        return true;
    };
    if (!sizeFace(primary))
        return false;

    // Either fallback may be null when it is not installed.
    Face* fallbacks[] = {systemFace(), cjkFace()};
    std::vector<std::vector<Item>> paragraphs(1);
    for (char32_t cp : text)
    {
        if (cp == U'\n')
        {
            paragraphs.emplace_back();
            continue;
        }
        if (isControl(cp))
            continue;

        Face* face = primary;
        // Glyph index 0 means the face lacks the character. The fallbacks are tried in order, and
        // the first one that has it wins, since a nonzero glyph stops the search. When none has
        // it, the primary face's glyph 0 is used.
        FT_UInt glyph = FT_Get_Char_Index(primary->face, cp);
        for (Face* fallback : fallbacks)
        {
            if (glyph != 0 || fallback == nullptr || fallback == primary)
                continue;
            const FT_UInt candidate = FT_Get_Char_Index(fallback->face, cp);
            if (candidate != 0 && sizeFace(fallback))
            {
                face = fallback;
                glyph = candidate;
            }
        }

        FT_Fixed advance = 0;
        // FreeType gives scaled advances in 16.16; shifting by 10 makes 26.6, so 10.5 px is 688128
        // >> 10 = 672. A failed call leaves the advance at 0.
        FT_Get_Advance(face->face, glyph, kLoadFlags, &advance);
        Item item{face, glyph, static_cast<FT_Pos>(advance >> 10), 0, isBreakingSpace(cp),
                  isCJK(cp)};
        std::vector<Item>& items = paragraphs.back();
        // Kerning applies only between neighbours from the same face; pairs across faces get 0.
        // Unfitted values keep subpixel precision.
        if (!items.empty() && items.back().face == face && FT_HAS_KERNING(face->face))
        {
            FT_Vector kern{0, 0};
            if (FT_Get_Kerning(face->face, items.back().glyph, glyph, FT_KERNING_UNFITTED, &kern)
                == 0)
                item.kern = kern.x;
        }
        items.push_back(item);
    }

    // Every face that draws a character takes part in the line height, so that fallback
    // glyphs fit.
    int64_t descent = 0;
    int64_t height = 0;
    out.ascent = 0;
    // With ascent 12.3 px, descent 3.1 px and height 16 px, the ascent is 13, the descent 4 and
    // the line height max(16, 13 + 4) = 17.
    for (Face* face : sized)
    {
        const FT_Size_Metrics& metrics = face->face->size->metrics;
        out.ascent = std::max(out.ascent, ceilPixels(metrics.ascender));
        descent = std::max(descent, ceilPixels(-metrics.descender));
        height = std::max(height, ceilPixels(metrics.height));
    }
    out.lineHeight = std::max<int64_t>(1, std::max(height, out.ascent + descent));

    for (const std::vector<Item>& items : paragraphs)
        breakParagraph(items, maxWidth, out.lines);
    if (maxHeight > 0)
    {
        // With a 40 px height limit and 17 px lines, two lines are kept. A limit smaller than one
        // line keeps none.
        const size_t fitting = static_cast<size_t>(maxHeight / out.lineHeight);
        if (out.lines.size() > fitting)
            out.lines.resize(fitting);
    }
    // Measured from the kept lines only.
    out.width = 0;
    for (const Line& line : out.lines)
        out.width = std::max(out.width, ceilPixels(line.width));
    return true;
}

// Fill and stroke coverage are built in separate buffers and blended at the end. There is a stroke
// only when the margin is positive and the stroker could be made.
void TextRenderer::draw(const Layout& layout, const FontDefinition& definition,
                        unsigned char align, int strokeMargin, int64_t startH, int width,
                        int height, unsigned char* rgba)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> fill(pixels, 0);
    std::vector<uint8_t> stroke;
    FT_Stroker stroker = nullptr;
    if (strokeMargin > 0 && FT_Stroker_New(_library, &stroker) == 0)
    {
        // The outline is centred on the glyph's: half its width on either side.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(definition.stroke.strokeSize * 32.0f),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        stroke.assign(pixels, 0);
    }

    // The low nibble sets the horizontal alignment: 2 right, 3 centred, anything else left.
    const int horizontal = align & 0x0F;
    const FT_Pos boxWidth = static_cast<FT_Pos>(width) * 64;
    // The text rectangle starts startH rows down and moves down by the stroke margin, not
    // sideways.
    const int64_t top = startH + strokeMargin;
    for (size_t index = 0; index < layout.lines.size(); ++index)
    {
        const Line& line = layout.lines[index];
        FT_Pos lineX = 0;
        if (horizontal == 2)
            lineX = boxWidth - line.width;
        else if (horizontal == 3)
            lineX = (boxWidth - line.width) / 2;
        const int64_t baseline =
            top + static_cast<int64_t>(index) * layout.lineHeight + layout.ascent;

        for (const Line::Glyph& placed : line.glyphs)
        {
            if (FT_Load_Glyph(placed.face->face, placed.glyph, kLoadFlags) != 0)
                continue;
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(placed.face->face->glyph, &glyph) != 0)
                continue;
            const FT_Pos pen = lineX + placed.x;
            // The pen is split into a whole pixel and a 26.6 remainder. Flooring keeps the
            // remainder positive when a centred line is wider than the box: -32 gives penX -1 and
            // origin 32.
            const int64_t penX = static_cast<int64_t>(std::floor(pen / 64.0));
            const FT_Vector origin{pen - static_cast<FT_Pos>(penX) * 64, 0};
            if (stroker != nullptr && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            {
                FT_Glyph outline = nullptr;
                if (FT_Glyph_Copy(glyph, &outline) == 0)
                {
                    // FT_Glyph_Stroke replaces `outline` with its stroked form; FT_Done_Glyph then
                    // frees whichever glyph it holds.
                    if (FT_Glyph_Stroke(&outline, stroker, 1) == 0)
                        blit(outline, origin, penX, baseline, width, height, stroke);
                    FT_Done_Glyph(outline);
                }
            }
            // The fill comes from the unstroked glyph.
            blit(glyph, origin, penX, baseline, width, height, fill);
            FT_Done_Glyph(glyph);
        }
    }
    if (stroker != nullptr)
        FT_Stroker_Done(stroker);

    // The fill over the outline, premultiplied; every colour channel stays at or below alpha.
    const Color3B fillColour = definition.fontFillColor;
    const Color3B strokeColour = definition.stroke.strokeColor;
    for (size_t i = 0; i < pixels; ++i)
    {
        const unsigned int f = fill[i];
        const unsigned int s = stroke.empty() ? 0 : stroke[i];
        if (f == 0 && s == 0)
            continue;
        // The stroke shows only where the fill leaves room. Full fill gives the fill colour alone.
        // No fill with full stroke gives under = 65025, alpha 255 and the stroke colour. Pixels
        // with neither keep the zeros from calloc.
        const unsigned int under = s * (255 - f);
        const auto channel = [&](unsigned int fillValue, unsigned int strokeValue) {
            const unsigned int scaled = fillValue * f + strokeValue * under / 255;
            return static_cast<unsigned char>((scaled + 127) / 255);
        };
        unsigned char* pixel = rgba + i * 4;
        pixel[0] = channel(fillColour.r, strokeColour.r);
        pixel[1] = channel(fillColour.g, strokeColour.g);
        pixel[2] = channel(fillColour.b, strokeColour.b);
        pixel[3] = static_cast<unsigned char>((255 * f + under + 127) / 255);
    }
}

// width, height and hasPremultipliedAlpha are set only when pixels are returned.
Data TextRenderer::render(const char* text, const FontDefinition& definition, unsigned char align,
                          int& width, int& height, bool& hasPremultipliedAlpha)
{
    if (text == nullptr || _library == nullptr)
        return Data();
    if (definition.fontSize <= 0)
    {
        log("TextRenderer: font size %d draws nothing", definition.fontSize);
        return Data();
    }

    // 0 means the box has no limit on that side.
    const int64_t cw = dimensionOf(definition.dimensions.width);
    const int64_t ch = dimensionOf(definition.dimensions.height);

    Face* primary = faceForName(definition.fontName);
    Layout layout;
    const std::u32string codePoints = decodeUTF8(text);
    if (primary == nullptr
        || !this->layout(codePoints, primary, definition.fontSize, cw, ch, layout))
    {
        // A face that cannot take the size (a bitmap-only font) gives way to the system font.
        Face* system = systemFace();
        // `system == primary` means the system font has already failed above.
        if (system == nullptr || system == primary
            || !this->layout(codePoints, system, definition.fontSize, cw, ch, layout))
        {
            log("TextRenderer: no font draws \"%s\" at %d px", definition.fontName.c_str(),
                definition.fontSize);
            return Data();
        }
    }

    const int64_t mw = layout.width;
    const int64_t mh = static_cast<int64_t>(layout.lines.size()) * layout.lineHeight;
    int64_t startH = 0;
    if (ch > mh)
    {
        // The high nibble sets the vertical alignment when the box is taller than the text: 1 top,
        // 3 centred, anything else bottom. A 100 px box with 34 px of text, centred, starts at row
        // 33.
        switch (align >> 4)
        {
        case 1:
            break;
        case 3:
            startH = static_cast<int64_t>((ch - mh) * 0.5);
            break;
        default:
            startH = ch - mh;
            break;
        }
    }

    const int maxSide = maxTextureSide();
    // A box side is used only when it is larger than the text, so text wider than its box widens
    // the bitmap: cw 50 and mw 80 give 80.
    int64_t w = (cw != 0 && cw > mw) ? cw : mw;
    int64_t h = (ch != 0 && ch > mh) ? ch : mh;
    int64_t strokeMargin = 0;
    if (definition.stroke.strokeEnabled && definition.stroke.strokeSize > 0.0f)
    {
        const double margin = std::ceil(static_cast<double>(definition.stroke.strokeSize));
        // A huge stroke is clamped to maxSide + 1 before the cast, which still fails the size
        // check below.
        strokeMargin = margin > maxSide ? maxSide + 1 : static_cast<int64_t>(margin);
    }
    // The margin is added on both sides of each dimension.
    w += 2 * strokeMargin;
    h += 2 * strokeMargin;

    if (w > maxSide || h > maxSide)
    {
        log("TextRenderer: a %lld x %lld text bitmap is beyond the largest texture side %d",
            static_cast<long long>(w), static_cast<long long>(h), maxSide);
        return Data();
    }
    // Empty text with no box lays out one empty line, so the width is 0 and nothing is drawn.
    if (w <= 0 || h <= 0)
        return Data();

    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Zero-filled, so every pixel that draw does not touch stays transparent black.
    unsigned char* rgba = static_cast<unsigned char*>(std::calloc(size, 1));
    if (rgba == nullptr)
    {
        log("TextRenderer: no memory for a %lld x %lld text bitmap", static_cast<long long>(w),
            static_cast<long long>(h));
        return Data();
    }
    draw(layout, definition, align, static_cast<int>(strokeMargin), startH, static_cast<int>(w),
         static_cast<int>(h), rgba);

    width = static_cast<int>(w);
    height = static_cast<int>(h);
    hasPremultipliedAlpha = true;
    Data data;
    data.fastSet(rgba, static_cast<int64_t>(size));
    return data;
}

} // namespace e2d
