#pragma once

#include <cstdarg>
#include <string>

namespace e2d {
namespace StringUtils {

/** The longest formatted text, NUL included: anything longer is cut to 102399 characters. */
constexpr size_t kMaxFormatLength = 100 * 1024;

/** printf-style formatting into a string. Numbers format in the C locale whatever the process
 *  locale is. Output past 102399 characters is cut; an encoding error or a failed allocation
 *  gives the empty string. */
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** The same over an argument list (left untouched, so the caller still owns it). Returns false,
 *  leaving `out` as it was, when the text cannot be produced. */
bool formatV(std::string& out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

} // namespace StringUtils
} // namespace e2d
