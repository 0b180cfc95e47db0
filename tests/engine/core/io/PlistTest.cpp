/*
 * Tests the property-list reader and XML writer in e2d::plist by comparing trees as text. dump
 * prints any Value on one line with kinds tagged and map keys sorted, so two trees are equal
 * exactly when their dumps are. XML input is built by wrapping a body in a plist header. Binary
 * input is assembled object by object by BinaryPlist, and patch and patchOffset overwrite trailer
 * fields or offset-table entries of a built file to make it malformed. PLIST_TEST runs each body
 * once as is and once under a locale with a decimal comma, so numbers must be read and written
 * without help from the locale.
 */
#include "core/io/Plist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <expat.h>

#include "support/LocaleGuard.h"
#include "support/LogLines.h"

using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;
namespace plist = e2d::plist;

namespace {

// Every test runs twice: as is, and with a decimal comma as the process's numeric locale.
#define PLIST_TEST(name)                                                                      \
    void name##Body();                                                                        \
    TEST(PlistTest, name) { name##Body(); }                                                   \
    TEST(PlistTest, name##UnderCommaLocale)                                                   \
    {                                                                                         \
        E2D_REQUIRE_COMMA_LOCALE(guard);                                                      \
        name##Body();                                                                         \
    }                                                                                         \
    void name##Body()

// Gives the shortest text that reads back as the same number, using std::to_chars, which ignores
// the locale.
template <typename T>
std::string shortest(T number)
{
    // A NaN is printed as plain nan whatever its sign bit, since to_chars may put a minus sign
    // before it.
    if (std::isnan(number))
        return "nan";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), number);
    return std::string(text, result.ptr);
}

/** One line per tree, kinds tagged, map keys sorted: equal trees give equal text. */
std::string dump(const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::NONE: return "none";
    // BYTE and INTEGER get different tags, so a tree that turned bytes into integers does not dump
    // the same.
    case Value::Type::BYTE: return "b" + std::to_string(value.asInt());
    case Value::Type::INTEGER: return "i" + std::to_string(value.asInt());
    case Value::Type::FLOAT: return "f" + shortest(value.asFloat());
    case Value::Type::DOUBLE: return "d" + shortest(value.asDouble());
    case Value::Type::BOOLEAN: return value.asBool() ? "true" : "false";
    case Value::Type::STRING: {
        std::string out = "\"";
        for (unsigned char c : value.asString())
        {
            // Control characters, quotes and backslashes are printed as a hex escape, so the
            // quoted text stays on one line and cannot be confused with the quotes around it.
            if (c < 0x20 || c == '"' || c == '\\')
            {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
            else
            {
                out += char(c);
            }
        }
        return out + "\"";
    }
    case Value::Type::VECTOR: {
        std::string out = "[";
        for (const Value& item : value.asValueVector())
            out += (out.size() > 1 ? "," : "") + dump(item);
        return out + "]";
    }
    case Value::Type::MAP: {
        std::vector<std::pair<std::string, const Value*>> entries;
        for (const auto& entry : value.asValueMap())
            entries.emplace_back(entry.first, &entry.second);
        // Sorting by key makes the dump independent of the map's own iteration order.
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (const auto& entry : entries)
            out += (out.size() > 1 ? "," : "") + dump(Value(entry.first)) + ":" +
                   dump(*entry.second);
        return out + "}";
    }
    // Integer-keyed maps are only tagged; no test compares their contents.
    case Value::Type::INT_KEY_MAP: return "intkeymap";
    }
    // Reached only for a type the switch does not list.
    return "?";
}

Value readText(const std::string& text)
{
    // Takes both XML and binary bytes, which the tests below rely on when they pass either form to
    // it.
    return plist::read(text.data(), text.size());
}

std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>\n";
}

