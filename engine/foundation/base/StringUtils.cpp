#include "foundation/base/StringUtils.h"

#include "foundation/base/ConvertUTF.h"

#include <memory>
#include <new>

namespace e2d {
namespace StringUtils {

std::string toString(int value)
{
    // std::to_string of an integer never consults the locale.
    return std::to_string(value);
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out)
{
    if (utf8.empty())
    {
        out.clear();
        return true;
    }

    const size_t units = utf8.size() + 1;
    std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[units]());
    if (!buffer)
        return false;

    char* cursor = reinterpret_cast<char*>(buffer.get());
    const UTF8* errorPtr = nullptr;
    if (!ConvertUTF8toWide(2, utf8, cursor, errorPtr))
        return false;

    // The buffer was zero-filled, so the result ends at the first zero unit.
    out.assign(buffer.get());
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& out)
{
    if (utf16.empty())
    {
        out.clear();
        return true;
    }
    return convertUTF16ToUTF8String(utf16, out);
}

bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF)     // radicals supplement, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)  // description characters, CJK punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)  // bopomofo, hangul compatibility jamo, kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)  // strokes, katakana extensions, extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)  // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)  // hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)  // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F); // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    size_t keep = str.size();
    while (keep > 0 && isUnicodeSpace(str[keep - 1]))
        --keep;
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(keep), str.end());
}

int getIndexOfLastNotChar(const std::vector<char16_t>& str, char16_t ch)
{
    for (size_t i = str.size(); i > 0; --i)
    {
        if (str[i - 1] != ch)
            return static_cast<int>(i - 1);
    }
    return -1;
}

} // namespace StringUtils
} // namespace e2d
