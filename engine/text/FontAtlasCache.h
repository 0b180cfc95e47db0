#pragma once

#include <string>

#include "foundation/math/Vec2.h"
#include "text/Font.h"

namespace e2d {

class FontAtlas;
class Texture2D;

/** A label's TrueType request. */
struct TTFConfig
{
    std::string fontFilePath;
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    /** Pixels before content scaling; 0 for none. */
    int outlineSize = 0;

    TTFConfig(const char* filePath = "", int size = 12,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false,
              int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection),
          customGlyphs(customGlyphCollection), distanceFieldEnabled(useDistanceField),
          outlineSize(outline)
    {
    }
};

/**
 * Labels that use one font share one atlas. Every successful get is one use, given back with
 * releaseFontAtlas; an atlas's reference count is its number of users, and its entry goes with
 * the last. Entries hold no reference of their own. A font or atlas that cannot be made stores
 * nothing, so the next request tries again.
 */
class FontAtlasCache
{
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /** `imageOffset` in pixels; it is not part of the key. */
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName,
                                      const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth,
                                          int itemHeight, int startCharMap);

    /** False for null or an atlas the table does not hold; else one use less, and the entry
     *  goes (with the atlas) at the last. */
    static bool releaseFontAtlas(FontAtlas* atlas);

    /** File name, the collection's tag ("_DYNAMIC_", "_NEHE_", "_ASCII_", "_CUSTOM_", none for
     *  another value), "df" with a distance field, then the size. */
    static std::string generateFontName(const std::string& fontFileName, int size,
                                        GlyphCollection theGlyphs, bool useDistanceField);

    /** The atlas stored under `key`, not retained; null when there is none. */
    static FontAtlas* findFontAtlas(const std::string& key);
    static size_t getFontAtlasCount();

private:
    /** The atlas under `key` with one more use, or `make`'s new atlas stored there. */
    template <typename Make>
    static FontAtlas* getOrMake(const std::string& key, Make make);
};

} // namespace e2d