std::string readFixture(const std::string& name)
{
    // A missing file gives an empty string, which the tests assert against.
    std::ifstream file(std::string(E2D_TEST_FIXTURES_DIR) + "/plist/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/** Builds "bplist00" bytes object by object: references 2 bytes wide, offsets 4. */
class BinaryPlist
{
public:
    using Bytes = std::vector<uint8_t>;

    // Returns the index the next add will get, so a container can refer to an object that is not
    // built yet, as the cycle cases do.
    uint16_t next() const { return uint16_t(_objects.size()); }

    uint16_t add(Bytes body)
    {
        _objects.push_back(std::move(body));
        // Indices are the object references and are written as 2 bytes, so a built file can hold
        // at most 65536 objects.
        return uint16_t(_objects.size() - 1);
    }

    static Bytes marker(uint8_t kind, uint64_t count)
    {
        // Counts below 15 fit the marker's low nibble. Larger counts set the nibble to 0xF and are
        // followed by an 8-byte integer object (0x13), so marker(0xA, 20) is 0xAF, 0x13 and then
        // 20 in eight big-endian bytes.
        if (count < 15)
            return {uint8_t(kind << 4 | count)};
        Bytes out{uint8_t(kind << 4 | 0x0F), 0x13};
        appendBigEndian(out, count, 8);
        return out;
    }

    static void appendBigEndian(Bytes& out, uint64_t value, size_t width)
    {
        // Writes the low width bytes of value, most significant first.
        for (size_t i = width; i-- > 0;)
            out.push_back(uint8_t(value >> (8 * i)));
    }

    uint16_t ascii(const std::string& text)
    {
        Bytes body = marker(0x5, text.size());
        body.insert(body.end(), text.begin(), text.end());
        return add(body);
    }

    uint16_t utf16(const std::u16string& text)
    {
        // The count is in UTF-16 code units, so a character outside the basic plane counts as two.
        Bytes body = marker(0x6, text.size());
        for (char16_t unit : text)
            appendBigEndian(body, unit, 2);
        return add(body);
    }

    /** An integer of 2^widthLog2 bytes. */
    uint16_t integer(uint64_t bits, unsigned widthLog2 = 3)
    {
        Bytes body{uint8_t(0x10 | widthLog2)};
        const size_t width = size_t(1) << widthLog2;
        for (size_t i = width; i-- > 0;)
            body.push_back(i < 8 ? uint8_t(bits >> (8 * i)) : 0);
        return add(body);
    }

    uint16_t real(double number)
    {
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        // 0x23 marks an 8-byte real and 0x22 below a 4-byte one; the bits go out big-endian
        // whatever the host's byte order.
        Bytes body{0x23};
        appendBigEndian(body, bits, 8);
        return add(body);
    }

    uint16_t real32(float number)
    {
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        Bytes body{0x22};
        appendBigEndian(body, bits, 4);
        return add(body);
    }

    // 0x09 is true and 0x08 is false.
    uint16_t boolean(bool value) { return add({uint8_t(value ? 0x09 : 0x08)}); }
    // A fixed date object, used to check that readers drop dates.
    uint16_t date() { return add({0x33, 0x41, 0xB9, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); }

    uint16_t data(const Bytes& bytes)
    {
        Bytes body = marker(0x4, bytes.size());
        body.insert(body.end(), bytes.begin(), bytes.end());
        return add(body);
    }

    uint16_t array(const std::vector<uint16_t>& refs)
    {
        Bytes body = marker(0xA, refs.size());
        for (uint16_t ref : refs)
            appendBigEndian(body, ref, 2);
        return add(body);
    }

    uint16_t dict(const std::vector<std::pair<uint16_t, uint16_t>>& entries)
    {
        // A dictionary lists all its key references first, then all its value references in the
        // same order.
        Bytes body = marker(0xD, entries.size());
        for (const auto& entry : entries)
            appendBigEndian(body, entry.first, 2);
        for (const auto& entry : entries)
            appendBigEndian(body, entry.second, 2);
        return add(body);
    }

    std::string build(uint16_t top) const
    {
        Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<uint64_t> offsets;
        for (const Bytes& object : _objects)
        {
            // Objects follow the 8-byte header in the order they were added, and each one's offset
            // is recorded for the table.
            offsets.push_back(out.size());
            out.insert(out.end(), object.begin(), object.end());
        }
        const uint64_t tableStart = out.size();
        for (uint64_t offset : offsets)
            appendBigEndian(out, offset, 4);
        // The 32-byte trailer holds six unused bytes, offset size 4 and reference size 2, then the
        // object count, top object and table start as 8-byte values.
        out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 2});
        appendBigEndian(out, _objects.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, tableStart, 8);
        return std::string(out.begin(), out.end());
    }

private:
    std::vector<Bytes> _objects;
};

// Byte positions in a built file, counted from its end.
constexpr size_t kTrailerOffsetSize = 26;
// The offset size sits 26 bytes from the end (32 - 6) and the reference size right after it; the
// three 8-byte fields start 24, 16 and 8 bytes from the end.
constexpr size_t kTrailerRefSize = 25;
constexpr size_t kTrailerObjectCount = 24;
constexpr size_t kTrailerTop = 16;
constexpr size_t kTrailerTable = 8;

void patch(std::string& bytes, size_t fromEnd, uint64_t value, size_t width)
{
    // fromEnd counts back from the end of bytes, so fromEnd 8 with width 8 rewrites the table
    // start.
    const size_t at = bytes.size() - fromEnd;
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = char(uint8_t(value >> (8 * (width - 1 - i))));
}

uint64_t tableStart(const std::string& bytes)
{
    uint64_t value = 0;
    // Reads the last 8 bytes of the trailer as a big-endian table start.
    for (size_t i = bytes.size() - kTrailerTable; i < bytes.size(); ++i)
        value = value << 8 | uint8_t(bytes[i]);
    return value;
}

/** Offset-table entry `ref` of a built file set to `offset`. */
void patchOffset(std::string& bytes, uint16_t ref, uint64_t offset)
{
    // Each table entry is 4 bytes, so entry ref starts 4 × ref bytes into the table; patch wants
    // the distance from the end, hence the size minus at.
    const size_t at = size_t(tableStart(bytes)) + 4u * ref;
    patch(bytes, bytes.size() - at, offset, 4);
}

// What the fixture holds, as dump() prints it.
const char* const kFixtureDump =
    "{\"CONVERSATION\":[\"first\",i2,[],{\"inner\":d0.1}],\"blank\":\"\",\"count\":i42,"
    "\"down\":d-inf,\"empty\":{},\"line\":\"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\","
    "\"name\":\"Mira & <Kai>\",\"negative\":i-7,\"no\":false,\"notANumber\":dnan,\"ratio\":d1.5,"
    "\"small\":d-0.0025,\"up\":dinf,\"wrapped\":i1,\"yes\":true}";

/** The fixture's content in binary form, the way another writer would lay it out. */
std::string binaryTwinOfFixture()
{
    BinaryPlist b;
    std::vector<std::pair<uint16_t, uint16_t>> root;
    auto entry = [&](const std::string& key, uint16_t value) {
        root.emplace_back(b.ascii(key), value);
    };

    entry("name", b.ascii("Mira & <Kai>"));
    entry("line", b.utf16(u"中文 \U0001F600"));
    entry("blank", b.ascii(""));
    // This is a 1-byte integer. -7 below is stored as eight bytes of two's complement, and
    // 4294967297 reads back as 1, its low 32 bits.
    entry("count", b.integer(42, 0));
    entry("negative", b.integer(uint64_t(-7)));
    entry("wrapped", b.integer(4294967297ull));
    entry("ratio", b.real(1.5));
    entry("small", b.real(-2.5e-3));
    entry("notANumber", b.real(std::numeric_limits<double>::quiet_NaN()));
    entry("up", b.real(std::numeric_limits<double>::infinity()));
    entry("down", b.real(-std::numeric_limits<double>::infinity()));
    entry("yes", b.boolean(true));
    entry("no", b.boolean(false));
    // Dates and data are written but do not read back, which is why when and blob are missing from
    // kFixtureDump.
    entry("when", b.date());
    entry("blob", b.data({0, 1, 2, 3}));
    const uint16_t inner =
        b.dict({{b.ascii("inner"), b.real(0.1)}, {b.ascii("bytes"), b.data({0})}});
    // The date in this array and the bytes entry of the inner dictionary drop out as well.
    entry("CONVERSATION",
          b.array({b.ascii("first"), b.date(), b.integer(2, 1), b.array({}), inner}));
    entry("empty", b.dict({}));
    return b.build(b.dict(root));
}

/** Arrays nested `depth` deep around an integer, in XML. */
std::string nestedXml(int depth)
{
    // Depth 0 is the bare integer; each level wraps it in one more array.
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += "<array>";
    body += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i)
        body += "</array>";
    return xmlPlist(body);
}

