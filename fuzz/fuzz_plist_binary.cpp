// Reads arbitrary bytes as a binary property list. Whatever is read must hold only valid UTF-8
// texts, and writing it out and reading that back must give the same value and the same text.
#include "core/io/Plist.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isValidUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned c = s[i];
        size_t length = 0;
        uint32_t codePoint = 0;
        if (c == 0)
            return false; // texts end before U+0000
        if (c < 0x80)
            length = 1, codePoint = c;
        else if (c >= 0xC2 && c < 0xE0)
            length = 2, codePoint = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            length = 3, codePoint = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF5)
            length = 4, codePoint = c & 0x07;
        else
            return false;
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (s[i + k] & 0x3F);
        }
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool textsAreValid(const e2d::Value& value)
{
    switch (value.getType())
    {
    case e2d::Value::Type::STRING:
        return isValidUtf8(value.asString());
    case e2d::Value::Type::VECTOR:
        for (const e2d::Value& item : value.asValueVector())
            if (!textsAreValid(item))
                return false;
        return true;
    case e2d::Value::Type::MAP:
        for (const auto& entry : value.asValueMap())
            if (!isValidUtf8(entry.first) || !textsAreValid(entry.second))
                return false;
        return true;
    default:
        return true;
    }
}

/** Equal trees; a real read back as DOUBLE matches a FLOAT of the same number. */
bool same(const e2d::Value& a, const e2d::Value& b)
{
    using Type = e2d::Value::Type;
    const bool aReal = a.getType() == Type::FLOAT || a.getType() == Type::DOUBLE;
    const bool bReal = b.getType() == Type::FLOAT || b.getType() == Type::DOUBLE;
    if (aReal && bReal)
    {
        const double x = a.asDouble();
        const double y = b.asDouble();
        return (std::isnan(x) && std::isnan(y)) ||
               (x == y && std::signbit(x) == std::signbit(y));
    }
    if (a.getType() != b.getType())
        return false;
    switch (a.getType())
    {
    case Type::NONE:
        return true;
    case Type::INTEGER:
        return a.asInt() == b.asInt();
    case Type::BOOLEAN:
        return a.asBool() == b.asBool();
    case Type::STRING:
        return a.asString() == b.asString();
    case Type::VECTOR: {
        const e2d::ValueVector& x = a.asValueVector();
        const e2d::ValueVector& y = b.asValueVector();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    case Type::MAP: {
        const e2d::ValueMap& x = a.asValueMap();
        const e2d::ValueMap& y = b.asValueMap();
        if (x.size() != y.size())
            return false;
        for (const auto& entry : x)
        {
            const auto found = y.find(entry.first);
            if (found == y.end() || !same(entry.second, found->second))
                return false;
        }
        return true;
    }
    default:
        return false; // the readers never produce the other kinds
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const e2d::Value value = e2d::plist::readBinary(data, size);
    if (!textsAreValid(value))
        std::abort();
    const std::string written = e2d::plist::writeXml(value);
    const e2d::Value again = e2d::plist::read(written.data(), written.size());
    if (!same(value, again) || e2d::plist::writeXml(again) != written)
        std::abort();
    return 0;
}
