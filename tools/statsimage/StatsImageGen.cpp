// Draws the director's statistics image at build time: the characters '.' to '~' in cells of
// 12 × 32 pixels, left to right from '.', on a 999 × 54 RGBA picture (white, alpha = coverage),
// with every glyph inside pixel rows 9 to 31 of its cell. Writes the PNG and a C++ source that
// holds its bytes.
//
//   statsimagegen <font.ttf> <out.png> <out.cpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The picture is wider than the cells need: the 81 characters from '.' to '~' fill 972 columns,
// and rows 32 to 53 lie below every cell, so both areas stay transparent.
constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
// Ink rows are inclusive, so 31 - 9 + 1 = 23 rows per cell hold each glyph's full height.
constexpr int kInkTop = 9;
constexpr int kInkBottom = 31;
constexpr char kFirst = '.';
constexpr char kLast = '~';

// Largest extents, in pixels, over all characters at the current pixel size: ascent above the
// baseline, descent below it, and the widest bitmap.
struct Metrics
{
    int ascent = 0;
    int descent = 0;
    int widest = 0;
};

// Renders every character to read its bitmap. bitmap_top counts rows above the baseline, so rows
// minus bitmap_top is the part below it. Returns false on the first character that fails to load.
bool measure(FT_Face face, Metrics& out)
{
    out = Metrics();
    for (char c = kFirst; c <= kLast; ++c)
    {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            return false;
        const FT_GlyphSlot slot = face->glyph;
        out.ascent = std::max(out.ascent, slot->bitmap_top);
        out.descent = std::max(out.descent, static_cast<int>(slot->bitmap.rows) - slot->bitmap_top);
        out.widest = std::max(out.widest, static_cast<int>(slot->bitmap.width));
    }
    return true;
}

bool writePng(const std::vector<unsigned char>& rgba, std::vector<unsigned char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng jumps back here on any later error, so the struct is freed and false is returned
    // instead of aborting.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The captureless lambda converts to a plain callback that appends every chunk to out through
    // the io pointer; writing to memory needs no flush function.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is kWidth × 4 bytes, so row y starts at y × 3996 in the buffer.
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * kWidth * 4]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Fails if opening fails, if fewer bytes than asked are written, or if closing fails; the file is
// closed even after a short write.
bool writeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: statsimagegen <font.ttf> <out.png> <out.cpp>\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
    {
        std::fprintf(stderr, "statsimagegen: cannot open the font %s\n", argv[1]);
        return 1;
    }

    // The largest size whose glyphs fit the cell and the rows given to ink.
    Metrics metrics;
    // Sizes from 24 down to 7 are tried, and a size FreeType rejects or cannot render is skipped.
    // For example, ascent 17 plus descent 5 gives 22 rows, which fits the 23 ink rows. When no
    // size fits, the loop ends with size 6.
    int size = 24;
    for (; size > 6; --size)
    {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0 || !measure(face, metrics))
            continue;
        if (metrics.ascent + metrics.descent <= kInkBottom - kInkTop + 1
            && metrics.widest <= kCellWidth)
            break;
    }
    if (size <= 6)
    {
        std::fprintf(stderr, "statsimagegen: no size of the font fits a cell\n");
        return 1;
    }
    // The slack rows split above and below the ink.
    const int slack = kInkBottom - kInkTop + 1 - (metrics.ascent + metrics.descent);
    // With ascent 17 and descent 5, slack is 1 and 1 / 2 is 0, so the baseline falls on row 9 + 0
    // + 17 = 26. The tallest glyph then starts at row 9 and the deepest ends at row 30.
    const int baseline = kInkTop + slack / 2 + metrics.ascent;

    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (char c = kFirst; c <= kLast; ++c)
    {
        FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER);
        const FT_GlyphSlot slot = face->glyph;
        const int cell = c - kFirst;
        const int cellLeft = cell * kCellWidth;
        // Centres each glyph horizontally: with width 7, (12 - 7) / 2 = 2 puts it in columns 2 to
        // 8 of the cell. The widest check keeps this offset from going negative.
        const int left = cellLeft + (kCellWidth - static_cast<int>(slot->bitmap.width)) / 2;
        const int top = baseline - slot->bitmap_top;
        for (int row = 0; row < static_cast<int>(slot->bitmap.rows); ++row)
        {
            for (int column = 0; column < static_cast<int>(slot->bitmap.width); ++column)
            {
                const int x = left + column;
                const int y = top + row;
                // Drops any coverage that would land outside the cell or the ink rows, so no glyph
                // spills into a neighbour.
                if (x < cellLeft || x >= cellLeft + kCellWidth || y < kInkTop || y > kInkBottom)
                    continue;
                const unsigned char coverage =
                    slot->bitmap.buffer[row * slot->bitmap.pitch + column];
                unsigned char* pixel = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = coverage;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<unsigned char> png;
    if (!writePng(rgba, png))
    {
        std::fprintf(stderr, "statsimagegen: the PNG cannot be written\n");
        return 1;
    }
    if (!writeFile(argv[2], std::string(png.begin(), png.end())))
    {
        std::fprintf(stderr, "statsimagegen: cannot write %s\n", argv[2]);
        return 1;
    }

    std::string source =
        "// Written by statsimagegen at build time: the statistics image as PNG bytes.\n"
        "#include \"director/StatsImage.h\"\n\nnamespace e2d {\n\nnamespace {\n"
        "const unsigned char kStatsImagePng[] = {";
    // Writes sixteen bytes per line, each as a decimal followed by a comma; the final trailing
    // comma is allowed in a C++ initializer.
    for (size_t i = 0; i < png.size(); ++i)
    {
        if (i % 16 == 0)
            source += "\n   ";
        char byte[8];
        // The longest entry, " 255,", is five characters plus the terminator, which fits the
        // 8-byte buffer.
        std::snprintf(byte, sizeof byte, " %u,", static_cast<unsigned>(png[i]));
        source += byte;
    }
    source += "\n};\n} // namespace\n\nconst unsigned char* statsImagePng()\n{\n"
              "    return kStatsImagePng;\n}\n\nstd::size_t statsImagePngSize()\n{\n"
              "    return sizeof kStatsImagePng;\n}\n\n} // namespace e2d\n";
    if (!writeFile(argv[3], source))
    {
        std::fprintf(stderr, "statsimagegen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
