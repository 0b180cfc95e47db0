#pragma once

#include <string>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"

namespace e2d {

/** Returned by functions that give a string reference and have nothing to return. */
extern const std::string STD_STRING_EMPTY;

} // namespace e2d