/** Arrays nested `depth` deep around an integer, in binary. */
std::string nestedBinary(int depth)
{
    BinaryPlist b;
    // Each array refers to the one built before it, so the outermost is added last and becomes the
    // top object.
    uint16_t inner = b.integer(1);
    for (int i = 0; i < depth; ++i)
        inner = b.array({inner});
    return b.build(inner);
}

Value nestedValue(int depth)
{
    // Builds the expected tree for the nested inputs the same way, from the inside out.
    Value value(1);
    for (int i = 0; i < depth; ++i)
    {
        ValueVector vector;
        vector.push_back(std::move(value));
        value = std::move(vector);
    }
    return value;
}

PLIST_TEST(FixtureAndItsBinaryTwinReadTheSame)
{
    const std::string xml = readFixture("every_element.plist");
    ASSERT_FALSE(xml.empty());
    const std::string binary = binaryTwinOfFixture();

    // read, readXml and readBinary must all give the same tree from either encoding.
    EXPECT_EQ(dump(readText(xml)), kFixtureDump);
    EXPECT_EQ(dump(readText(binary)), kFixtureDump);
    EXPECT_EQ(dump(plist::readXml(xml.data(), xml.size())), kFixtureDump);
    EXPECT_EQ(dump(plist::readBinary(binary.data(), binary.size())), kFixtureDump);

    const ValueMap map = plist::readMap(binary.data(), binary.size());
    // 17 entries were written; when and blob hold a date and data and are dropped, leaving 15.
    EXPECT_EQ(map.size(), 15u);
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    // The root is a dictionary, so the array form is empty.
    EXPECT_TRUE(plist::readVector(xml.data(), xml.size()).empty());
    EXPECT_TRUE(plist::readVector(binary.data(), binary.size()).empty());
}

