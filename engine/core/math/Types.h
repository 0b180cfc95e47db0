#pragma once

#include <string>

#include "core/math/BlendFunc.h"
#include "core/math/Color.h"

namespace e2d {

/** Returned by functions that give a string reference and have nothing to return. */
extern const std::string STD_STRING_EMPTY;

} // namespace e2d
