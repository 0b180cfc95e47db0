#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {

class FontAtlas;

/** Which characters a font's atlas holds from the start. DYNAMIC atlases grow as texts come. */
enum class GlyphCollection : int
{
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

/**
 * The source of glyphs behind a font atlas: TrueType (FontFreeType), bitmap (FontFNT) or a
 * character grid (FontCharMap). A new font starts with the ASCII collection.
 */
class Font : public Ref
{
public:
    /** A new atlas of this font (reference count 1), or null. */
    virtual FontAtlas* createFontAtlas() = 0;
    /** A new int array (the caller frees it with delete[]) of one kerning per code unit, its
     *  length in `outNumLetters`; null for an empty text. */
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                  int& outNumLetters) const = 0;
    /** The custom glyphs when present; else the NEHE or ASCII set for those collections; else
     *  null. UTF-8, NUL-terminated. */
    virtual const char* getCurrentGlyphCollection() const;
    /** The line height in pixels; 0 for fonts without one. */
    virtual int getFontMaxHeight() const { return 0; }

    /** Frees the old custom glyphs. NEHE and ASCII keep none; DYNAMIC and CUSTOM keep a copy of
     *  `customGlyphs` when it is not null. */
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

    /** U+0021 to U+007E, then a space. */
    static const char* glyphsNEHE();
    /** U+0022, U+0021, U+0023 to U+007E, U+00A1 to U+00FE, then a space. */
    static const char* glyphsASCII();

protected:
    Font() = default;
    ~Font() override;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    /** Owned; the given bytes followed by two zero bytes. */
    char* _customGlyphs = nullptr;
};

} // namespace e2d
