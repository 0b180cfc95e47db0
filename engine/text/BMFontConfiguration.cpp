/*
 * Parses a bitmap-font description, in text or binary form, into character definitions, kerning
 * amounts, padding, line height and the atlas image path. create reads the file through
 * parseConfigFile, which passes the bytes to parseConfigData; that picks the binary parser on a
 * leading "BMF" and the text parser otherwise. Both parsers first reset all state, then fill it
 * through addCharacter and setAtlasName, and finally move in a fresh character set that the object
 * owns. Lookups by id go through an index map into the definition vector, so the vector keeps read
 * order while a repeated id is overwritten in place.
 */
#include "text/BMFontConfiguration.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/base/CLocale.h"
#include "foundation/base/Data.h"
#include "foundation/base/Log.h"
#include "foundation/io/FileUtils.h"

namespace e2d {

namespace {

// The outcome of reading one field. ABSENT means the key or its number is missing, and the field
// keeps its value. INVALID means a number is there but out of range, which drops the whole line.
enum class Reading
{
    ABSENT,
    OK,
    INVALID
};

/** The token that follows the first `key` of the line, up to the next space; false when the
 *  key is not there. */
bool tokenAfter(const std::string& line, const char* key, std::string& token)
{
    // The match may start anywhere in the line. For "char id=65 x=3 y=7" and key "x=", the token
    // is "3".
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    const size_t start = at + std::strlen(key);
    const size_t end = line.find(' ', start);
    token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

/** A decimal integer at the start of `text`, checked against [min, max]; ABSENT when there is
 *  no number (the field then keeps 0, as a failed scan leaves it). */
Reading readInteger(const char* text, long long min, long long max, long long& out,
                    const char** end = nullptr)
{
    char* stop = nullptr;
    // Cleared first so that an ERANGE seen below comes from this call only.
    errno = 0;
    // The C locale keeps number parsing the same whatever locale the process runs in.
    const long long value = strtoll_l(text, &stop, 10, cLocale());
    if (end != nullptr)
        *end = stop;
    // No digits were consumed, so `out` is left untouched.
    if (stop == text)
        return Reading::ABSENT;
    // For example, "70000" read against SHRT_MAX (32767) is INVALID, not clamped.
    if (errno == ERANGE || value < min || value > max)
        return Reading::INVALID;
    out = value;
    return Reading::OK;
}

Reading readInteger(const std::string& line, const char* key, long long min, long long max,
                    long long& out)
{
    // A key that is not in the line reads as ABSENT, exactly like a key with no number after it.
    std::string token;
    if (!tokenAfter(line, key, token))
        return Reading::ABSENT;
    return readInteger(token.c_str(), min, max, out);
}

/** A rectangle value: finite and not negative. */
Reading readSide(const std::string& line, const char* key, float& out)
{
    std::string token;
    if (!tokenAfter(line, key, token))
        return Reading::ABSENT;
    char* stop = nullptr;
    // strtod also accepts forms such as "inf" and "nan"; the isfinite test below turns these into
    // INVALID.
    const double value = strtod_l(token.c_str(), &stop, cLocale());
    if (stop == token.c_str())
        return Reading::ABSENT;
    // A side must lie in [0, INT_MAX]; "-1" or "1e300" makes the line INVALID.
    if (!std::isfinite(value) || value < 0.0 || value > static_cast<double>(INT_MAX))
        return Reading::INVALID;
    out = static_cast<float>(value);
    return Reading::OK;
}

bool startsWith(const std::string& line, const char* prefix)
{
    // Compares only the prefix's length; a line shorter than the prefix compares unequal.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

uint16_t le16(const unsigned char* p)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
           | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void logDroppedLine(const std::string& controlFile, const std::string& line)
{
    // %.80s caps the quoted line at 80 characters in the log.
    log("BMFontConfiguration: %s: a value out of range drops the line \"%.80s\"",
        controlFile.c_str(), line.c_str());
}

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    BMFontConfiguration* config = new BMFontConfiguration();
    // A failed parse deletes the object at once; only a successful one is autoreleased.
    if (config->parseConfigFile(fntFile) == nullptr)
    {
        delete config;
        return nullptr;
    }
    config->autorelease();
    return config;
}

BMFontConfiguration::~BMFontConfiguration() = default;

void BMFontConfiguration::reset()
{
    _fontDefs.clear();
    _fontDefIndex.clear();
    _commonHeight = 0;
    _padding = BMFontPadding();
    _atlasName.clear();
    _kerningDictionary.clear();
    // Frees the previous character set, so a pointer returned by an earlier parse no longer points
    // at it.
    _characterSet.reset();
    _skippedAstral = 0;
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(controlFile);
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull())
    {
        log("BMFontConfiguration: cannot read the font file \"%s\"", controlFile.c_str());
        return nullptr;
    }
    // The image is looked for beside the file actually read.
    return parseConfigData(data.getBytes(), static_cast<unsigned long>(data.getSize()), fullPath);
}

std::set<unsigned int>* BMFontConfiguration::parseConfigData(const unsigned char* data,
                                                             unsigned long size,
                                                             const std::string& controlFile)
{
    // Only the three magic bytes choose the form. A buffer shorter than three bytes goes to the
    // text parser.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0)
        return parseBinaryConfigFile(data, size, controlFile);
    return parseTextConfigFile(data, size, controlFile);
}

void BMFontConfiguration::addCharacter(const BMFontCharDef& def, std::set<unsigned int>& set)
{
    // Ids above 0xFFFF are counted for the log, and are neither stored nor added to the set.
    if (def.charID > 0xFFFF)
    {
        ++_skippedAstral;
        return;
    }
    set.insert(def.charID);
    // A repeated id replaces the earlier definition at its original index. The set insert above
    // has no effect the second time.
    const auto known = _fontDefIndex.find(def.charID);
    if (known != _fontDefIndex.end())
    {
        _fontDefs[known->second] = def;
    }
    else
    {
        _fontDefIndex.emplace(def.charID, _fontDefs.size());
        _fontDefs.push_back(def);
    }
}

void BMFontConfiguration::setAtlasName(const std::string& name, const std::string& controlFile)
{
    // The name in the font file is resolved relative to the path of the font file.
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
}

void BMFontConfiguration::logSkippedAstral(const std::string& controlFile)
{
    // One summary line per parse, written only when something was skipped.
    if (_skippedAstral > 0)
        log("BMFontConfiguration: %s: %d characters above U+FFFF skipped", controlFile.c_str(),
            _skippedAstral);
}

const BMFontCharDef* BMFontConfiguration::getCharacterDefinition(unsigned int charID) const
{
    const auto found = _fontDefIndex.find(charID);
    // The pointer refers into _fontDefs, which the next parse clears.
    return found == _fontDefIndex.end() ? nullptr : &_fontDefs[found->second];
}

int BMFontConfiguration::getKerningAmount(unsigned int first, unsigned int second) const
{
    // For example, first 65 and second 86 give key 0x00410056. A pair that was never read gives 0.
    const auto found = _kerningDictionary.find(kerningKey(first, second));
    return found == _kerningDictionary.end() ? 0 : found->second;
}

bool BMFontConfiguration::parseCharacterLine(const std::string& line, BMFontCharDef& def) const
{
    long long value = 0;
    // A missing id leaves value 0, so the character gets id 0.
    if (readInteger(line, "id=", 0, UINT32_MAX, value) == Reading::INVALID)
        return false;
    def.charID = static_cast<unsigned int>(value);

    // Missing sides stay 0; only an out-of-range side rejects the line.
    float sides[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const char* sideKeys[4] = {"x=", "y=", "width=", "height="};
    for (int k = 0; k < 4; ++k)
        if (readSide(line, sideKeys[k], sides[k]) == Reading::INVALID)
            return false;
    def.rect = Rect(sides[0], sides[1], sides[2], sides[3]);

    short* shorts[3] = {&def.xOffset, &def.yOffset, &def.xAdvance};
    const char* shortKeys[3] = {"xoffset=", "yoffset=", "xadvance="};
    for (int k = 0; k < 3; ++k)
    {
        // Reset for each key, so a missing key gives 0 rather than the previous key's value.
        value = 0;
        if (readInteger(line, shortKeys[k], SHRT_MIN, SHRT_MAX, value) == Reading::INVALID)
            return false;
        *shorts[k] = static_cast<short>(value);
    }
    return true;
}

bool BMFontConfiguration::parseKerningLine(const std::string& line, unsigned int& first,
                                           unsigned int& second, int& amount) const
{
    long long values[3] = {0, 0, 0};
    const char* keys[3] = {"first=", "second=", "amount="};
    for (int k = 0; k < 3; ++k)
        if (readInteger(line, keys[k], INT_MIN, INT_MAX, values[k]) == Reading::INVALID)
            return false;
    // Ids are accepted in int range and then cast to unsigned, so "first=-1" becomes 0xFFFFFFFF.
    first = static_cast<unsigned int>(static_cast<int>(values[0]));
    second = static_cast<unsigned int>(static_cast<int>(values[1]));
    amount = static_cast<int>(values[2]);
    return true;
}

std::set<unsigned int>* BMFontConfiguration::parseTextConfigFile(const unsigned char* data,
                                                                 unsigned long size,
                                                                 const std::string& controlFile)
{
    // Reset before the empty check, so empty input also discards the previous parse and leaves no
    // character set.
    reset();
    if (data == nullptr || size == 0)
        return nullptr;
    auto set = std::make_unique<std::set<unsigned int>>();

    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    std::string line;
    while (start < size)
    {
        // Each line ends at the next line feed. The last line may run to the end of the buffer
        // without one.
        const void* feed = std::memchr(text + start, '\n', size - start);
        const size_t end = feed != nullptr ? static_cast<const char*>(feed) - text : size;
        line.assign(text + start, end - start);
        // Steps past the line feed; the loop ends once start passes size.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        if (startsWith(line, "info face"))
        {
            std::string token;
            if (!tokenAfter(line, "padding=", token))
                continue;
            // Top, right, bottom, left; as many as are there, like a scan.
            int values[4] = {_padding.top, _padding.right, _padding.bottom, _padding.left};
            bool fits = true;
            const char* p = token.c_str();
            for (int k = 0; k < 4; ++k)
            {
                long long value = 0;
                const char* stop = p;
                // Reads comma-separated numbers. "1,2,3,4" fills all four; "1,2" sets top and
                // right, and bottom and left keep their earlier values.
                const Reading reading = readInteger(p, INT_MIN, INT_MAX, value, &stop);
                fits = reading != Reading::INVALID;
                if (reading != Reading::OK)
                    break;
                values[k] = static_cast<int>(value);
                if (*stop != ',')
                    break;
                p = stop + 1;
            }
            // One out-of-range number drops the whole padding, including values read before it.
            if (!fits)
            {
                logDroppedLine(controlFile, line);
                continue;
            }
            _padding.top = values[0];
            _padding.right = values[1];
            _padding.bottom = values[2];
            _padding.left = values[3];
        }
        else if (startsWith(line, "common lineHeight"))
        {
            long long value = 0;
            const Reading reading = readInteger(line, "lineHeight=", INT_MIN, INT_MAX, value);
            // A missing or non-numeric lineHeight leaves the earlier height unchanged.
            if (reading == Reading::INVALID)
                logDroppedLine(controlFile, line);
            else if (reading == Reading::OK)
                _commonHeight = static_cast<int>(value);
        }
        else if (startsWith(line, "page id"))
        {
            // The file name lies between the first two double quotes. With no closing quote
            // nothing is set, and a later page line overrides an earlier one.
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos)
                setAtlasName(line.substr(open + 1, close - open - 1), controlFile);
        }
        else if (startsWith(line, "chars c"))
        {
            // The character count: nothing to keep.
        }
        else if (startsWith(line, "char"))
        {
            // This branch must come after the "chars c" test, because "chars count=..." also
            // starts with "char".
            BMFontCharDef def;
            if (parseCharacterLine(line, def))
                addCharacter(def, *set);
            else
                logDroppedLine(controlFile, line);
        }
        else if (startsWith(line, "kerning first"))
        {
            unsigned int first = 0;
            unsigned int second = 0;
            int amount = 0;
            // A later line for the same pair overwrites the earlier amount.
            if (parseKerningLine(line, first, second, amount))
                _kerningDictionary[kerningKey(first, second)] = amount;
            else
                logDroppedLine(controlFile, line);
        }
    }
    logSkippedAstral(controlFile);
    // The set becomes visible only here, after every line has been read.
    _characterSet = std::move(set);
    return _characterSet.get();
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data,
                                                                   unsigned long size,
                                                                   const std::string& controlFile)
{
    reset();
    auto set = std::make_unique<std::set<unsigned int>>();
    // "BMF" and the version byte, then blocks of type, size and data.
    const uint64_t total = data != nullptr ? size : 0;
    // Skips the three magic bytes and the version byte without checking the version.
    uint64_t offset = 4;
    // The two-part test keeps the unsigned subtraction from wrapping. Each block header is five
    // bytes: one type byte and a 32-bit little-endian length.
    while (total >= offset && total - offset >= 5)
    {
        const unsigned char type = data[offset];
        const uint64_t blockSize = le32(data + offset + 1);
        offset += 5;
        // A block longer than the bytes left ends the parse; everything read so far is kept.
        if (blockSize > total - offset)
            break;
        const unsigned char* block = data + offset;
        switch (type)
        {
        case 1:
            if (blockSize >= 11)
            {
                // The padding bytes sit at offsets 7 to 10 of the info block and are read as
                // unsigned bytes.
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2:
            // The first 16 bits of the common block hold the line height.
            if (blockSize >= 2)
                _commonHeight = le16(block);
            break;
        case 3:
            if (blockSize >= 1)
            {
                // The first name runs to its NUL, or to the end of the block when there is none.
                const void* nul = std::memchr(block, 0, blockSize);
                const size_t length = nul != nullptr
                                          ? static_cast<const unsigned char*>(nul) - block
                                          : static_cast<size_t>(blockSize);
                setAtlasName(std::string(reinterpret_cast<const char*>(block), length),
                             controlFile);
            }
            break;
        case 4:
            // Twenty-byte records: a 32-bit id, then x, y, width, height, xoffset, yoffset and
            // xadvance as 16-bit values. A 45-byte block gives two characters, and the last 5
            // bytes are ignored.
            for (uint64_t at = 0; at + 20 <= blockSize; at += 20)
            {
                const unsigned char* record = block + at;
                BMFontCharDef def;
                def.charID = le32(record);
                def.rect = Rect(le16(record + 4), le16(record + 6), le16(record + 8),
                                le16(record + 10));
                // Reinterpreted as signed, so the bytes 0xFF, 0xFF give -1.
                def.xOffset = static_cast<short>(le16(record + 12));
                def.yOffset = static_cast<short>(le16(record + 14));
                def.xAdvance = static_cast<short>(le16(record + 16));
                addCharacter(def, *set);
            }
            break;
        case 5:
            // Ten-byte records: two 32-bit ids and a signed 16-bit amount. The amount bytes 0xFE,
            // 0xFF give -2.
            for (uint64_t at = 0; at + 10 <= blockSize; at += 10)
            {
                const unsigned char* record = block + at;
                _kerningDictionary[kerningKey(le32(record), le32(record + 4))] =
                    static_cast<short>(le16(record + 8));
            }
            break;
        // A block of unknown type is skipped by its declared length.
        default:
            break;
        }
        offset += blockSize;
    }
    logSkippedAstral(controlFile);
    _characterSet = std::move(set);
    return _characterSet.get();
}

} // namespace e2d
