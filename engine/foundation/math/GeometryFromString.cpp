/*
 * Parses braced text into points, sizes and rectangles. A local reader checks the shape of one
 * "{a,b}" and converts both of its fields. The point and size readers call it once; the rect
 * reader first locates the two inner pairs and then calls it on each. Any shape error gives the
 * type's ZERO.
 */
#include "foundation/math/GeometryFromString.h"

#include "foundation/math/MathUtil.h"

namespace e2d {

namespace {

// Reads the numbers of "{a,b}"; text before the first '{' and after the first '}' is ignored.
bool readBracedPair(const std::string& text, double* first, double* second)
{
    if (text.empty())
        return false;

    // The first '{' and the first '}' are found; right < left rejects text such as "}{". Example:
    // "{1,2}" gives left 0 and right 4.
    const size_t left = text.find('{');
    const size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left)
        return false;

    // Example: "{1,2}" gives inner "1,2". A brace inside inner means a nested or second pair, and
    // it is rejected.
    const std::string inner = text.substr(left + 1, right - left - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos)
        return false;

    // Exactly two non-empty fields: one comma, not at either end.
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
        return false;
    const std::string a = inner.substr(0, comma);
    const std::string b = inner.substr(comma + 1);
    if (a.empty() || b.empty())
        return false;

    *first = utils::atof(a.c_str());
    *second = utils::atof(b.c_str());
    return true;
}

} // namespace

Vec2 PointFromString(const std::string& str)
{
    double x = 0.0;
    double y = 0.0;
    if (!readBracedPair(str, &x, &y))
        return Vec2::ZERO;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Size SizeFromString(const std::string& str)
{
    double width = 0.0;
    double height = 0.0;
    if (!readBracedPair(str, &width, &height))
        return Size::ZERO;
    return Size(static_cast<float>(width), static_cast<float>(height));
}

Rect RectFromString(const std::string& str)
{
    if (str.empty())
        return Rect::ZERO;

    const size_t left = str.find('{');
    // The third '}' closes the whole "{{x,y},{w,h}}".
    size_t right = str.find('}');
    // After two more finds, right is the third '}', or npos when there are fewer than three.
    // Example: "{{1,2},{3,4}}" has them at 5, 11 and 12, so right is 12.
    for (int i = 1; i < 3 && right != std::string::npos; ++i)
        right = str.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos)
        return Rect::ZERO;

    // Example: content becomes "{1,2},{3,4}". When the third '}' comes before the first '{',
    // everything after that '{' is kept instead.
    const std::string content =
        right > left ? str.substr(left + 1, right - left - 1) : str.substr(left + 1);

    // pointEnd is the point pair's '}' (4 in the example), and the separator is the first comma
    // after it (5), so the comma inside the point pair is skipped.
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
        return Rect::ZERO;
    const size_t separator = content.find(',', pointEnd);
    if (separator == std::string::npos)
        return Rect::ZERO;

    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    // Each half goes through readBracedPair, so both must be well formed for the result to be
    // non-zero.
    if (!readBracedPair(content.substr(0, separator), &x, &y)
        || !readBracedPair(content.substr(separator + 1), &width, &height))
        return Rect::ZERO;

    return Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                static_cast<float>(height));
}

} // namespace e2d