PLIST_TEST(IntegersKeepTheirLow32Bits)
{
    const struct
    {
        const char* text;
        int expected;
    } xmlCases[] = {
        {"4294967297", 1},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int>::min()},
        {"18446744073709551615", -1},
        {"-9223372036854775808", 0},
        {"+5", 5},
        {" 7\n", 7},
        {"007", 7},
    };
    // Each text keeps the low 32 bits of its 64-bit value. 4294967297 is 2^32 + 1 and gives 1,
    // 2147483648 wraps to INT_MIN, 2^64 - 1 gives -1, and -2^63 has all its low bits clear, giving
    // 0. A plus sign, blanks and leading zeros are accepted.
    for (const auto& c : xmlCases)
    {
        SCOPED_TRACE(c.text);
        const Value value = readText(xmlPlist(std::string("<integer>") + c.text + "</integer>"));
        ASSERT_EQ(value.getType(), Value::Type::INTEGER);
        EXPECT_EQ(value.asInt(), c.expected);
    }

    const struct
    {
        uint64_t bits;
        unsigned widthLog2;
        int expected;
    } binaryCases[] = {
        {4294967297ull, 3, 1},
        {0xFF, 0, 255}, // short integers are unsigned
        {0xFFFF, 1, 65535},
        {0xFFFFFFFFull, 2, -1},
        {uint64_t(-2), 3, -2},
        {0x123456789ull, 4, 0x23456789}, // 16 bytes
    };
    // A 4-byte integer is taken as the int's bits, so 0xFFFFFFFF gives -1, and a 16-byte integer
    // keeps the low 32 bits of its value.
    for (const auto& c : binaryCases)
    {
        SCOPED_TRACE(c.bits);
        BinaryPlist b;
        const std::string bytes = b.build(b.integer(c.bits, c.widthLog2));
        const Value value = readText(bytes);
        ASSERT_EQ(value.getType(), Value::Type::INTEGER);
        EXPECT_EQ(value.asInt(), c.expected);
    }
}

PLIST_TEST(RealsKeepTheirWidth)
{
    BinaryPlist b;
    const std::string bytes = b.build(b.array({b.real32(0.1f), b.real(0.1)}));
    // A 4-byte real reads as FLOAT and an 8-byte one as DOUBLE.
    EXPECT_EQ(dump(readText(bytes)), "[f0.1,d0.1]");

    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1.5", "d1.5"},   {"-0", "d-0"},      {".5", "d0.5"},           {"1E3", "d1000"},
        {"NaN", "dnan"},   {"inf", "dinf"},    {"-Infinity", "d-inf"},   {"+2.5", "d2.5"},
        {" 3 ", "d3"},     {"4.9e-324", "d5e-324"},
    };
    // XML reals always read as doubles. NaN and inf are matched in any case, a plus sign and
    // blanks are taken, and 4.9e-324 reads as the smallest denormal, whose shortest text is
    // 5e-324.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dump(readText(xmlPlist(std::string("<real>") + c.text + "</real>"))), c.expected);
    }
}

PLIST_TEST(ReadersKeepOnlyWhatAValueHolds)
{
    BinaryPlist b;
    const uint16_t kept = b.ascii("kept");
    // These unnamed objects, the date and the data have no Value form and are dropped from the
    // array, leaving only kept. A dictionary entry whose key is not a string is dropped, and so is
    // one whose value is a date.
    const uint16_t set = b.add({0xC1, 0x00, 0x00});
    const uint16_t array = b.array({b.add({0x00}), b.add({0x0F}), b.add({0x80, 0x01}), set,
                                    b.date(), b.data({1, 2}), kept});
    const uint16_t dict = b.dict({{b.integer(1), b.ascii("number key")},
                                  {b.ascii("k"), b.ascii("v")},
                                  {b.ascii("gone"), b.date()}});
    // Strings holding a NUL, in either ASCII or UTF-16, are cut before it, giving ab.
    const std::string bytes = b.build(b.array({array, dict, b.ascii(std::string("ab\0cd", 5)),
                                               b.utf16(std::u16string(u"ab\0cd", 5))}));
    EXPECT_EQ(dump(readText(bytes)), "[[\"kept\"],{\"k\":\"v\"},\"ab\",\"ab\"]");

    const struct
    {
        const char* body;
        const char* expected;
    } xmlCases[] = {
        {"<string>a<!-- note -->b</string>", "\"ab\""},
        {"<string><![CDATA[<raw> & ]]>tail</string>", "\"<raw> & tail\""},
        {"<string>&#x41;&#66;&quot;&apos;</string>", "\"AB\\x22'\""},
        {"<string>a\r\nb</string>", "\"a\\x0ab\""},
        {"<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
         "{\"k\":i2}"},
        {"<array><data>AA==</data><date>2014-05-01T12:00:00Z</date></array>", "[]"},
        {"<dict><key>gone</key><data/></dict>", "{}"},
    };
    // Comments vanish, CDATA is taken raw, character references are decoded, and CR LF becomes LF
    // as XML requires. A repeated key keeps its last value, and data and dates are dropped.
    for (const auto& c : xmlCases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(dump(readText(xmlPlist(c.body))), c.expected);
    }
}

