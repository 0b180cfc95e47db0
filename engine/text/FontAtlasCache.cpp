/*
 * A process-wide table maps a string key, built from the font source and its settings, to a shared
 * atlas. Every getter builds its key, then getOrMake either retains and returns the stored atlas
 * or calls a maker that creates the font and atlas and stores the result. releaseFontAtlas pairs
 * with each successful get. Because the table holds no reference of its own, an atlas's reference
 * count equals its users, and its entry is erased just before the last release.
 */
#include "text/FontAtlasCache.h"

#include <cstdio>
#include <unordered_map>

#include "scene/SceneDirector.h"
#include "renderer/Texture2D.h"
#include "text/FontAtlas.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"

namespace e2d {

namespace {

/** Distance-field glyphs are always rendered at this many pixels; labels scale them. */
constexpr float kDistanceFieldPixels = 50.0f;

std::unordered_map<std::string, FontAtlas*>& atlasMap()
{
    // Built on first use; a maximum load factor of 1 lets the table rehash once entries outnumber
    // buckets.
    static std::unordered_map<std::string, FontAtlas*> table = [] {
        std::unordered_map<std::string, FontAtlas*> made;
        made.max_load_factor(1.0f);
        return made;
    }();
    return table;
}

} // namespace

template <typename Make>
FontAtlas* FontAtlasCache::getOrMake(const std::string& key, Make make)
{
    auto& table = atlasMap();
    const auto found = table.find(key);
    if (found != table.end())
    {
        // A hit counts as one more use; a newly made atlas arrives with the single reference that
        // belongs to its first user.
        found->second->retain();
        return found->second;
    }
    FontAtlas* atlas = make();
    // A failed make stores nothing, so the next request with this key tries again.
    if (atlas != nullptr)
        table.emplace(key, atlas);
    return atlas;
}

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size,
                                             GlyphCollection theGlyphs, bool useDistanceField)
{
    std::string name = fontFileName;
    switch (theGlyphs)
    {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    default:
        break;
    }
    if (useDistanceField)
        name += "df";
    name += std::to_string(size);
    return name;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config)
{
    // An outline of one pixel or more turns the distance field off. With a field, the size is 50
    // pixels over the content scale (25 at scale 2) whatever fontSize asks, so every requested
    // size of one font shares one field atlas.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    const int size = useDistanceField
                         ? static_cast<int>(kDistanceFieldPixels
                                            / SceneDirector::getInstance()->getContentScaleFactor())
                         : config.fontSize;
    // The request's collection is not part of the key.
    const std::string key =
        generateFontName(config.fontFilePath, size, GlyphCollection::DYNAMIC, useDistanceField)
        + "_outline_" + std::to_string(config.outlineSize);
    // For "a.ttf" at 24 pixels with no outline, the key is "a.ttf_DYNAMIC_24_outline_0", so a
    // later request that differs only in its glyph list gets the atlas built from the first
    // request's list.
    return getOrMake(key, [&]() -> FontAtlas* {
        FontFreeType* font =
            FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs,
                                 useDistanceField, config.outlineSize);
        if (font == nullptr)
            return nullptr;
        // The font gives its own reference to the atlas, made or not.
        return font->createFontAtlas();
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName,
                                           const Vec2& imageOffset)
{
    // Bitmap and char-map keys use size 0 and the CUSTOM tag, so "x.fnt" keys as "x.fnt_CUSTOM_0";
    // an FNT file and a plist with the same name share one entry.
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    return getOrMake(key, [&]() -> FontAtlas* {
        FontFNT* font = FontFNT::create(fontFileName, imageOffset);
        return font != nullptr ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    return getOrMake(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(plistFile);
        return font != nullptr ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    // The texture's name and the cell layout form the key: name 7 with 16 × 24 cells from 32 gives
    // "name:7_16_24_32_CUSTOM_0", and a null texture counts as name 0.
    char name[96];
    std::snprintf(name, sizeof name, "name:%u_%d_%d_%d",
                  texture != nullptr ? texture->getName() : 0u, itemWidth, itemHeight,
                  startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return getOrMake(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
        return font != nullptr ? font->createFontAtlas() : nullptr;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth,
                                               int itemHeight, int startCharMap)
{
    // Cell sizes and the start character are not part of this key, so a second request for the
    // same file with other cells gets the first atlas.
    const std::string key = generateFontName(charMapFile, 0, GlyphCollection::CUSTOM, false);
    return getOrMake(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
        return font != nullptr ? font->createFontAtlas() : nullptr;
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr)
        return false;
    auto& table = atlasMap();
    // The table is keyed by name, so the atlas is found by a linear scan of the stored values.
    for (auto entry = table.begin(); entry != table.end(); ++entry)
    {
        if (entry->second != atlas)
            continue;
        // The entry is erased only when this release is the last use, and before the release, so
        // the table never keeps a pointer to a freed atlas.
        if (atlas->getReferenceCount() == 1)
            table.erase(entry);
        atlas->release();
        return true;
    }
    return false;
}

FontAtlas* FontAtlasCache::findFontAtlas(const std::string& key)
{
    const auto& table = atlasMap();
    const auto found = table.find(key);
    return found == table.end() ? nullptr : found->second;
}

size_t FontAtlasCache::getFontAtlasCount()
{
    return atlasMap().size();
}

} // namespace e2d
