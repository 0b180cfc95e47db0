#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "Utf8.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace contentgen {

using content::decodeUtf8;

/** The text's lines, split at '\n' (one empty line for an empty text). */
std::vector<std::string> splitLines(const std::string& text);

/** Finds the file of a font family through fontconfig; empty when no installed file has exactly
 *  that family (fontconfig would otherwise answer with a stand-in). */
std::string findFontFile(const std::string& family, int* faceIndex);

/**
 * Writes text onto canvases with one FreeType face. FreeType renders with integer arithmetic, so
 * the same text gives the same coverage everywhere. One painter per thread.
 */
class TextPainter
{
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool open(const std::string& path, int faceIndex, std::string* error);

    /** Width in pixels of one line at `size` pixels. */
    int measure(const std::string& line, int size);
    /** Draws lines ('\n' separated) centred on (cx, cy); the size shrinks until the widest line
     *  fits `maxWidth` and all lines fit `maxHeight`. */
    void drawCentred(Canvas& canvas, const std::string& text, int cx, int cy, int size,
                     int maxWidth, int maxHeight, Rgba colour);
    /** Draws one line with its top-left corner near (x, y). */
    void drawAt(Canvas& canvas, const std::string& line, int x, int y, int size, Rgba colour);
    /** Draws the characters from `x` on the baseline at `size` pixels; the pen's end. */
    int drawRun(Canvas& canvas, const std::vector<char32_t>& run, int x, int baseline, int size, Rgba colour);
    /** The advance of one character at `size` pixels, in 1/64 pixels. */
    long advance(char32_t code, int size);
    /** The font's ascender at `size` pixels. */
    int ascender(int size);

    bool hasGlyph(char32_t code) const;
    FT_Face face() const { return _face; }

private:
    void drawLine(Canvas& canvas, const std::vector<char32_t>& line, int x, int baseline, Rgba colour);

    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
    int _size = 0;
    void setSize(int size);
};

} // namespace contentgen