PLIST_TEST(MalformedFilesReadAsEmpty)
{
    const std::string fixture = readFixture("every_element.plist");
    const std::string twin = binaryTwinOfFixture();

    auto binary = [](const std::function<uint16_t(BinaryPlist&)>& make) {
        BinaryPlist b;
        const uint16_t top = make(b);
        return b.build(top);
    };
    // Copies the twin and overwrites one trailer field, leaving everything else valid.
    auto patched = [&](size_t fromEnd, uint64_t value, size_t width) {
        std::string bytes = twin;
        patch(bytes, fromEnd, value, width);
        return bytes;
    };
    // Builds a one-element array and points its single object's offset somewhere else.
    auto offsetAt = [&](uint64_t offset) {
        BinaryPlist b;
        std::string bytes = b.build(b.array({b.integer(1)}));
        patchOffset(bytes, 0, offset);
        return bytes;
    };

    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"not a property list", "hello"},
        {"XML cut short", fixture.substr(0, fixture.size() / 2)},
        {"unknown element", xmlPlist("<dict><key>a</key><number>1</number></dict>")},
        {"key outside a dictionary", xmlPlist("<array><key>a</key></array>")},
        {"lone key", xmlPlist("<dict><key>a</key></dict>")},
        {"key after key", xmlPlist("<dict><key>a</key><key>b</key><true/></dict>")},
        {"value without key", xmlPlist("<dict><string>a</string></dict>")},
        {"text in a dictionary", xmlPlist("<dict>stray<key>a</key><true/></dict>")},
        {"element in a string", xmlPlist("<string>a<b/></string>")},
        {"text in a boolean", xmlPlist("<true>yes</true>")},
        {"integer with letters", xmlPlist("<integer>12abc</integer>")},
        {"empty integer", xmlPlist("<integer></integer>")},
        {"hexadecimal integer", xmlPlist("<integer>0x10</integer>")},
        {"integer past 64 bits", xmlPlist("<integer>18446744073709551616</integer>")},
        {"integer below 64 bits", xmlPlist("<integer>-9223372036854775809</integer>")},
        {"real with a comma", xmlPlist("<real>1,5</real>")},
        {"real past double", xmlPlist("<real>1e400</real>")},
        {"real as a word", xmlPlist("<real>one</real>")},
        {"empty real", xmlPlist("<real/>")},
        {"invalid UTF-8 in a string", xmlPlist("<string>a\xFF</string>")},
        {"invalid UTF-8 in a comment", xmlPlist("<!-- \xC3 --><true/>")},
        {"overlong UTF-8", xmlPlist("<string>\xC0\xAF</string>")},
        {"surrogate by reference", xmlPlist("<string>&#xD800;</string>")},
        {"code point past U+10FFFF", xmlPlist("<string>&#x110000;</string>")},
        {"NUL byte", xmlPlist(std::string("<string>a\0b</string>", 20))},
        {"root is not plist", "<dict><key>a</key><true/></dict>"},
        {"empty plist", xmlPlist("")},
        {"two values in plist", xmlPlist("<true/><false/>")},
        {"text in plist", xmlPlist("word")},
        {"second root element", xmlPlist("<true/>") + "<plist><true/></plist>"},
        {"binary cut short", twin.substr(0, twin.size() - 1)},
        {"binary header only", "bplist00"},
        {"unknown binary version", "bplist01" + twin.substr(8)},
        {"offset size 0", patched(kTrailerOffsetSize, 0, 1)},
        {"reference size 9", patched(kTrailerRefSize, 9, 1)},
        {"no objects", patched(kTrailerObjectCount, 0, 8)},
        {"more objects than the table holds", patched(kTrailerObjectCount, 1000, 8)},
        {"huge object count", patched(kTrailerObjectCount, ~uint64_t(0), 8)},
        {"top object past the count", patched(kTrailerTop, 1000, 8)},
        {"table past the file", patched(kTrailerTable, twin.size(), 8)},
        {"table over the header", patched(kTrailerTable, 4, 8)},
        {"offset outside the file", offsetAt(0xFFFFFF00u)},
        {"offset in the offset table", offsetAt(tableStart(offsetAt(0)))}, // same layout
        {"offset in the header", offsetAt(3)},
        {"reference past the objects", binary([](BinaryPlist& b) { return b.array({7}); })},
        {"array holding itself", binary([](BinaryPlist& b) { return b.array({b.next()}); })},
        {"cycle through a dictionary",
         binary([](BinaryPlist& b) {
             const uint16_t key = b.ascii("up");
             const uint16_t outer = uint16_t(b.next() + 1); // the dictionary below
             // The array takes index next() and refers to the dictionary added right after it at
             // next() + 1, which closes the loop.
             const uint16_t inner = b.array({outer});
             return b.dict({{key, inner}});
         })},
        {"chained sharing",
         binary([](BinaryPlist& b) {
             // Each array holds the next one twice: 2^40 values from a few hundred bytes.
             uint16_t inner = b.integer(1);
             for (int i = 0; i < 40; ++i)
                 inner = b.array({inner, inner});
             return inner;
         })},
        {"XML nested too deep", nestedXml(plist::kMaxNesting + 1)},
        {"binary nested too deep", nestedBinary(plist::kMaxNesting + 1)},
        {"count that cannot fit",
         binary([](BinaryPlist& b) {
             // 2^62 elements of 2-byte references would be 2^63 bytes, past the largest signed
             // 64-bit value; one byte of body follows the marker.
             BinaryPlist::Bytes body = BinaryPlist::marker(0xA, uint64_t(1) << 62);
             body.push_back(0);
             return b.add(body);
         })},
        {"negative count",
         binary([](BinaryPlist& b) { return b.add(BinaryPlist::marker(0x5, ~uint64_t(0) - 1)); })},
        {"string running into the table",
         binary([](BinaryPlist& b) { return b.add({0x55, 'a', 'b'}); })},
        {"lone surrogate in UTF-16", binary([](BinaryPlist& b) { return b.utf16(u"a\xD800"); })},
        {"swapped surrogates in UTF-16",
         binary([](BinaryPlist& b) { return b.utf16(u"\xDC00\xD800"); })},
        {"non-ASCII byte in an ASCII string",
         binary([](BinaryPlist& b) { return b.ascii("caf\xE9"); })},
        {"integer of 32 bytes", binary([](BinaryPlist& b) { return b.add({0x15}); })},
        {"real of 2 bytes", binary([](BinaryPlist& b) { return b.add({0x21, 0, 0}); })},
        {"unknown marker", binary([](BinaryPlist& b) { return b.add({0x70}); })},
        {"bad object inside a dictionary",
         binary([](BinaryPlist& b) { return b.dict({{b.ascii("k"), b.add({0xE0})}}); })},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // On failure, the dump of what was read shows what got through.
        EXPECT_EQ(readText(c.bytes).getType(), Value::Type::NONE) << dump(readText(c.bytes));
        // readMap and readVector must also give empty results for the same input.
        EXPECT_TRUE(plist::readMap(c.bytes.data(), c.bytes.size()).empty());
        EXPECT_TRUE(plist::readVector(c.bytes.data(), c.bytes.size()).empty());
    }
}

