#pragma once

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include "foundation/math/Rect.h"
#include "text/Font.h"

namespace e2d {

/**
 * A TrueType (or other outline) font opened through FreeType at one size: renders single glyphs
 * as coverage, with an outline ring, or as a distance field, and answers kerning and line
 * metrics. The labels' FreeType library is its own (the system-font text renderer keeps a
 * separate one); it is shut down by the director's purge, or, while fonts still live, when the
 * last of them goes.
 *
 * Font files are read once and shared between the faces of every size through a user-counted
 * cache of their bytes.
 */
class FontFreeType : public Font
{
public:
    /** Glyphs are rendered with FT_LOAD_RENDER, and unhinted for distance fields. */
    static constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_RENDER;
    static constexpr FT_Int32 DISTANCE_FIELD_LOAD_FLAGS =
        FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
    /** Spread of a distance map on each side, pixels. */
    static constexpr int DISTANCE_MAP_SPREAD = 3;

    /** Not autoreleased: the caller owns the one reference. Null (one log line) when the file
     *  is missing, empty, no font, has no Unicode map or refuses the size. */
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled, int outline);

    /** Shuts the library down. With fonts still alive it logs one line and shuts down when the
     *  last of them goes. */
    static void shutdownFreeType();
    /** Whether the library is running now. */
    static bool isFreeTypeRunning();
    /** Users of a cached font file (0 when it is not cached). */
    static unsigned int getFontFileUsers(const std::string& fontName);

    bool createFontObject(const std::string& fontName, int fontSize);

    /** A new atlas; collections other than DYNAMIC are prepared at once. The font then releases
     *  its own reference: the atlas holds the only one. */
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text,
                                          int& outNumLetters) const override;
    int getHorizontalKerningForChars(char16_t first, char16_t second) const;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    /**
     * The glyph image of `code`: width × height bytes (two a pixel with an outline: ring, then
     * fill), owned by the font and valid until the next call. Null for an empty glyph (a space),
     * a missing one (advance 0 then) or one larger than a page, whose size is still given.
     * `outRect` is the glyph box in pixels: x the left bearing, y minus the top bearing.
     */
    unsigned char* getGlyphBitmap(char16_t code, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);
    /** The outline ring of `code` as a malloc'ed width × rows coverage block (the caller frees
     *  it), its box in `bbox`; null when the glyph has no outline. An empty outline gives a
     *  0 × 0 ring: non-null, nothing to free beyond the block. */
    unsigned char* getGlyphBitmapWithOutline(char16_t code, FT_BBox& bbox);
    /** Writes a glyph image into a page buffer of PAGE_SIDE rows of PAGE_SIDE pixels at
     *  (posX, posY), clipped to the page; a distance field is made from it first. */
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap,
                      long bitmapWidth, long bitmapHeight);

    /** The distance field of a width × height coverage image: (width + 6) × (height + 6)
     *  bytes, the edge at 128, 16 levels a pixel; a malloc'ed block the caller frees. */
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    /** Pixels; 0 without an outline. */
    float getOutlineSize() const { return _outlineSize; }
    /** The stroker's radius in 26.6 pixels; 0 without an outline. */
    long getStrokerRadius() const { return _strokerRadius; }
    const std::string& getFontName() const { return _fontName; }
    FT_Face getFace() const { return _fontRef; }

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;

private:
    static bool initFreeType();
    static FT_Library getFTLibrary();
    /** A face or stroker went: shuts a deferred library down with the last one. */
    static void handleReleased();

    /** The rendered slot bitmap as coverage, tight rows; null when it is empty or unreadable. */
    const unsigned char* readSlotBitmap(FT_GlyphSlot slot, long& width, long& height);

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    std::string _fontName;
    bool _registeredFile = false;
    bool _distanceFieldEnabled;
    float _outlineSize;
    long _strokerRadius = 0;
    bool _reportedUnreadable = false;
    /** The last glyph image handed out. */
    std::vector<unsigned char> _glyphImage;
    std::vector<unsigned char> _fillImage;
};

} // namespace e2d
