#pragma once

#include <sys/types.h>

#include <string>
#include <unordered_map>

#include "foundation/base/Ref.h"
#include "renderer/Texture2D.h"

namespace e2d {

class Font;
class FontFreeType;

/** Where one UTF-16 code unit lies on an atlas page and how it sits on a text line. */
struct FontLetterDefinition
{
    unsigned short letterCharUTF16 = 0;
    /** Rectangle on the page, in points (pixels ÷ content scale). */
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    /** Pixels from the pen to the image's left edge, and from the line top to its top edge. */
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    /** The page number. */
    int textureID = 0;
    /** False for a code unit the font cannot show. */
    bool validDefinition = false;
    /** Pixels the pen moves after the letter. */
    int xAdvance = 0;
    /** Pixels between the image's bottom and the line's bottom (TrueType letters only). */
    int clipBottom = 0;
};

/**
 * Glyph images on 512 × 512 pages plus, for each UTF-16 code unit, where its image lies and how
 * to place it. Bitmap and grid fonts fill the atlas when it is made; a TrueType atlas grows as
 * texts come: new glyphs are rendered into the page buffer, which mirrors the page being filled,
 * and only the rows written are uploaded.
 *
 * Packing goes by the image actually written (outlines and distance fields run taller than the
 * line), so no write leaves its page: a row steps down by the larger of the line height and its
 * tallest image, a page ends when the next image would pass its bottom, and an image larger than
 * a page is not stored.
 */
class FontAtlas : public Ref
{
public:
    /** Labels listen for this event; nothing posts it. */
    static const char* const EVENT_PURGE_TEXTURES;
    static constexpr int PAGE_SIDE = 512;

    /**
     * The only steps of a TrueType atlas that touch GL: making a page and uploading rows of it.
     * The default store makes Texture2D objects; another store lets packing run without a GL
     * context (tests, fuzzing).
     */
    class PageStore
    {
    public:
        virtual ~PageStore() = default;
        /** A page of PAGE_SIDE × PAGE_SIDE pixels from `data`, with one reference for the atlas;
         *  null when none can be had. */
        virtual Texture2D* createPage(const unsigned char* data, ssize_t dataLen,
                                      Texture2D::PixelFormat format) = 0;
        /** Replaces rows [y, y + height) of the page with `rows` (whole rows, packed). */
        virtual void updatePage(Texture2D* page, const unsigned char* rows, int y, int height) = 0;
    };
    /** The store new pages and uploads go to; null puts the GL store back. */
    static void setPageStore(PageStore* store);

    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    /** Adds definitions for the code units the atlas lacks (TrueType fonts only: false for
     *  others). One upload of the rows written, none when nothing was drawn. */
    bool prepareLetterDefinitions(const std::u16string& text);
    /** True and a copy when `code` is known; else false and out.validDefinition false. */
    bool getLetterDefinitionForChar(char16_t code, FontLetterDefinition& out) const;
    /** Stores `def` under its code unit, replacing an earlier one. */
    void addLetterDefinition(const FontLetterDefinition& def);
    const std::unordered_map<char16_t, FontLetterDefinition>& getLetterDefinitions() const
    {
        return _letterDefinitions;
    }

    /** Retains the texture and stores it as page `slot` (a page there before is released). */
    void addTexture(Texture2D* texture, int slot);
    /** The page's texture, not retained for the caller; null for a page that does not exist. */
    Texture2D* getTexture(int slot) const;
    int getPageCount() const { return static_cast<int>(_atlasTextures.size()); }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float height) { _commonLineHeight = height; }
    const Font* getFont() const { return _font; }
    int getFontAscender() const { return _fontAscender; }

    /** The page being filled, and the buffer that mirrors it (null for non-TrueType atlases). */
    int getCurrentPage() const { return _currentPage; }
    const unsigned char* getCurrentPageData() const { return _currentPageData; }
    ssize_t getCurrentPageDataSize() const { return _currentPageDataSize; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }

private:
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    Texture2D* createPage();
    /** Uploads rows [fromY, toY) of the buffer to the current page. */
    void uploadRows(int fromY, int toY);
    /** Renders the glyph of `code` and stores its definition. */
    void addGlyph(char16_t code, int& startY, int& lowestRow);

    std::unordered_map<int, Texture2D*> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f;
    Font* _font;
    FontFreeType* _fontFreeType = nullptr;
    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    ssize_t _currentPageDataSize = 0;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::A8;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    /** The tallest image of the row being filled, pixels. */
    int _rowTallest = 0;
    float _letterPadding = 0.0f;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
};

} // namespace e2d
