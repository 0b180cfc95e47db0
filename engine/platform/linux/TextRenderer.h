#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/base/Data.h"
#include "platform/FontDefinition.h"
#include "platform/linux/FontLocator.h"

namespace e2d {

/**
 * Draws whole texts into premultiplied RGBA bitmaps with FreeType, for Device's text textures.
 * It has its own FreeType library, separate from the labels' (the director's purge shuts that one
 * down); faces are loaded once and kept for the process.
 *
 * Layout: pixel size = the definition's size; lines break at "\n" and, with a width, at spaces,
 * between CJK characters and inside words longer than the width; with a height only the lines
 * that fit are measured and drawn. Invalid UTF-8 draws as U+FFFD.
 */
class TextRenderer
{
public:
    static TextRenderer* getInstance();

    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /** See Device::getTextureDataForText; `align` is its alignment code. Frame thread. */
    Data render(const char* text, const FontDefinition& definition, unsigned char align,
                int& width, int& height, bool& hasPremultipliedAlpha);

    /** Strict UTF-8 to code points: each maximal invalid subsequence becomes one U+FFFD. */
    static std::u32string decodeUTF8(const char* text);

private:
    struct Face
    {
        FT_Face face = nullptr;
        // A face made from memory reads these bytes for as long as it lives.
        Data bytes;
    };
    struct Item;
    struct Line;
    struct Layout;

    TextRenderer();

    Face* faceForName(const std::string& name);
    Face* systemFace();
    Face* cjkFace();
    Face* loadFromFileLayer(const std::string& fullPath);
    Face* loadInstalledFamily(const std::string& family);
    Face* adopt(const std::string& key, FT_Face face, Data bytes);

    bool layout(const std::u32string& text, Face* primary, int pixelSize, int64_t maxWidth,
                int64_t maxHeight, Layout& out);
    void breakParagraph(const std::vector<Item>& items, int64_t maxWidth,
                        std::vector<Line>& lines) const;
    void draw(const Layout& layout, const FontDefinition& definition, unsigned char align,
              int strokeMargin, int64_t startH, int width, int height, unsigned char* rgba);

    FT_Library _library = nullptr;
    FontLocator _locator;
    // Keyed by full path (and face index); null remembers a file that is no font.
    std::map<std::string, std::unique_ptr<Face>> _faces;
    // Installed families already looked up; null when none is installed.
    std::map<std::string, Face*> _families;
};

} // namespace e2d
