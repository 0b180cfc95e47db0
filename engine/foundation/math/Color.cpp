/*
 * Out-of-line conversions and equality for the colour types. Float channels become bytes through a
 * clamping helper, each != negates its matching ==, and the mixed Color3B/Color4B comparisons
 * share one definition, so both operand orders agree.
 */
#include "foundation/math/Color.h"

namespace e2d {

namespace {

// Bounded before the conversion: a float outside the byte range (or NaN) has no defined
// integer value.
unsigned char channelToByte(float channel)
{
    const float scaled = channel * 255.0f;
    // The negated test sends NaN to 0 as well as negatives, since every comparison with NaN is
    // false. Example: 0.5 scales to 127.5, which truncates to 127.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(scaled);
}

} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

bool Color3B::operator==(const Color3B& right) const
{
    return r == right.r && g == right.g && b == right.b;
}

bool Color3B::operator!=(const Color3B& right) const
{
    return !(*this == right);
}

bool Color3B::operator==(const Color4B& right) const
{
    // Example: Color3B::WHITE is unequal to Color4B(255, 255, 255, 128), because the alpha is not
    // 255.
    return r == right.r && g == right.g && b == right.b && right.a == 255;
}

bool Color3B::operator!=(const Color4B& right) const
{
    return !(*this == right);
}

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)),
      a(channelToByte(color.a))
{
}

bool Color4B::operator==(const Color4B& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4B::operator!=(const Color4B& right) const
{
    return !(*this == right);
}

bool Color4B::operator==(const Color3B& right) const
{
    // Delegates to Color3B's comparison, so a Color4B equals a Color3B only when its alpha is 255,
    // in either operand order.
    return right == *this;
}

bool Color4B::operator!=(const Color3B& right) const
{
    return !(*this == right);
}

bool Color4F::operator==(const Color4F& right) const
{
    // Exact float comparison with no tolerance; a NaN channel makes two colours unequal, even a
    // colour compared with itself.
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4F::operator!=(const Color4F& right) const
{
    return !(*this == right);
}

} // namespace e2d
