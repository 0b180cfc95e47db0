// The fonts: the TrueType copy and its links, and the bitmap fonts rendered with FreeType.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Canvas.h"
#include "PackLayout.h"
#include "Stages.h"
#include "TextPainter.h"

namespace contentgen {

namespace {

// "digits" and "ascii" name fixed sets, and any other value is used as the literal characters to
// render; "ascii" gives the 95 codes from space to tilde.
std::string charactersOf(const std::string& chars)
{
    if (chars == "digits")
        return "0123456789:/ ";
    if (chars == "ascii")
    {
        std::string all;
        for (char c = 32; c < 127; ++c)
            all += c;
        return all;
    }
    return chars;
}

std::string missingFont(const content::FontSpec& f)
{
    return "the font family '" + f.source + "' is not installed: install the Debian package " +
           f.package + " (scripts/install-deps)";
}

// One rendered glyph: the bitmap size, the bearings and the advance in whole pixels, the coverage
// bytes row by row, and its place on the page, which is set when the page is packed.
struct Glyph
{
    char32_t code = 0;
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> coverage;
    int x = 0, y = 0;
};

// Finds and opens the font, renders each requested character, packs the bitmaps onto one page and
// writes the page PNG with a text descriptor; any failure is reported through out.fail and returns
// false.
bool writeBitmapFont(const content::FontSpec& f, PackWriter& out)
{
    int face = 0;
    const std::string file = findFontFile(f.source, &face);
    if (file.empty())
    {
        out.fail(f.file + ": " + missingFont(f));
        return false;
    }
    TextPainter painter;
    std::string error;
    if (!painter.open(file, face, &error))
    {
        out.fail(f.file + ": " + error);
        return false;
    }
    FT_Face ft = painter.face();
    FT_Set_Pixel_Sizes(ft, 0, FT_UInt(f.size));
    // FreeType size metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels.
    const int ascender = int(ft->size->metrics.ascender >> 6);
    const int lineHeight = int(ft->size->metrics.height >> 6);

    std::vector<Glyph> glyphs;
    for (char32_t code : decodeUtf8(charactersOf(f.chars)))
    {
        // A single character the face cannot render fails the whole font.
        if (FT_Load_Char(ft, FT_ULong(code), FT_LOAD_RENDER) != 0)
        {
            out.fail(f.file + ": " + f.source + " cannot render U+" + std::to_string(unsigned(code)));
            return false;
        }
        const FT_GlyphSlot slot = ft->glyph;
        Glyph g;
        g.code = code;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = int(slot->advance.x >> 6);
        for (int row = 0; row < g.height; ++row)
        {
            // Copies only the visible width of each row, stepping by the absolute pitch so the row
            // padding is left out.
            const std::uint8_t* line = slot->bitmap.buffer + row * std::abs(slot->bitmap.pitch);
            g.coverage.insert(g.coverage.end(), line, line + g.width);
        }
        glyphs.push_back(std::move(g));
    }

    // Rows of glyphs on a page as wide as a row of 16 cells, rounded up to a power of two.
    int pageWidth = 64;
    // For a 24-pixel font the row needs 384 pixels, so the width doubles from 64 to 512.
    while (pageWidth < f.size * 16)
        pageWidth *= 2;
    // Shelf packing: glyphs go left to right with a 2-pixel gap and a new row starts when a glyph
    // would not leave a 1-pixel margin on the right.
    int x = 1, y = 1, rowHeight = 0;
    for (Glyph& g : glyphs)
    {
        if (x + g.width + 1 > pageWidth)
        {
            x = 1;
            y += rowHeight + 2;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + 2;
        rowHeight = std::max(rowHeight, g.height);
    }
    int pageHeight = 16;
    while (pageHeight < y + rowHeight + 1)
        pageHeight *= 2;

    // The page is white and fully transparent, and each glyph's coverage goes into alpha only.
    Canvas page(pageWidth, pageHeight, Rgba{255, 255, 255, 0});
    for (const Glyph& g : glyphs)
    {
        for (int row = 0; row < g.height; ++row)
        {
            for (int col = 0; col < g.width; ++col)
                page.set(g.x + col, g.y + row,
                         Rgba{255, 255, 255, g.coverage[size_t(row * g.width + col)]});
        }
    }
    const std::string pageName = content::layout::fontPageName(f.file);
    std::ostringstream fnt;
    fnt << "info face=\"" << f.source << "\" size=" << f.size
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << ascender << " scaleW=" << pageWidth
        << " scaleH=" << pageHeight << " pages=1 packed=0\n";
    fnt << "page id=0 file=\"" << pageName << "\"\n";
    fnt << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs)
    {
        // yoffset turns FreeType's height above the baseline into a distance down from the line
        // top, measured from the ascender.
        fnt << "char id=" << unsigned(g.code) << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.left << " yoffset=" << (ascender - g.top)
            << " xadvance=" << g.advance << " page=0 chnl=15\n";
    }
    // The page is written before the descriptor, and && skips the descriptor once the page write
    // fails.
    return out.writePng(content::layout::font(pageName), page) &&
           out.write(content::layout::font(f.file), fnt.str());
}

} // namespace

// Handles each font spec in order: "copy" writes the installed font file's bytes, "link" records a
// link to the source, and any other kind renders a bitmap font; the first failure stops and
// returns false.
bool writeFonts(const StageInput& in, PackWriter& out)
{
    for (const content::FontSpec& f : in.manifests.fonts)
    {
        if (f.kind == "copy")
        {
            int face = 0;
            const std::string file = findFontFile(f.source, &face);
            if (file.empty())
            {
                out.fail(f.file + ": " + missingFont(f));
                return false;
            }
            std::ifstream source(file, std::ios::binary);
            std::ostringstream bytes;
            bytes << source.rdbuf();
            // An empty read is treated the same as a failed one.
            if (!source || bytes.str().empty())
            {
                out.fail(f.file + ": " + file + " cannot be read");
                return false;
            }
            if (!out.write(content::layout::font(f.file), bytes.str()))
                return false;
        }
        else if (f.kind == "link")
        {
            if (!out.link(content::layout::font(f.file), f.source))
                return false;
        }
        else if (!writeBitmapFont(f, out))
            return false;
    }
    return true;
}

} // namespace contentgen
