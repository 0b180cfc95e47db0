#pragma once

#include <string>

#include "text/Font.h"

namespace e2d {

class Texture2D;

/**
 * One image cut into a grid of equal cells holding consecutive character codes, row by row from
 * the first. Its atlas has the image as page 0 and one letter per cell. The font does not retain
 * its texture: the texture cache and the atlas hold it.
 */
class FontCharMap : public Font
{
public:
    /** From a property list ("textureFilename" beside the list, "itemWidth" and "itemHeight" in
     *  pixels, "firstChar"). Autoreleased, or null. */
    static FontCharMap* create(const std::string& plistFile);
    /** Item sizes in points. */
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight,
                               int startCharMap);

    FontAtlas* createFontAtlas() override;
    /** All zeros; null for an empty text. */
    int* getHorizontalKerningForTextUTF16(const std::u16string& text,
                                          int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    int getMapStartChar() const { return _mapStartChar; }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

private:
    /** The image through the texture cache, then the font; null when it cannot be loaded. */
    static FontCharMap* createWithImage(const std::string& imagePath, int itemWidth,
                                        int itemHeight, int startCharMap);
    /** Cells of no area would divide the image by zero. */
    static bool checkItemSize(int itemWidth, int itemHeight, const std::string& source);

    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace e2d
