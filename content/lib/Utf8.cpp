/*
 * Decodes UTF-8 into code points. Each unusable lead byte becomes U+FFFD, and decoding resumes at
 * the byte after it.
 */
#include "Utf8.h"

namespace content {

std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes: 0xC3 gives 1, 0xE2
        // gives 2, 0xF0 gives 3. A stray continuation byte, or 0xF8 and above, gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence that would run past the end yields U+FFFD for its lead byte alone, and its
        // remaining bytes are decoded in turn.
        if (extra < 0 || i + size_t(extra) >= text.size())
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
            ok = ok && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(ok ? code : 0xFFFD);
        // On a bad continuation byte only the lead byte is consumed, so a valid sequence that
        // starts in the next bytes is still read.
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

} // namespace content