PLIST_TEST(LimitsLeaveHonestFilesAlone)
{
    // Nesting right at the limit reads, in either encoding.
    EXPECT_EQ(dump(readText(nestedXml(plist::kMaxNesting))), dump(nestedValue(plist::kMaxNesting)));
    EXPECT_EQ(dump(readText(nestedBinary(plist::kMaxNesting))),
              dump(nestedValue(plist::kMaxNesting)));

    // Shared keys and values, as a writer that stores each distinct object once lays them out.
    BinaryPlist b;
    // Every dictionary refers to the same key, text and empty-array objects. A reader must follow
    // this sharing, which has no cycle, and read all 200 entries in full.
    const uint16_t name = b.ascii("name");
    const uint16_t text = b.utf16(u"Hello, this line is said by everybody");
    const uint16_t empty = b.array({});
    std::vector<uint16_t> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back(b.dict({{name, text}, {b.ascii("list"), empty}}));
    const uint16_t conversation = b.array(lines);
    const std::string bytes = b.build(b.dict({{b.ascii("CONVERSATION"), conversation}}));

    const ValueMap map = plist::readMap(bytes.data(), bytes.size());
    ASSERT_EQ(map.count("CONVERSATION"), 1u);
    const ValueVector& read = map.at("CONVERSATION").asValueVector();
    ASSERT_EQ(read.size(), 200u);
    for (const Value& line : read)
        EXPECT_EQ(dump(line), "{\"list\":[],\"name\":\"Hello, this line is said by everybody\"}");

    // A shared container that does not blow up is no cycle.
    BinaryPlist s;
    // The same array referenced twice is read twice, not refused as a cycle.
    const uint16_t shared = s.array({s.integer(1)});
    const std::string twice = s.build(s.array({shared, shared}));
    EXPECT_EQ(dump(readText(twice)), "[[i1],[i1]]");
}

PLIST_TEST(TextsAndKeysSurviveARoundTrip)
{
    const std::string texts[] = {
        "",
        " ",
        "  a  ",
        "a<b&c>",
        "]]>",
        "\r\n",
        "\t",
        "a\rb",
        "\n\n",
        "\v\f",
        "\xE4\xB8\xAD\xE6\x96\x87",  // 中文
        "\xF0\x9F\x98\x80",          // an emoji
        "\x01",
        "<",
        "&amp; is not decoded twice",
        "quotes \" and '",
        "\x7F\xEF\xBF\xBF",
    };
    for (const std::string& text : texts)
    {
        // The trace dumps the text so that control characters show as escapes.
        SCOPED_TRACE(dump(Value(text)));
        ValueMap map;
        map[text] = Value(text);
        map["vector"] = Value(ValueVector{Value(text)});
        const std::string xml = plist::writeXml(Value(map));
        // What XML cannot hold comes back as U+FFFD; every other character exactly.
        const std::string stored = plist::storedText(text);
        ValueMap expected;
        expected[stored] = Value(stored);
        expected["vector"] = Value(ValueVector{Value(stored)});
        EXPECT_EQ(dump(readText(xml)), dump(Value(expected))) << xml;
        // The writer's text is plain XML that any parser takes: no raw CR or control characters.
        EXPECT_EQ(xml.find('\r'), std::string::npos);
        EXPECT_EQ(xml.find('\x01'), std::string::npos);
    }
}

