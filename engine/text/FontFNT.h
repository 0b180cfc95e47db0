#pragma once

#include <string>

#include "foundation/math/Vec2.h"
#include "text/Font.h"

namespace e2d {

class BMFontConfiguration;

/**
 * A bitmap font: one .fnt configuration and its image. Its atlas has the image as page 0 and
 * every character of the file as a letter. Configurations are cached by the file name as passed
 * until purgeCachedData (the director's purge).
 */
class FontFNT : public Font
{
public:
    /** Autoreleased, or null when the file or its image cannot be loaded. `imageOffset` is in
     *  pixels; the font keeps it in points. */
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    /** The cached configuration (not retained for the caller), or a new one stored first; null
     *  when the file cannot be read. */
    static BMFontConfiguration* loadConfiguration(const std::string& fntFile);
    /** Releases every cached configuration. */
    static void purgeCachedData();
    /** How many configurations are cached. */
    static size_t getCachedConfigurationCount();

    FontAtlas* createFontAtlas() override;
    /** Entry i holds the kerning of units i and i + 1; the last is 0. */
    int* getHorizontalKerningForTextUTF16(const std::u16string& text,
                                          int& outNumLetters) const override;
    int getHorizontalKerningForChars(unsigned short first, unsigned short second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }
    /** Points. */
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

} // namespace e2d
