/*
 * Integer helpers that clamp instead of overflowing, plus a decimal parser that trims digits after
 * the point and reads in the C locale.
 */
#include "core/math/MathUtil.h"

#include "core/base/CLocale.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

namespace e2d {

int e2dNextPOT(int x)
{
    // Outside 1..2^30 the subtraction or the final increment would overflow.
    if (x <= 0 || x > (1 << 30))
        return 0;
    int v = x - 1;
    // The shifts copy the highest set bit into every lower bit. For x = 5, v = 4 becomes 7 and 8
    // is returned; for x = 8, v = 7 stays 7 and 8 is returned.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

int saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

int saturatedAdd(int a, int b)
{
    int sum = 0;
    // On overflow, a and b share a sign, so b's sign gives the direction: INT_MAX + 1 gives
    // INT_MAX.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT_MAX : INT_MIN;
    return sum;
}

namespace utils {

double atof(const char* str)
{
    if (str == nullptr)
        return 0.0;

    char buf[256];
    const size_t length = strnlen(str, sizeof buf - 1);
    std::memcpy(buf, str, length);
    buf[length] = '\0';

    if (const char* point = std::strchr(buf, '.'))
    {
        const size_t pos = static_cast<size_t>(point - buf);
        // Keeps the point and seven characters after it: "3.141592653" becomes "3.1415926".
        if (pos + 8 < sizeof buf)
            buf[pos + 8] = '\0';
    }

    const locale_t loc = cLocale();
    if (loc == static_cast<locale_t>(0))
        return std::strtod(buf, nullptr);
    return strtod_l(buf, nullptr, loc);
}

} // namespace utils

} // namespace e2d