/** Whether a standard XML reader (expat) takes the whole text. */
bool anyXmlReaderTakes(const std::string& xml)
{
    // isFinal 1 makes expat check that the whole document is complete and well formed, not just
    // that the text so far parses.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool taken = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1)
                       == XML_STATUS_OK;
    XML_ParserFree(parser);
    return taken;
}

PLIST_TEST(CharactersXmlCannotHoldAreWrittenAsReplacementsWithOneLogLine)
{
    struct Case
    {
        std::string text;
        std::string stored;
        int replaced;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"\x1B[2Jforged\x07", fffd + "[2Jforged" + fffd, 2},
        {"a\x01\x08\x0B\x0C\x1F" "b", "a" + fffd + fffd + fffd + fffd + fffd + "b", 5},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", fffd + "|" + fffd, 2},
        {"\x0B", fffd, 1},
        {" \x0B ", " " + fffd + " ", 1},
        // What XML holds stays exactly as it was.
        {"tab\tline\ncr\r del\x7F c1\xC2\x85 \xEF\xBF\xBD\xEF\xBF\xBC 中文😀 \\", "", 0},
        {" \t\r\n", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(dump(Value(c.text)));
        // replaced 0 means the text is stored as it is, so stored is left empty in those cases.
        const std::string stored = c.replaced > 0 ? c.stored : c.text;
        EXPECT_EQ(plist::storedText(c.text), stored);
        ValueMap map;
        // Each text is written four times (as part of a key, as a value and twice in the list), so
        // the log reports 4 × replaced characters in a single line; for the first case that is 8.
        map["key" + c.text] = Value(c.text);
        map["list"] = Value(ValueVector{Value(c.text), Value(c.text)});
        e2d_test::LogLines log;
        const std::string xml = plist::writeXml(Value(map));
        // expat must accept the written file, so nothing that XML forbids is left in it.
        EXPECT_TRUE(anyXmlReaderTakes(xml)) << xml;
        ValueMap expected;
        expected["key" + stored] = Value(stored);
        expected["list"] = Value(ValueVector{Value(stored), Value(stored)});
        EXPECT_EQ(dump(readText(xml)), dump(Value(expected))) << xml;
        if (c.replaced > 0)
        {
            ASSERT_EQ(log.lines().size(), 1u) << log.joined();
            EXPECT_NE(log.lines()[0].find(std::to_string(4 * c.replaced) + " characters"),
                      std::string::npos)
                << log.joined();
        }
        else
        {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
        }
    }
}

