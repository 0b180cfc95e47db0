#pragma once
// Shared check of the property-list fuzz targets: whatever a reader produced must hold only valid
// UTF-8 texts, and writing it out and reading that back must give the same value (texts as XML can
// hold them) and the same text.
#include "foundation/base/ConvertUTF.h"
#include "foundation/io/Plist.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plist_fuzz {


inline bool isValidUtf8(const std::string& text)
{
    const auto* begin = reinterpret_cast<const e2d::UTF8*>(text.data());
    return e2d::isLegalUTF8String(&begin, begin + text.size());
}

inline bool textsAreValid(const e2d::Value& value)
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
inline bool same(const e2d::Value& a, const e2d::Value& b)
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

/** The text as the XML writer puts it: characters XML 1.0 cannot hold (C0 controls other than
 *  tab, LF and CR; U+FFFE; U+FFFF) become U+FFFD, everything else stays. */
inline std::string xmlSafe(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += "\xEF\xBF\xBD";
        else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                  static_cast<unsigned char>(text[i + 2]) == 0xBF))
        {
            out += "\xEF\xBF\xBD";
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

/** The value as an XML write and read gives it back: every text and key made `xmlSafe`. */
inline e2d::Value xmlSafe(const e2d::Value& value)
{
    switch (value.getType())
    {
    case e2d::Value::Type::STRING:
        return e2d::Value(xmlSafe(value.asString()));
    case e2d::Value::Type::VECTOR: {
        e2d::ValueVector items;
        for (const e2d::Value& item : value.asValueVector())
            items.push_back(xmlSafe(item));
        return e2d::Value(items);
    }
    case e2d::Value::Type::MAP: {
        e2d::ValueMap entries;
        for (const auto& entry : value.asValueMap())
            entries[xmlSafe(entry.first)] = xmlSafe(entry.second);
        return e2d::Value(entries);
    }
    default:
        return value;
    }
}

inline void checkReadValue(const e2d::Value& value)
{
    if (!textsAreValid(value))
        std::abort();
    const std::string written = e2d::plist::writeXml(value);
    const e2d::Value again = e2d::plist::read(written.data(), written.size());
    if (!same(xmlSafe(value), again) || e2d::plist::writeXml(again) != written)
        std::abort();
}

} // namespace plist_fuzz
