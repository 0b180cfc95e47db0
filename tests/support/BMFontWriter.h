#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/ContainerWriters.h"

/**
 * Writes bitmap fonts (.fnt in the text or the binary form, and the page image) from one table,
 * so that tests and fuzz seeds never need a binary fixture. Free of GoogleTest.
 */
namespace e2d_test {

struct BMGlyph
{
    uint32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
};

struct BMKerningPair
{
    uint32_t first = 0;
    uint32_t second = 0;
    int amount = 0;
};

struct BMFontDescription
{
    std::string face = "Test";
    int size = 16;
    int lineHeight = 16;
    int base = 13;
    int scaleW = 64;
    int scaleH = 64;
    /** Top, right, bottom, left, as the files store them. */
    std::array<int, 4> padding{{0, 0, 0, 0}};
    std::vector<std::string> pages{"page.png"};
    std::vector<BMGlyph> glyphs;
    std::vector<BMKerningPair> kernings;
};

enum class LineEnding
{
    LF,
    CRLF,
};

/** The text form: info, common, page, chars count, char and kerning lines. */
std::string writeTextFnt(const BMFontDescription& font, LineEnding ending = LineEnding::LF,
                         bool finalLineEnding = true);

/** Switches for writing broken binary files. */
struct BinaryFntLayout
{
    uint8_t version = 3;
    /** Block type → data bytes kept (the size field says what is kept, unless overridden). */
    std::map<int, size_t> cutBlock;
    /** Block type → extra zero bytes after its data (counted in its size). */
    std::map<int, size_t> enlargeBlock;
    /** Block type → the value written in its size field instead of the real size. */
    std::map<int, uint32_t> sizeField;
    /** Page names end in a NUL; false drops the last one's. */
    bool pageNameNul = true;
};

/** "BMF", the version, then blocks 1 to 5 (block 5 only with kerning pairs). */
Bytes writeBinaryFnt(const BMFontDescription& font, const BinaryFntLayout& layout = {});

/** The colour glyph `index` of the table is filled with: opaque and different for each. */
std::array<uint8_t, 4> glyphColour(size_t index);

/** An RGBA page of scaleW × scaleH: every glyph rectangle a solid colour of its own
 *  (glyphColour), the rest transparent. */
Bytes fntPagePixels(const BMFontDescription& font);
/** The same page as a PNG file. */
Bytes writeFntPagePng(const BMFontDescription& font);

/**
 * A bitmap font made from a TrueType file: the given characters rendered by FreeType at
 * `pixelSize`, packed left to right onto a page of `pageWidth` (rows one line high), with the
 * face's metrics and kerning. `pagePng` gets a white page whose alpha is the coverage. False when
 * the font cannot be opened.
 */
bool bmFontFromTrueType(const std::string& fontPath, int pixelSize, const std::u32string& codes,
                        int pageWidth, BMFontDescription& font, Bytes& pagePng);

} // namespace e2d_test
