/*
 * Arithmetic and tolerance comparison for the width-and-height pair; the operators return new
 * sizes and leave both operands unchanged.
 */
#include "foundation/math/Size.h"

#include <cfloat>
#include <cmath>

namespace e2d {

void Size::setSize(float w, float h)
{
    width = w;
    height = h;
}

Size Size::operator+(const Size& right) const
{
    return Size(width + right.width, height + right.height);
}

Size Size::operator-(const Size& right) const
{
    return Size(width - right.width, height - right.height);
}

Size Size::operator*(float a) const
{
    return Size(width * a, height * a);
}

bool Size::equals(const Size& target) const
{
    // The tolerance is absolute: near 1000, one float step exceeds FLT_EPSILON, so at that scale
    // only exact equality passes.
    return std::fabs(width - target.width) < FLT_EPSILON
           && std::fabs(height - target.height) < FLT_EPSILON;
}

} // namespace e2d
