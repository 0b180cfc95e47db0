/*
 * Reads and writes XML property lists. readXml rejects input with a NUL or ill-formed UTF-8 and
 * parses the rest with tinyxml2. It requires a single plist root holding exactly one value
 * element, then hands that element to XmlReader, which descends through dictionaries and arrays
 * and counts the nesting against kMaxNesting. writeXml emits a fixed header and has writeValue
 * recurse over the Value tree with the same depth bound. appendText escapes each text and swaps
 * characters XML cannot hold for U+FFFD, counting the swaps in a thread-local counter that
 * writeXml resets before writing and logs once after. storedText applies the same cut and
 * replacement rules without escaping, so a text kept in memory equals the one read back.
 */
#include "core/io/Plist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "core/base/Log.h"

namespace e2d { namespace plist {

namespace {

/** Length of the well-formed UTF-8 sequence at s (n bytes available), or 0 when the bytes there
 *  are not one: overlong forms, surrogates and code points past U+10FFFF count as ill-formed. */
size_t utf8SequenceLength(const unsigned char* s, size_t n)
{
    const unsigned c = s[0];
    if (c < 0x80)
        return 1;
    auto trail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    // 0x80–0xBF are continuation bytes and 0xC0–0xC1 could only start overlong two-byte forms, so
    // none of them can lead a sequence.
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return n >= 2 && trail(s[1]) ? 2 : 0;
    if (c < 0xF0)
    {
        if (n < 3)
            return 0;
        // After E0 the second byte must be at least A0 to exclude overlong forms, and after ED at
        // most 9F to exclude surrogates; ED A0 80 (U+D800) therefore gives 0.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = c == 0xED ? 0x9F : 0xBF;
        return s[1] >= lo && s[1] <= hi && trail(s[2]) ? 3 : 0;
    }
    if (c < 0xF5)
    {
        if (n < 4)
            return 0;
        // After F0 the second byte must be at least 90 (overlong otherwise), and after F4 at most
        // 8F, since F4 90 and above would pass U+10FFFF; leads from F5 up fall through to 0.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
        return s[1] >= lo && s[1] <= hi && trail(s[2]) && trail(s[3]) ? 4 : 0;
    }
    return 0;
}

bool isValidUtf8(const char* text, size_t size)
{
    // An empty range is valid; one ill-formed sequence anywhere rejects the whole text.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < size;)
    {
        const size_t length = utf8SequenceLength(s + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Length of the character at s (n bytes available) when XML 1.0 cannot hold it, raw or as a
 *  reference (a C0 control other than tab, LF and CR; U+FFFE; U+FFFF), else 0. */
size_t forbiddenInXml(const unsigned char* s, size_t n)
{
    if (s[0] < 0x20)
        return isXmlSpace(static_cast<char>(s[0])) ? 0 : 1;
    // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF; the n check keeps a
    // truncated tail from being read past its end.
    if (s[0] == 0xEF && n >= 3 && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF))
        return 3;
    return 0;
}

std::pair<const char*, const char*> trimmed(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && isXmlSpace(*begin))
        ++begin;
    while (end > begin && isXmlSpace(end[-1]))
        --end;
    return {begin, end};
}

/** A 64-bit decimal (signed, or unsigned up to 2^64 - 1), reduced to its low 32 bits. */
bool parseInteger(const std::string& text, int& out)
{
    // Worked example: "-1" gives magnitude 1, bits 2^64 - 1, low 0xFFFFFFFF, which is above
    // INT32_MAX, so out is 0xFFFFFFFF - 2^32 = -1; "4294967296" keeps only its low bits and gives
    // 0.
    auto [begin, end] = trimmed(text);
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
    {
        negative = *begin == '-';
        ++begin;
    }
    // A digit must follow the optional sign, so " ", "+" and "+-5" fail before from_chars runs.
    if (begin == end || *begin < '0' || *begin > '9')
        return false;
    uint64_t magnitude = 0;
    const auto result = std::from_chars(begin, end, magnitude);
    // Values past 2^64 - 1 fail as out of range, and any trailing characters fail through the ptr
    // check.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    // A negative value may reach 2^63, the magnitude of the smallest int64.
    if (negative && magnitude > (uint64_t(1) << 63))
        return false;
    const uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
    const uint32_t low = static_cast<uint32_t>(bits);
    out = low <= uint32_t(std::numeric_limits<int32_t>::max())
              ? static_cast<int>(low)
              : static_cast<int>(int64_t(low) - (int64_t(1) << 32));
    return true;
}

// word must be lower case; only ASCII capitals are folded, so "NaN" and "INFINITY" match.
bool equalsIgnoringCase(const char* begin, const char* end, const char* word)
{
    const size_t length = std::strlen(word);
    if (size_t(end - begin) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = begin[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

bool parseReal(const std::string& text, double& out)
{
    auto [begin, end] = trimmed(text);
    bool negative = false;
    const char* body = begin;
    if (body < end && (*body == '+' || *body == '-'))
    {
        negative = *body == '-';
        ++body;
    }
    // NaN drops its sign: "-nan" also reads as a quiet NaN.
    if (equalsIgnoringCase(body, end, "nan"))
    {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (equalsIgnoringCase(body, end, "inf") || equalsIgnoringCase(body, end, "infinity"))
    {
        out = negative ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
        return true;
    }
    // from_chars takes no '+' and accepts "nan(...)" forms; only plain decimal text gets here.
    if (body == end || !((*body >= '0' && *body <= '9') || *body == '.'))
        return false;
    double magnitude = 0.0;
    const auto result = std::from_chars(body, end, magnitude);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    // The sign is applied after parsing, so "-0" gives negative zero.
    out = negative ? -magnitude : magnitude;
    return true;
}

class XmlReader
{
public:
    /** Reads one value element. A dropped kind (date, data) succeeds with `out` left NONE. */
    bool readValue(const tinyxml2::XMLElement& element, int nesting, Value& out)
    {
        const char* name = element.Name();
        // Containers are read one level deeper, so a root dictionary has nesting 1; with
        // kMaxNesting 64, the 64th nested container is accepted and the 65th fails the whole read.
        if (std::strcmp(name, "dict") == 0)
            return readDict(element, nesting + 1, out);
        if (std::strcmp(name, "array") == 0)
            return readArray(element, nesting + 1, out);

        std::string text;
        if (!collectText(element, text))
            return false;
        if (std::strcmp(name, "string") == 0)
        {
            out = Value(text);
            return true;
        }
        if (std::strcmp(name, "integer") == 0)
        {
            int number = 0;
            if (!parseInteger(text, number))
                return false;
            out = Value(number);
            return true;
        }
        if (std::strcmp(name, "real") == 0)
        {
            double number = 0.0;
            if (!parseReal(text, number))
                return false;
            out = Value(number);
            return true;
        }
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0)
        {
            // true and false must be empty elements; comments inside are allowed because
            // collectText skips them.
            if (!text.empty())
                return false;
            out = Value(name[0] == 't');
            return true;
        }
        // date and data succeed with out left NONE so that their container drops them; any other
        // element name fails the whole file.
        return std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0;
    }

private:
    /** The element's text (comments skipped), checked as UTF-8 after character references are
     *  decoded; a child element makes it fail. */
    static bool collectText(const tinyxml2::XMLElement& element, std::string& out)
    {
        for (const tinyxml2::XMLNode* node = element.FirstChild(); node; node = node->NextSibling())
        {
            if (node->ToComment())
                continue;
            const tinyxml2::XMLText* text = node->ToText();
            if (!text)
                return false;
            out += text->Value();
        }
        // Text that decodes to ill-formed UTF-8 fails the element.
        return isValidUtf8(out.data(), out.size());
    }

    /** Child elements of a container; stray text or markup other than comments fails. */
    template <typename Visit>
    static bool forEachChildElement(const tinyxml2::XMLElement& element, Visit visit)
    {
        for (const tinyxml2::XMLNode* node = element.FirstChild(); node; node = node->NextSibling())
        {
            if (node->ToComment())
                continue;
            const tinyxml2::XMLElement* child = node->ToElement();
            if (!child || !visit(*child))
                return false;
        }
        return true;
    }

    bool readArray(const tinyxml2::XMLElement& element, int nesting, Value& out)
    {
        // The check happens before any child is read, so too deep a tree fails without partial
        // results.
        if (nesting > kMaxNesting)
            return false;
        ValueVector& vector = out.asValueVector();
        return forEachChildElement(element, [&](const tinyxml2::XMLElement& child) {
            Value item;
            if (!readValue(child, nesting, item))
                return false;
            // Dropped kinds leave no gap: an array of date, integer reads as a one-element vector.
            if (item.getType() != Value::Type::NONE)
                vector.push_back(std::move(item));
            return true;
        });
    }

    bool readDict(const tinyxml2::XMLElement& element, int nesting, Value& out)
    {
        if (nesting > kMaxNesting)
            return false;
        ValueMap& map = out.asValueMap();
        std::string key;
        bool haveKey = false;
        const bool ok = forEachChildElement(element, [&](const tinyxml2::XMLElement& child) {
            // Children alternate key, value; haveKey records that a key is waiting for its value.
            if (!haveKey)
            {
                if (std::strcmp(child.Name(), "key") != 0)
                    return false;
                key.clear();
                haveKey = collectText(child, key);
                return haveKey;
            }
            haveKey = false;
            Value item;
            if (!readValue(child, nesting, item))
                return false;
            if (item.getType() != Value::Type::NONE)
                map.insert_or_assign(key, std::move(item));
            return true;
        });
        // A key with no value after it fails the dictionary.
        return ok && !haveKey;
    }
};

// ---- writer ----

void appendCharacterReference(std::string& out, unsigned char c)
{
    // An unsigned char needs at most three digits, so four bytes are enough.
    char digits[4];
    const auto result = std::to_chars(digits, digits + sizeof(digits), unsigned(c));
    out += "&#";
    out.append(digits, result.ptr);
    out += ';';
}

/** Characters replaced by U+FFFD in the text being written, counted for its one log line. */
thread_local size_t t_replacedCharacters = 0;

/** Escaped text that the reader turns back into the same bytes, as storedText gives them. */
void appendText(std::string& out, const std::string& text)
{
    // find returns npos when there is no NUL, so min keeps the whole size; otherwise the text ends
    // at the first NUL.
    const size_t length = std::min(text.size(), text.find('\0'));
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());

    // tinyxml2 drops a text node made only of white space: such a text goes out as references.
    if (length > 0 && std::all_of(text.data(), text.data() + length, isXmlSpace))
    {
        for (size_t i = 0; i < length; ++i)
            appendCharacterReference(out, s[i]);
        return;
    }

    for (size_t i = 0; i < length;)
    {
        const unsigned char c = s[i];
        // This check runs before the ASCII branch because most forbidden characters are control
        // bytes below 0x80.
        const size_t forbidden = forbiddenInXml(s + i, length - i);
        if (forbidden != 0)
        {
            out += "\xEF\xBF\xBD";
            // Counted for the single log line that writeXml prints.
            ++t_replacedCharacters;
            i += forbidden;
            continue;
        }
        if (c < 0x80)
        {
            switch (c)
            {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // CR would come back as LF.
            case '\r': appendCharacterReference(out, c); break;
            default: out += char(c);
            }
            ++i;
            continue;
        }
        const size_t sequence = utf8SequenceLength(s + i, length - i);
        // An ill-formed byte is replaced and skipped alone, so the following byte is examined
        // afresh as a possible lead.
        if (sequence == 0)
        {
            out += "\xEF\xBF\xBD";
            ++i;
        }
        else
        {
            out.append(text, i, sequence);
            i += sequence;
        }
    }
}

std::string escapedText(const std::string& key)
{
    std::string text;
    appendText(text, key);
    return text;
}

void appendReal(std::string& out, double value)
{
    if (std::isnan(value))
    {
        out += "nan";
        return;
    }
    if (std::isinf(value))
    {
        // These spellings are ones parseReal accepts, so the values read back.
        out += value < 0 ? "-infinity" : "+infinity";
        return;
    }
    // to_chars writes the shortest form that reads back as the same double, which fits in 32
    // characters.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, result.ptr);
}

void appendIndent(std::string& out, int level)
{
    out.append(size_t(level), '\t');
}

bool writeValue(std::string& out, const Value& value, int level);

bool writeDict(std::string& out, const ValueMap& map, int level)
{
    struct Entry
    {
        // key holds the escaped text that is written, while raw holds the original key that the
        // sort compares.
        std::string key; // as written
        const std::string* raw;
        const Value* value;
    };
    std::vector<Entry> entries;
    entries.reserve(map.size());
    for (const auto& item : map)
    {
        const Value::Type type = item.second.getType();
        // Skipping these before the sort removes their keys as well, since a key without a value
        // would fail to read.
        if (type == Value::Type::NONE || type == Value::Type::BYTE ||
            type == Value::Type::INT_KEY_MAP)
            continue;
        entries.push_back(Entry{escapedText(item.first), &item.first, &item.second});
    }
    // The map's own order depends on its history; byte order makes equal maps give equal text.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return *a.raw < *b.raw;
    });

    appendIndent(out, level);
    if (entries.empty())
    {
        out += "<dict/>\n";
        return true;
    }
    out += "<dict>\n";
    for (const Entry& entry : entries)
    {
        appendIndent(out, level + 1);
        out += "<key>";
        out += entry.key;
        out += "</key>\n";
        if (!writeValue(out, *entry.value, level + 1))
            return false;
    }
    appendIndent(out, level);
    out += "</dict>\n";
    return true;
}

bool writeArray(std::string& out, const ValueVector& vector, int level)
{
    appendIndent(out, level);
    // start is taken after the indent, so resizing back to it keeps the indent in front of
    // "<array/>".
    const size_t start = out.size();
    out += "<array>\n";
    bool any = false;
    for (const Value& item : vector)
    {
        const size_t before = out.size();
        if (!writeValue(out, item, level + 1))
            return false;
        // Items of skipped kinds write nothing; an array made only of them collapses to "<array/>"
        // and reads back empty.
        any = any || out.size() != before;
    }
    if (!any)
    {
        out.resize(start);
        out += "<array/>\n";
        return true;
    }
    appendIndent(out, level);
    out += "</array>\n";
    return true;
}

/** `level` is the indentation and the number of containers around the value. */
bool writeValue(std::string& out, const Value& value, int level)
{
    switch (value.getType())
    {
    case Value::Type::INTEGER: {
        // An int needs at most 11 characters, sign included.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof(digits), value.asInt());
        appendIndent(out, level);
        out += "<integer>";
        out.append(digits, result.ptr);
        out += "</integer>\n";
        return true;
    }
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        // A float is written widened, so the text reads back as exactly the same number.
        appendIndent(out, level);
        out += "<real>";
        appendReal(out, value.asDouble());
        out += "</real>\n";
        return true;
    case Value::Type::BOOLEAN:
        appendIndent(out, level);
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
    case Value::Type::STRING: {
        appendIndent(out, level);
        out += "<string>";
        appendText(out, value.asString());
        out += "</string>\n";
        return true;
    }
    case Value::Type::VECTOR:
        // The root container is at level 0, so up to 64 containers nest before the write fails,
        // the same depth the reader allows.
        return level < kMaxNesting && writeArray(out, value.asValueVector(), level);
    case Value::Type::MAP:
        return level < kMaxNesting && writeDict(out, value.asValueMap(), level);
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        return true;
    }
    return true;
}

} // namespace

Value readXml(const void* data, size_t size)
{
    const char* text = static_cast<const char*>(data);
    // tinyxml2 stops at a NUL, which would hide whatever follows it.
    if (text == nullptr || size == 0 || std::memchr(text, 0, size) != nullptr ||
        !isValidUtf8(text, size))
        return Value();

    // PRESERVE_WHITESPACE keeps spaces inside strings as they are; the true argument has tinyxml2
    // decode entities and character references.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS)
        return Value();
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Name(), "plist") != 0 ||
        root->NextSiblingElement() != nullptr)
        return Value();

