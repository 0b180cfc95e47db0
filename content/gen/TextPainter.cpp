/*
 * Finds a system font file through fontconfig and writes text onto canvases with one FreeType
 * face. A painter must be opened before any other method is called, since they all use the face.
 * The pixel size is cached, so mixed calls at different sizes cost one FreeType call only when the
 * size changes. Measuring and drawing both walk glyph advances in 1/64 pixels and turn them into
 * whole pixels. drawCentred builds on measure and drawLine: it first shrinks the size until the
 * text fits, then stacks the lines around the centre.
 */
#include "TextPainter.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace contentgen {

// Returns an empty path, leaving *faceIndex untouched, when fontconfig cannot start. When no face
// matches, it returns empty and the index is 0.
std::string findFontFile(const std::string& family, int* faceIndex)
{
    std::string result;
    if (!FcInit())
        return result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    // The regular face with the lowest index of the first file in name order: fontconfig's own
    // list order is not fixed.
    std::string bestFile;
    int bestIndex = 0;
    for (int i = 0; fonts && i < fonts->nfont; ++i)
    {
        FcChar8* file = nullptr;
        FcChar8* style = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // A pattern without an index keeps face 0.
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        // A face with no style entry is accepted. A face that has a style must be Regular or Book.
        if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
        {
            const std::string s(reinterpret_cast<const char*>(style));
            if (s != "Regular" && s != "Book")
                continue;
        }
        const std::string path(reinterpret_cast<const char*>(file));
        // The lowest path wins, and within one file the lowest face index.
        if (bestFile.empty() || path < bestFile || (path == bestFile && index < bestIndex))
        {
            bestFile = path;
            bestIndex = index;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (faceIndex)
        *faceIndex = bestIndex;
    return bestFile;
}

TextPainter::TextPainter() = default;

TextPainter::~TextPainter()
{
    if (_face)
        FT_Done_Face(_face);
    if (_library)
        FT_Done_FreeType(_library);
}

// The library is started once and kept for later opens. `error` must point somewhere, because it
// is written on both failures.
bool TextPainter::open(const std::string& path, int faceIndex, std::string* error)
{
    if (!_library && FT_Init_FreeType(&_library) != 0)
    {
        *error = "FreeType could not start";
        return false;
    }
    if (FT_New_Face(_library, path.c_str(), faceIndex, &_face) != 0)
    {
        *error = "FreeType cannot read " + path;
        return false;
    }
    // With the Unicode map, the char32_t codes passed to later calls are code points.
    FT_Select_Charmap(_face, FT_ENCODING_UNICODE);
    return true;
}

void TextPainter::setSize(int size)
{
    // _size starts at 0, so the first real size always reaches FreeType.
    if (size != _size)
    {
        FT_Set_Pixel_Sizes(_face, 0, FT_UInt(size));
        _size = size;
    }
}

bool TextPainter::hasGlyph(char32_t code) const
{
    // Glyph index 0 is the font's missing glyph, so a code without a glyph reports false.
    return _face && FT_Get_Char_Index(_face, FT_ULong(code)) != 0;
}

int TextPainter::measure(const std::string& line, int size)
{
    setSize(size);
    long width = 0;
    for (char32_t code : decodeUtf8(line))
    {
        if (FT_Load_Char(_face, FT_ULong(code), FT_LOAD_DEFAULT) == 0)
            width += _face->glyph->advance.x;
    }
    // Advances are in 1/64 pixels: three glyphs of 640 sum to 1920, which becomes 30 pixels. A
    // glyph that fails to load adds nothing.
    return int(width >> 6);
}

void TextPainter::drawLine(Canvas& canvas, const std::vector<char32_t>& line, int x, int baseline,
                           Rgba colour)
{
    // The pen keeps its 1/64 fraction between glyphs, so rounding does not build up along the
    // line.
    long pen = long(x) << 6;
    for (char32_t code : line)
    {
        if (FT_Load_Char(_face, FT_ULong(code), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = _face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = int(pen >> 6) + glyph->bitmap_left;
        // Canvas rows grow downward, so the glyph's top is bitmap_top above the baseline.
        const int top = baseline - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
        {
            for (unsigned col = 0; col < bitmap.width; ++col)
            {
                // Rows are |pitch| bytes apart, and each byte is a coverage value that blend mixes
                // with the colour.
                const int coverage = bitmap.buffer[row * unsigned(std::abs(bitmap.pitch)) + col];
                canvas.blend(left + int(col), top + int(row), colour, coverage);
            }
        }
        pen += glyph->advance.x;
    }
}

void TextPainter::drawCentred(Canvas& canvas, const std::string& text, int cx, int cy, int size,
                              int maxWidth, int maxHeight, Rgba colour)
{
    const std::vector<std::string> lines = splitLines(text);
    // The first size that fits wins. The loop stops at 6, which is then used whether it fits or
    // not.
    for (; size > 6; --size)
    {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, measure(line, size));
        const int lineHeight = size * 5 / 4;
        if (widest <= maxWidth && lineHeight * int(lines.size()) <= maxHeight)
            break;
    }
    setSize(size);
    const int lineHeight = size * 5 / 4;
    const int ascender = int(_face->size->metrics.ascender >> 6);
    const int descender = int(-_face->size->metrics.descender >> 6);
    // Two lines at size 20 with ascender 18 and descender 5 give a block of 25 + 23 = 48, and the
    // first baseline sits at cy - 24 + 18 = cy - 6.
    const int blockHeight = lineHeight * (int(lines.size()) - 1) + ascender + descender;
    int baseline = cy - blockHeight / 2 + ascender;
    for (const std::string& line : lines)
    {
        const int width = measure(line, size);
        // Each line is centred on cx by its own measured width.
        drawLine(canvas, decodeUtf8(line), cx - width / 2, baseline, colour);
        baseline += lineHeight;
    }
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find('\n', start);
        // A trailing '\n' yields a final empty line, and "a\nb" yields {"a", "b"}.
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Returns the pen's end in whole pixels, from the summed advances of the run at `size`.
int TextPainter::drawRun(Canvas& canvas, const std::vector<char32_t>& run, int x, int baseline, int size,
                         Rgba colour)
{
    setSize(size);
    drawLine(canvas, run, x, baseline, colour);
    long width = 0;
    for (char32_t code : run)
        width += advance(code, size);
    return x + int(width >> 6);
}

long TextPainter::advance(char32_t code, int size)
{
    setSize(size);
    if (FT_Load_Char(_face, FT_ULong(code), FT_LOAD_DEFAULT) != 0)
        return 0;
    return long(_face->glyph->advance.x);
}

int TextPainter::ascender(int size)
{
    setSize(size);
    return int(_face->size->metrics.ascender >> 6);
}

void TextPainter::drawAt(Canvas& canvas, const std::string& line, int x, int y, int size, Rgba colour)
{
    setSize(size);
    // `y` is the top, so the baseline sits one ascender below it.
    drawLine(canvas, decodeUtf8(line), x, y + int(_face->size->metrics.ascender >> 6), colour);
}

} // namespace contentgen
