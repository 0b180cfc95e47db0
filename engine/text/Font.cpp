/*
 * Builds the UTF-8 glyph lists that a font's atlas can start from, and records which collection
 * the font uses. The NEHE and ASCII lists are each built once, on their first call, into
 * function-local statics, so the pointers they return stay valid for the rest of the program.
 * Custom glyphs are a heap copy owned by the font. The copy is freed on each new setting and in
 * the destructor.
 */
#include "text/Font.h"

#include <cstdlib>
#include <cstring>

namespace e2d {

namespace {

// Writes the code point as UTF-8: below 0x80 as one byte, otherwise as a lead byte and a
// continuation byte; 0xA1 gives 0xC2 0xA1.
void appendUTF8(std::string& out, unsigned int code)
{
    if (code < 0x80)
    {
        out.push_back(static_cast<char>(code));
    }
    else
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

const char* Font::glyphsNEHE()
{
    static const std::string glyphs = [] {
        std::string text;
        for (unsigned int code = 0x21; code <= 0x7E; ++code)
            appendUTF8(text, code);
        text.push_back(' ');
        return text;
    }();
    return glyphs.c_str();
}

const char* Font::glyphsASCII()
{
    static const std::string glyphs = [] {
        // The quote stands before the exclamation mark.
        std::string text = "\"!";
        for (unsigned int code = 0x23; code <= 0x7E; ++code)
            appendUTF8(text, code);
        for (unsigned int code = 0xA1; code <= 0xFE; ++code)
            appendUTF8(text, code);
        text.push_back(' ');
        return text;
    }();
    return glyphs.c_str();
}

Font::~Font()
{
    std::free(_customGlyphs);
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    // The old copy goes before anything else, so a call with NEHE or ASCII leaves the font with no
    // custom glyphs at all.
    std::free(_customGlyphs);
    _customGlyphs = nullptr;

    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM)
        && customGlyphs != nullptr)
    {
        const size_t length = std::strlen(customGlyphs);
        // When malloc fails, the pointer stays null but the collection is still stored, so
        // getCurrentGlyphCollection then returns null for DYNAMIC and CUSTOM.
        _customGlyphs = static_cast<char*>(std::malloc(length + 2));
        if (_customGlyphs != nullptr)
        {
            std::memcpy(_customGlyphs, customGlyphs, length);
            _customGlyphs[length] = '\0';
            _customGlyphs[length + 1] = '\0';
        }
    }
    _usedGlyphs = glyphs;
}

const char* Font::getCurrentGlyphCollection() const
{
    if (_customGlyphs != nullptr)
        return _customGlyphs;
    switch (_usedGlyphs)
    {
    case GlyphCollection::NEHE:
        return glyphsNEHE();
    case GlyphCollection::ASCII:
        return glyphsASCII();
    default:
        return nullptr;
    }
}

} // namespace e2d
