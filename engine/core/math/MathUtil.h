#pragma once

namespace e2d {

/** The smallest power of two that is ≥ x, for 1 ≤ x ≤ 2^30. Every x ≤ 0 gives 0, and so does
 *  every x above 2^30, whose next power of two does not fit. */
int e2dNextPOT(int x);

/** Truncation toward zero into the int range, defined for every value: beyond the range it
 *  saturates at INT_MIN or INT_MAX, and NaN gives 0. */
int saturatedInt(double value);

/** a + b, held at INT_MAX or INT_MIN where the sum would not fit. */
int saturatedAdd(int a, int b);

/** value bounded to [minInclusive, maxInclusive]. */
inline float clampf(float value, float minInclusive, float maxInclusive)
{
    if (minInclusive > maxInclusive)
    {
        const float t = minInclusive;
        minInclusive = maxInclusive;
        maxInclusive = t;
    }
    return value < minInclusive ? minInclusive : (value < maxInclusive ? value : maxInclusive);
}

namespace utils {

/** Decimal text to number, keeping at most seven digits after the point. Reads the way the C
 *  library's atof does in the "C" locale, whatever the process's locale: leading white space is
 *  skipped, reading stops at the first character that cannot continue a number, and text without
 *  a number (or a null pointer) gives 0. Only the first 255 characters are read. */
double atof(const char* str);

} // namespace utils

} // namespace e2d

#define E2D_DEGREES_TO_RADIANS(angle) ((angle) * 0.01745329252f)
#define E2D_RADIANS_TO_DEGREES(angle) ((angle) * 57.29577951f)
