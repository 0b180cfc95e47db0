#pragma once

#include <cstddef>

namespace e2d {

/** The director's statistics image: a 999 × 54 RGBA PNG of the characters '.' to '~' in cells of
 *  12 × 32 pixels, drawn at build time (tools/statsimage). */
const unsigned char* statsImagePng();
std::size_t statsImagePngSize();

} // namespace e2d