    const tinyxml2::XMLElement* element = nullptr;
    for (const tinyxml2::XMLNode* node = root->FirstChild(); node; node = node->NextSibling())
    {
        if (node->ToComment())
            continue;
        // A second value element or stray text fails the file; whitespace-only text, such as the
        // writer's indentation, does not reach this loop.
        if (element != nullptr || node->ToElement() == nullptr)
            return Value();
        element = node->ToElement();
    }
    if (element == nullptr)
        return Value();

    Value result;
    // Any failure deeper in the tree discards the partial result and gives an empty Value.
    if (!XmlReader().readValue(*element, 0, result))
        return Value();
    return result;
}

std::string writeXml(const Value& root)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The counter is reset for each call; being thread-local, it keeps writes on different threads
    // from mixing their counts.
    t_replacedCharacters = 0;
    // A tree nested too deeply gives an empty string rather than a truncated document.
    if (!writeValue(out, root, 0))
        return std::string();
    out += "</plist>\n";
    if (t_replacedCharacters > 0)
        log("plist: %zu characters that XML cannot hold (controls, U+FFFE, U+FFFF) are written "
            "as U+FFFD",
            t_replacedCharacters);
    return out;
}

std::string storedText(const std::string& text)
{
    const size_t length = std::min(text.size(), text.find('\0'));
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;)
    {
        const size_t forbidden = forbiddenInXml(s + i, length - i);
        // A forbidden character is replaced even when it is valid UTF-8, mirroring appendText, so
        // the result matches what a written file reads back as.
        const size_t sequence = forbidden != 0 ? 0 : utf8SequenceLength(s + i, length - i);
        if (sequence == 0)
        {
            out += "\xEF\xBF\xBD";
            // Example: "a\x01\xEF\xBF\xBEb" becomes "a", U+FFFD, U+FFFD, "b": the control skips
            // one byte and U+FFFE skips all three.
            i += forbidden != 0 ? forbidden : 1;
        }
        else
        {
            out.append(text, i, sequence);
            i += sequence;
        }
    }
    return out;
}

}} // namespace e2d::plist
