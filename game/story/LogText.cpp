/*
 * Turns an outside text into one printable, quoted log line. Bytes below 0x80 are escaped or
 * copied one at a time. Each byte from 0x80 is tried as the start of a legal UTF-8 sequence of 2
 * to 4 bytes: it is copied whole when one fits and otherwise written as a hex escape.
 */
#include "story/LogText.h"

#include <algorithm>

#include "foundation/base/ConvertUTF.h"

namespace LogText {

namespace {

// Writes \xNN in uppercase, high nibble first; for example 0x1B becomes \x1B.
void appendHex(std::string& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

} // namespace

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
        {
            // Lengths are tried from 2 up to the bytes left, at most 4, and the first legal one
            // wins. A sequence cut off at the end fails every length, so only its lead byte is
            // escaped and the following bytes are judged on their own.
            int length = 2;
            const auto* bytes = reinterpret_cast<const e2d::UTF8*>(text.data()) + i;
            const int available = static_cast<int>(std::min<size_t>(4, text.size() - i));
            while (length <= available && !e2d::isLegalUTF8(bytes, length))
                ++length;
            if (length <= available)
            {
                out.append(text, i, static_cast<size_t>(length));
                i += static_cast<size_t>(length);
            }
            else
            {
                appendHex(out, c);
                ++i;
            }
            continue;
        }
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The other controls below 0x20 and DEL are escaped; every other ASCII byte is copied
            // as it is.
            if (c < 0x20 || c == 0x7F)
                appendHex(out, c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

} // namespace LogText
