/*
 * Loads BMFont configurations into a process-wide cache keyed by the file name string, and builds
 * fonts that pair one configuration with its atlas image. create reads or reuses the configuration
 * and checks that the image loads. createFontAtlas later turns every character definition into a
 * letter on texture page 0, converting pixel rectangles to points. Each font retains its own
 * configuration, so purgeCachedData drops only the cache's references and fonts already made keep
 * theirs.
 */
#include "text/FontFNT.h"

#include <map>

#include "foundation/base/Log.h"
#include "scene/SceneDirector.h"
#include "renderer/TextureCache.h"
#include "text/BMFontConfiguration.h"
#include "text/FontAtlas.h"

namespace e2d {

namespace {

/** File name as passed → configuration (retained). */
std::map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

} // namespace

BMFontConfiguration* FontFNT::loadConfiguration(const std::string& fntFile)
{
    // The map is made lazily and deleted by the purge, so a load after a purge starts a fresh
    // cache.
    if (s_configurations == nullptr)
        s_configurations = new std::map<std::string, BMFontConfiguration*>();
    const auto found = s_configurations->find(fntFile);
    if (found != s_configurations->end())
        return found->second;

    BMFontConfiguration* config = BMFontConfiguration::create(fntFile);
    if (config == nullptr)
        return nullptr;
    // This is the cache's own reference. The caller gets the pointer without one and must retain
    // it to keep it past a purge, as the constructor does.
    config->retain();
    s_configurations->emplace(fntFile, config);
    return config;
}

void FontFNT::purgeCachedData()
{
    if (s_configurations == nullptr)
        return;
    for (auto& entry : *s_configurations)
        entry.second->release();
    delete s_configurations;
    s_configurations = nullptr;
}

size_t FontFNT::getCachedConfigurationCount()
{
    return s_configurations == nullptr ? 0 : s_configurations->size();
}

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* config = loadConfiguration(fntFilePath);
    if (config == nullptr)
        return nullptr;
    // The image is loaded here only to fail early; createFontAtlas asks the texture cache for the
    // same name again.
    Texture2D* image = SceneDirector::getInstance()->getTextureCache()->addImage(config->getAtlasName());
    if (image == nullptr)
    {
        log("FontFNT: the image \"%s\" of \"%s\" cannot be loaded", config->getAtlasName().c_str(),
            fntFilePath.c_str());
        return nullptr;
    }
    FontFNT* font = new FontFNT(config, imageOffset);
    font->autorelease();
    return font;
}

// Offsets passed in pixels are stored in points: with a content scale of 2, an offset of (10, 4)
// becomes (5, 2).
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration),
      _imageOffset(imageOffset.x / SceneDirector::getInstance()->getContentScaleFactor(),
                   imageOffset.y / SceneDirector::getInstance()->getContentScaleFactor())
{
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

FontAtlas* FontFNT::createFontAtlas()
{
    FontAtlas* atlas = new FontAtlas(*this);
    const std::set<unsigned int>* characters = _configuration->getCharacterSet();
    // A zero common height would leave the atlas with no line height, so it is refused like an
    // empty character set.
    if (_configuration->getCharacterDefinitions().empty() || characters == nullptr
        || characters->empty() || _configuration->getCommonHeight() == 0)
    {
        log("FontFNT: \"%s\" has no characters or no line height",
            _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = SceneDirector::getInstance()->getContentScaleFactor();
    for (const BMFontCharDef& fontDef : _configuration->getCharacterDefinitions())
    {
        FontLetterDefinition def;
        def.letterCharUTF16 = static_cast<unsigned short>(fontDef.charID);
        // Rectangles are in image pixels. Dividing by the scale gives points before the stored
        // offset is added, so with scale 2 an origin x of 64 and an offset x of 5 give U = 37.
        def.U = fontDef.rect.origin.x / scale + _imageOffset.x;
        def.V = fontDef.rect.origin.y / scale + _imageOffset.y;
        def.width = fontDef.rect.size.width / scale;
        def.height = fontDef.rect.size.height / scale;
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        def.textureID = 0;
        def.validDefinition = true;
        def.xAdvance = fontDef.xAdvance;
        def.clipBottom = 0;
        atlas->addLetterDefinition(def);
    }

    Texture2D* image =
        SceneDirector::getInstance()->getTextureCache()->addImage(_configuration->getAtlasName());
    if (image == nullptr)
    {
        log("FontFNT: the image \"%s\" cannot be loaded", _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(image, 0);
    return atlas;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                               int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (text.empty())
        return nullptr;
    // The trailing () zero-fills the array, which keeps the last entry 0; the caller owns the
    // array and frees it with delete[].
    int* kernings = new int[text.size()]();
    for (size_t i = 0; i + 1 < text.size(); ++i)
        kernings[i] = getHorizontalKerningForChars(text[i], text[i + 1]);
    return kernings;
}

int FontFNT::getHorizontalKerningForChars(unsigned short first, unsigned short second) const
{
    return _configuration->getKerningAmount(first, second);
}

} // namespace e2d
