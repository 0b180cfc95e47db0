#pragma once

#include <string>
#include <vector>

namespace e2d {
namespace StringUtils {

/** The integer as plain decimal text, whatever the process locale. */
std::string toString(int value);

/** UTF-8 to UTF-16. An empty input gives an empty output. Ill-formed or cut-off UTF-8 gives false
 *  and leaves `out` as it was. A U+0000 in the input ends the result there. */
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);

/** UTF-16 to UTF-8; a leading byte-order mark (either order) is honoured and dropped. An unpaired
 *  surrogate gives false and an empty `out`. */
bool UTF16ToUTF8(const std::u16string& utf16, std::string& out);

/** Unicode white space of the Basic Multilingual Plane (the units labels wrap at). */
bool isUnicodeSpace(char16_t ch);

/** CJK ideographs, kana, bopomofo, hangul and their punctuation and radicals. */
bool isCJKUnicode(char16_t ch);

/** Removes the trailing run of units for which isUnicodeSpace is true. */
void trimUTF16Vector(std::vector<char16_t>& str);

/** Index of the last unit that differs from `ch`; -1 when there is none. */
int getIndexOfLastNotChar(const std::vector<char16_t>& str, char16_t ch);

} // namespace StringUtils
} // namespace e2d
