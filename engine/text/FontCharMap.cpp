/*
 * Builds fonts from a grid of equal cells in one image, where cell n holds character start + n,
 * counting left to right and then top to bottom. All three create paths (a plist description, an
 * image file with cell sizes, an existing texture) reject cells that are not positive, and each
 * successful path returns an autoreleased font. createFontAtlas then puts the texture in page 0
 * and stores one letter definition per whole cell. Char-map text gets no kerning.
 */
#include "text/FontCharMap.h"

#include <climits>

#include "foundation/base/Log.h"
#include "scene/SceneDirector.h"
#include "foundation/io/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"

namespace e2d {

bool FontCharMap::checkItemSize(int itemWidth, int itemHeight, const std::string& source)
{
    if (itemWidth > 0 && itemHeight > 0)
        return true;
    log("FontCharMap: %s has cells of %d x %d; no font", source.c_str(), itemWidth, itemHeight);
    return false;
}

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    const size_t slash = fullPath.find_last_of('/');
    // The texture file is looked up beside the plist: a full path of "/r/fonts/a.plist" gives the
    // folder "/r/fonts/".
    const std::string folder =
        (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";

    ValueMap dict = files->getValueMapFromFile(fullPath);
    const std::string imagePath = folder + dict["textureFilename"].asString();
    const double scale = SceneDirector::getInstance()->getContentScaleFactor();
    // Sizes that do not fit an int in points count as no size.
    const auto points = [scale](int pixels) {
        const double value = pixels / scale;
        return value >= 1.0 && value <= INT_MAX ? static_cast<int>(value) : 0;
    };
    const int width = points(dict["itemWidth"].asInt());
    const int height = points(dict["itemHeight"].asInt());
    const int start = dict["firstChar"].asInt();
    if (!checkItemSize(width, height, plistFile))
        return nullptr;
    return createWithImage(imagePath, width, height, start);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap)
{
    if (!checkItemSize(itemWidth, itemHeight, charMapFile))
        return nullptr;
    return createWithImage(charMapFile, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::createWithImage(const std::string& imagePath, int itemWidth,
                                          int itemHeight, int startCharMap)
{
    // The image is loaded through the shared texture cache, so fonts built from the same file use
    // one texture.
    Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(imagePath);
    if (texture == nullptr)
    {
        log("FontCharMap: the image \"%s\" cannot be loaded", imagePath.c_str());
        return nullptr;
    }
    FontCharMap* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight,
                                 int startCharMap)
{
    if (texture == nullptr)
    {
        log("FontCharMap: no texture; no font");
        return nullptr;
    }
    if (!checkItemSize(itemWidth, itemHeight, "a texture"))
        return nullptr;
    FontCharMap* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth),
      _itemHeight(itemHeight)
{
}

FontAtlas* FontCharMap::createFontAtlas()
{
    FontAtlas* atlas = new FontAtlas(*this);
    const Size size = _texture->getContentSize();
    // Only whole cells count: a 100 × 64 image with 16 × 24 cells has 6 columns and 2 rows, so 12
    // letters.
    const int rows = static_cast<int>(size.height / _itemHeight);
    const int columns = static_cast<int>(size.width / _itemWidth);
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));
    // addTexture retains the texture on the atlas's behalf.
    atlas->addTexture(_texture, 0);

    // An image smaller than one cell still yields an atlas, but one with no letters.
    if (rows <= 0 || columns <= 0)
        return atlas;

    // A cell is no larger than the image here, so its advance fits.
    FontLetterDefinition def;
    def.width = static_cast<float>(_itemWidth);
    def.height = static_cast<float>(_itemHeight);
    def.offsetX = 0.0f;
    def.offsetY = 0.0f;
    def.textureID = 0;
    def.validDefinition = true;
    // xAdvance is in pixels while width is in points, so 16-point cells at scale 2 advance 32.
    def.xAdvance =
        static_cast<int>(_itemWidth * SceneDirector::getInstance()->getContentScaleFactor());
    def.clipBottom = 0;
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            // Codes wrap at 16 bits: starting at 65530 with 12 cells, the last six codes become 0
            // to 5. A wrapped code replaces any earlier definition stored under the same code.
            const unsigned int code = static_cast<unsigned int>(_mapStartChar)
                                      + static_cast<unsigned int>(row * columns + column);
            def.letterCharUTF16 = static_cast<unsigned short>(code & 0xFFFF);
            // U and V are the top-left corner of the cell in the image.
            def.U = static_cast<float>(_itemWidth * column);
            def.V = static_cast<float>(_itemHeight * row);
            atlas->addLetterDefinition(def);
        }
    }
    return atlas;
}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                   int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (text.empty())
        return nullptr;
    // Char-map fonts have no kerning, so the value-initialising new fills every entry with zero.
    return new int[text.size()]();
}

} // namespace e2d
