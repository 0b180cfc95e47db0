/*
 * Writes bitmap-font descriptions as text .fnt files, binary .fnt files and page images, and
 * builds such a description from a TrueType font through FreeType. Tests pass a BMFontDescription,
 * either filled in by hand or by bmFontFromTrueType, to the writers. For binary output,
 * BinaryFntLayout can cut, pad or mislabel single blocks. fntPagePixels fills each glyph's
 * rectangle with its own glyphColour, so the glyphs can be told apart in the page image.
 */
#include "support/BMFontWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "support/ImageWriters.h"
#include "platform/linux/FreeTypeBitmap.h"

namespace e2d_test {

namespace {

void appendLine(std::string& out, const std::string& line, LineEnding ending)
{
    out += line;
    out += ending == LineEnding::CRLF ? "\r\n" : "\n";
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    // vsnprintf truncates anything past 511 characters, so each formatted line is at most that
    // long.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// A block is its type byte, a little-endian 32-bit size and the payload. cutBlock shortens the
// payload only when it is longer than the limit. enlargeBlock appends that many zero bytes.
// sizeField replaces the declared size and leaves the payload alone. For example, sizeField {4: 8}
// on a 40-byte chars block writes size 8 followed by all 40 bytes.
void appendBlock(Bytes& out, int type, Bytes data, const BinaryFntLayout& layout)
{
    const auto cut = layout.cutBlock.find(type);
    if (cut != layout.cutBlock.end() && cut->second < data.size())
        data.resize(cut->second);
    const auto grow = layout.enlargeBlock.find(type);
    if (grow != layout.enlargeBlock.end())
        data.resize(data.size() + grow->second, 0);
    const auto field = layout.sizeField.find(type);
    out.push_back(static_cast<unsigned char>(type));
    appendLE32(out, field != layout.sizeField.end() ? field->second
                                                     : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace

std::string writeTextFnt(const BMFontDescription& font, LineEnding ending, bool finalLineEnding)
{
    std::string out;
    // The lines come in the order info, common, one line per page, chars and then an optional
    // kernings section, each ended with the chosen line ending.
    appendLine(out,
               format("info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 "
                      "stretchH=100 smooth=1 aa=1 padding=%d,%d,%d,%d spacing=1,1",
                      font.face.c_str(), font.size, font.padding[0], font.padding[1],
                      font.padding[2], font.padding[3]),
               ending);
    appendLine(out,
               format("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%zu packed=0",
                      font.lineHeight, font.base, font.scaleW, font.scaleH, font.pages.size()),
               ending);
    for (size_t i = 0; i < font.pages.size(); ++i)
        appendLine(out, format("page id=%zu file=\"%s\"", i, font.pages[i].c_str()), ending);
    appendLine(out, format("chars count=%zu", font.glyphs.size()), ending);
    for (const BMGlyph& glyph : font.glyphs)
        appendLine(out,
                   format("char id=%-4u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d "
                          "yoffset=%-5d xadvance=%-5d page=0  chnl=15",
                          glyph.id, glyph.x, glyph.y, glyph.width, glyph.height, glyph.xOffset,
                          glyph.yOffset, glyph.xAdvance),
                   ending);
    if (!font.kernings.empty())
    {
        appendLine(out, format("kernings count=%zu", font.kernings.size()), ending);
        for (const BMKerningPair& pair : font.kernings)
            appendLine(out,
                       format("kerning first=%-3u second=%-3u amount=%d", pair.first, pair.second,
                              pair.amount),
                       ending);
    }
    // Removes the last line's ending: two bytes for CRLF and one for LF. At least the info line is
    // always present.
    if (!finalLineEnding)
        out.resize(out.size() - (ending == LineEnding::CRLF ? 2 : 1));
    return out;
}

Bytes writeBinaryFnt(const BMFontDescription& font, const BinaryFntLayout& layout)
{
    // The header is the three letters followed by the version byte the layout chooses.
    Bytes out{'B', 'M', 'F', layout.version};

    Bytes info;
    appendLE16(info, static_cast<uint16_t>(font.size));
    info.push_back(0);  // bit field
    info.push_back(0);  // character set
    appendLE16(info, 100);  // stretchH
    info.push_back(1);  // aa
    // Each of the four padding values is narrowed to one byte.
    for (int side : font.padding)
        info.push_back(static_cast<unsigned char>(side));
    info.push_back(1);  // spacing
    info.push_back(1);
    info.push_back(0);  // outline
    info.insert(info.end(), font.face.begin(), font.face.end());
    // The face name is NUL-terminated inside the info block.
    info.push_back(0);
    appendBlock(out, 1, info, layout);

    Bytes common;
    appendLE16(common, static_cast<uint16_t>(font.lineHeight));
    appendLE16(common, static_cast<uint16_t>(font.base));
    appendLE16(common, static_cast<uint16_t>(font.scaleW));
    appendLE16(common, static_cast<uint16_t>(font.scaleH));
    appendLE16(common, static_cast<uint16_t>(font.pages.size()));
    // The common block ends with five zero bytes.
    for (int i = 0; i < 5; ++i)
        common.push_back(0);
    appendBlock(out, 2, common, layout);

    Bytes pages;
    for (size_t i = 0; i < font.pages.size(); ++i)
    {
        pages.insert(pages.end(), font.pages[i].begin(), font.pages[i].end());
        // Page names are separated by NULs, and the last name is terminated only when pageNameNul
        // is set. Pages "a" and "b" give "a\0b" or "a\0b\0".
        if (layout.pageNameNul || i + 1 < font.pages.size())
            pages.push_back(0);
    }
    appendBlock(out, 3, pages, layout);

    Bytes chars;
    for (const BMGlyph& glyph : font.glyphs)
    {
        // Each glyph record is 20 bytes: a 4-byte id, seven 16-bit fields, a page byte and a
        // channel byte.
        appendLE32(chars, glyph.id);
        appendLE16(chars, static_cast<uint16_t>(glyph.x));
        appendLE16(chars, static_cast<uint16_t>(glyph.y));
        appendLE16(chars, static_cast<uint16_t>(glyph.width));
        appendLE16(chars, static_cast<uint16_t>(glyph.height));
        // Negative offsets keep their two's-complement bits, so -2 is written as 0xFFFE.
        appendLE16(chars, static_cast<uint16_t>(glyph.xOffset));
        appendLE16(chars, static_cast<uint16_t>(glyph.yOffset));
        appendLE16(chars, static_cast<uint16_t>(glyph.xAdvance));
        chars.push_back(0);   // page
        chars.push_back(15);  // channel
    }
    appendBlock(out, 4, chars, layout);

    // The kerning block is left out entirely when there are no pairs. Each pair written takes 10
    // bytes.
    if (!font.kernings.empty())
    {
        Bytes kernings;
        for (const BMKerningPair& pair : font.kernings)
        {
            appendLE32(kernings, pair.first);
            appendLE32(kernings, pair.second);
            appendLE16(kernings, static_cast<uint16_t>(pair.amount));
        }
        appendBlock(out, 5, kernings, layout);
    }
    return out;
}

std::array<uint8_t, 4> glyphColour(size_t index)
{
    // Spread over the colour cube so that neighbours differ in every channel.
    const size_t n = index + 1;
    // For index 0, n is 1, which gives (97, 137, 55, 255).
    return {{static_cast<uint8_t>((n * 97) % 256), static_cast<uint8_t>((n * 57 + 80) % 256),
             static_cast<uint8_t>((n * 151 + 160) % 256), 255}};
}

Bytes fntPagePixels(const BMFontDescription& font)
{
    // A zero or negative page size still produces a 1×1 image.
    const int width = std::max(1, font.scaleW);
    const int height = std::max(1, font.scaleH);
    Bytes rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        const BMGlyph& glyph = font.glyphs[i];
        const auto colour = glyphColour(i);
        // Each glyph rectangle is clipped to the page. Glyphs lying outside add nothing, and where
        // glyphs overlap the later one wins.
        for (int y = std::max(0, glyph.y); y < std::min(height, glyph.y + glyph.height); ++y)
            for (int x = std::max(0, glyph.x); x < std::min(width, glyph.x + glyph.width); ++x)
                std::copy(colour.begin(), colour.end(),
                          rgba.begin() + (static_cast<size_t>(y) * width + x) * 4);
    }
    return rgba;
}

Bytes writeFntPagePng(const BMFontDescription& font)
{
    return writePng(std::max(1, font.scaleW), std::max(1, font.scaleH), 4, fntPagePixels(font));
}

bool bmFontFromTrueType(const std::string& fontPath, int pixelSize, const std::u32string& codes,
                        int pageWidth, BMFontDescription& font, Bytes& pagePng)
{
    FT_Library library = nullptr;
    // Every return after a successful init releases the face and library it has acquired.
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0
        || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
    {
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    font.size = pixelSize;
    // FreeType metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels; a height
    // of 1216 becomes 19.
    font.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    font.base = static_cast<int>(face->size->metrics.ascender >> 6);
    font.glyphs.clear();
    font.kernings.clear();

    struct Rendered
    {
        int width;
        int height;
        std::vector<unsigned char> coverage;
    };
    std::vector<Rendered> images;
    int x = 0;
    int y = 0;
    for (char32_t code : codes)
    {
        // Codes that FreeType cannot load or render, or whose coverage cannot be read, get no
        // glyph entry.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Rendered image{static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                       {}};
        image.coverage.resize(static_cast<size_t>(image.width) * image.height);
        if (!e2d::FreeTypeBitmap::read(slot->bitmap, image.coverage.data(),
                                       static_cast<size_t>(image.width)))
            continue;
        // Glyphs are packed in rows with a one-pixel gap between them. With a page width of 64, a
        // 20-pixel glyph at x = 50 moves to x = 0 of a new row, lineHeight + 1 lower.
        if (x + image.width > pageWidth)
        {
            x = 0;
            y += font.lineHeight + 1;
        }
        BMGlyph glyph;
        glyph.id = code;
        glyph.x = x;
        glyph.y = y;
        glyph.width = image.width;
        glyph.height = image.height;
        glyph.xOffset = slot->bitmap_left;
        // yOffset counts down from the top of the line; a base of 15 and a bitmap_top of 11 give
        // 4.
        glyph.yOffset = font.base - slot->bitmap_top;
        glyph.xAdvance = static_cast<int>(slot->advance.x >> 6);
        font.glyphs.push_back(glyph);
        images.push_back(std::move(image));
        x += glyph.width + 1;
    }
    // Every ordered pair of loaded glyphs is queried, including a glyph paired with itself, and
    // only amounts that are nonzero in whole pixels are kept.
    if (FT_HAS_KERNING(face))
    {
        for (const BMGlyph& first : font.glyphs)
        {
            for (const BMGlyph& second : font.glyphs)
            {
                FT_Vector kerning{0, 0};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first.id),
                                   FT_Get_Char_Index(face, second.id), FT_KERNING_DEFAULT,
                                   &kerning)
                        == 0
                    && (kerning.x >> 6) != 0)
                    font.kernings.push_back(
                        {first.id, second.id, static_cast<int>(kerning.x >> 6)});
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    font.scaleW = pageWidth;
    // The page height reaches one line height plus the gap below the last row's top.
    font.scaleH = y + font.lineHeight + 1;
    Bytes rgba(static_cast<size_t>(font.scaleW) * font.scaleH * 4, 0);
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        const BMGlyph& glyph = font.glyphs[i];
        // Rows that would fall below the page height are dropped.
        for (int row = 0; row < glyph.height && glyph.y + row < font.scaleH; ++row)
        {
            for (int column = 0; column < glyph.width; ++column)
            {
                unsigned char* pixel =
                    &rgba[(static_cast<size_t>(glyph.y + row) * font.scaleW + glyph.x + column) * 4];
                // Glyph pixels are white, with the rendered coverage as alpha. images[i] matches
                // glyphs[i] because the two are pushed together.
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = images[i].coverage[static_cast<size_t>(row) * glyph.width + column];
            }
        }
    }
    pagePng = writePng(font.scaleW, font.scaleH, 4, rgba);
    return true;
}

} // namespace e2d_test