PLIST_TEST(WriterMendsWhatCannotBeWritten)
{
    ValueMap map;
    map["bad"] = Value(std::string("a\xFF" "b\xC3"));           // stray byte, cut sequence
    map["surrogate"] = Value(std::string("\xED\xA0\x80"));       // three bytes, each ill-formed
    map["cut"] = Value(std::string("before\0after", 12));
    map[std::string("key\xFE")] = Value(1);
    map["byte"] = Value(static_cast<unsigned char>(7));
    map["none"] = Value();
    map["intKeys"] = Value(e2d::ValueMapIntKey{{1, Value(2)}});
    map["mixed"] = Value(ValueVector{Value(), Value(static_cast<unsigned char>(1)), Value(true)});
    map["onlySkipped"] = Value(ValueVector{Value()});

    // Ill-formed UTF-8 becomes one U+FFFD per bad byte, a NUL ends the text, and bytes, empty
    // values and integer-keyed maps are left out. So mixed keeps only true, and onlySkipped is
    // written as an empty array.
    const std::string xml = plist::writeXml(Value(map));
    EXPECT_EQ(dump(readText(xml)),
              "{\"bad\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\",\"cut\":\"before\","
              "\"key\xEF\xBF\xBD\":i1,"
              "\"mixed\":[true],\"onlySkipped\":[],"
              "\"surrogate\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    EXPECT_NE(xml.find("<array/>"), std::string::npos);
}

PLIST_TEST(NumbersSurviveARoundTrip)
{
    ValueVector vector{
        Value(0.1),
        Value(-0.0),
        Value(1e300),
        Value(5e-324),
        Value(1.0 / 3.0),
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(std::numeric_limits<double>::infinity()),
        Value(-std::numeric_limits<double>::infinity()),
        Value(0.1f),
        Value(std::numeric_limits<int>::min()),
        Value(std::numeric_limits<int>::max()),
        Value(true),
        Value(false),
    };
    const std::string xml = plist::writeXml(Value(vector));
    // Reals come back as doubles, a float widened: the same number, not a rounded text of it.
    EXPECT_EQ(dump(readText(xml)),
              "[d0.1,d-0,d1e+300,d5e-324,d0.3333333333333333,dnan,dinf,d-inf,d" +
                  shortest(double(0.1f)) + ",i-2147483648,i2147483647,true,false]");
    // The writer uses the shortest text of a double and writes +infinity for positive infinity;
    // 0.1f widened to double is not 0.1, hence shortest(double(0.1f)) above.
    EXPECT_NE(xml.find("<real>0.1</real>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<real>+infinity</real>"), std::string::npos) << xml;
}

PLIST_TEST(FixtureSurvivesARoundTrip)
{
    const std::string xml = readFixture("every_element.plist");
    // The fixture's dates and data are lost on the first write; what remains must then come out
    // identically when written a second time.
    const std::string written = plist::writeXml(readText(xml));
    EXPECT_EQ(dump(readText(written)), kFixtureDump);
    // Written text read and written again is the same text.
    EXPECT_EQ(plist::writeXml(readText(written)), written);
}

PLIST_TEST(EqualMapsGiveEqualBytes)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i)
        keys.push_back("key" + std::to_string(i));
    keys.insert(keys.end(), {"B", "a", "b", "\xC3\xA9", "<", ""});

    ValueMap forward;
    for (const std::string& key : keys)
        forward[key] = Value(key);
    ValueMap backward;
    // backward is filled in reverse order with room reserved up front, so its internal layout
    // differs from forward's while its contents are equal.
    backward.reserve(1000);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        backward[*it] = Value(*it);

    const std::string first = plist::writeXml(Value(ValueMap{{"nested", Value(forward)}}));
    const std::string second = plist::writeXml(Value(ValueMap{{"nested", Value(backward)}}));
    EXPECT_EQ(first, second);

    // Keys stand in byte order.
    size_t previous = 0;
    // In byte order the empty key comes first, then < (written as &lt;), capitals before
    // lowercase, key10 before key9, and the key starting with byte 0xC3 last.
    for (const char* key : {"<key></key>", "<key>&lt;</key>", "<key>B</key>", "<key>a</key>",
                            "<key>b</key>", "<key>key0</key>", "<key>key10</key>",
                            "<key>key9</key>", "<key>\xC3\xA9</key>"})
    {
        SCOPED_TRACE(key);
        const size_t at = first.find(key);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous);
        previous = at;
    }
}

PLIST_TEST(WriterStaysWithinTheNestingLimit)
{
    const std::string deepest = plist::writeXml(nestedValue(plist::kMaxNesting));
    EXPECT_EQ(dump(readText(deepest)), dump(nestedValue(plist::kMaxNesting)));
    // One level past the limit makes writeXml give an empty string rather than a partial file.
    EXPECT_EQ(plist::writeXml(nestedValue(plist::kMaxNesting + 1)), "");
}

PLIST_TEST(ScalarAndEmptyRoots)
{
    // A string, an empty array and an empty dictionary can each stand as the root.
    EXPECT_EQ(dump(readText(plist::writeXml(Value("alone")))), "\"alone\"");
    EXPECT_EQ(dump(readText(plist::writeXml(Value(ValueVector{})))), "[]");
    EXPECT_EQ(dump(readText(plist::writeXml(Value(ValueMap{})))), "{}");
    // Nothing to write gives a file that holds nothing.
    EXPECT_EQ(readText(plist::writeXml(Value())).getType(), Value::Type::NONE);
    // A dropped root reads as nothing, too.
    EXPECT_EQ(readText(xmlPlist("<date>2014-05-01T12:00:00Z</date>")).getType(),
              Value::Type::NONE);
}

} // namespace

TEST(PlistStoredText, IsWhatAWrittenFileGivesBack)
{
    // Each text is paired with the string that storedText must give and that a write-then-read
    // must return. The four-byte sequence gives four replacements, one per byte, and the cut
    // two-byte start gives one.
    const std::string texts[] = {"plain", "名前😀", std::string("cut\0here", 9), "a\xFF" "b",
                                 "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", " \t\r\n",
                                 "<&>\"'", "\x01\x1F", "a\xEF\xBF\xBE\xEF\xBF\xBF" "b", ""};
    const std::string expected[] = {"plain", "名前😀", "cut", "a\xEF\xBF\xBD" "b", "\xEF\xBF\xBD",
                                    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
                                    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
                                    " \t\r\n", "<&>\"'", "\xEF\xBF\xBD\xEF\xBF\xBD",
                                    "a\xEF\xBF\xBD\xEF\xBF\xBD" "b", ""};
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(e2d::plist::storedText(texts[i]), expected[i]);
        const std::string xml = e2d::plist::writeXml(e2d::Value(e2d::ValueMap{{"k", e2d::Value(texts[i])}}));
        const e2d::ValueMap back = e2d::plist::readMap(xml.data(), xml.size());
        ASSERT_EQ(back.count("k"), 1u);
        EXPECT_EQ(back.at("k").asString(), expected[i]);
    }
}
