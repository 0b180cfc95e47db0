#pragma once

#include <string>

#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {

// Readers of geometry written as text, as in sprite-sheet property lists. Malformed text gives the
// zero value; a field that is not a number reads as 0. Numbers are read by utils::atof.

/** "{x,y}" */
Vec2 PointFromString(const std::string& str);
/** "{w,h}" */
Size SizeFromString(const std::string& str);
/** "{{x,y},{w,h}}" */
Rect RectFromString(const std::string& str);

} // namespace e2d
