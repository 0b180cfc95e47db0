#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/base/Ref.h"
#include "foundation/math/Rect.h"

namespace e2d {

/** One character of a bitmap-font file. */
struct BMFontCharDef
{
    unsigned int charID = 0;
    /** In the font image, pixels: x, y from its top left. */
    Rect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct BMFontPadding
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/**
 * A parsed .fnt file, text or binary ("BMF" and version 3): characters, line height, padding,
 * the image's path and kerning pairs. What parses is kept; bad lines and blocks are skipped.
 * Ids above U+FFFF are skipped too: labels work in UTF-16 units and could never show them.
 */
class BMFontConfiguration : public Ref
{
public:
    /** Autoreleased, or null when the file cannot be read, is empty text, or no data. */
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    /** Reads the file; the character set (owned by this object) or null. */
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    /** Either form from bytes: binary when they begin with "BMF"; null for empty text. */
    std::set<unsigned int>* parseConfigData(const unsigned char* data, unsigned long size,
                                            const std::string& controlFile);
    /** The binary form; never null. */
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, unsigned long size,
                                                  const std::string& controlFile);
    /** The text form, lines split at line feeds (CRLF reads the same); null for empty text. */
    std::set<unsigned int>* parseTextConfigFile(const unsigned char* data, unsigned long size,
                                                const std::string& controlFile);

    /** Characters in the order they were read (a repeated id keeps its first place). */
    const std::vector<BMFontCharDef>& getCharacterDefinitions() const { return _fontDefs; }
    const BMFontCharDef* getCharacterDefinition(unsigned int charID) const;
    std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    /** The amount for the pair, 0 when absent. */
    int getKerningAmount(unsigned int first, unsigned int second) const;
    size_t getKerningCount() const { return _kerningDictionary.size(); }
    bool hasKerning() const { return !_kerningDictionary.empty(); }

    /** (first << 16) | (second & 0xFFFF), in unsigned 32-bit arithmetic. */
    static uint32_t kerningKey(unsigned int first, unsigned int second)
    {
        return (static_cast<uint32_t>(first) << 16) | (static_cast<uint32_t>(second) & 0xFFFFu);
    }

private:
    void reset();
    void addCharacter(const BMFontCharDef& def, std::set<unsigned int>& set);
    void setAtlasName(const std::string& name, const std::string& controlFile);
    void logSkippedAstral(const std::string& controlFile);

    bool parseCharacterLine(const std::string& line, BMFontCharDef& def) const;
    bool parseKerningLine(const std::string& line, unsigned int& first, unsigned int& second,
                          int& amount) const;

    std::vector<BMFontCharDef> _fontDefs;
    std::unordered_map<unsigned int, size_t> _fontDefIndex;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint32_t, int> _kerningDictionary;
    std::unique_ptr<std::set<unsigned int>> _characterSet;
    int _skippedAstral = 0;
};

} // namespace e2d
