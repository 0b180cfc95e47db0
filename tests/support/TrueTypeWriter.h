#pragma once

#include <cstdint>
#include <vector>

#include "support/ContainerWriters.h"

/**
 * Writes small TrueType fonts: glyphs of straight-edged contours, a Unicode character map
 * (format 4), horizontal metrics and a kerning table. For fuzz seeds and tests that need a font
 * of known shapes. Free of GoogleTest.
 */
namespace e2d_test {

struct TrueTypeGlyph
{
    uint16_t code = 0;
    uint16_t advance = 0;
    /** Closed polygons of on-curve points, in font units (y up). Empty: an empty glyph. */
    std::vector<std::vector<std::pair<int16_t, int16_t>>> contours;
};

struct TrueTypeKerning
{
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t amount = 0;
};

struct TrueTypeFont
{
    uint16_t unitsPerEm = 1000;
    int16_t ascender = 800;
    int16_t descender = -200;
    std::vector<TrueTypeGlyph> glyphs;
    /** Pairs of character codes. */
    std::vector<TrueTypeKerning> kernings;
};

Bytes writeTrueType(const TrueTypeFont& font);

/** "A", "V" (kerning −100 units), a space, "中" and a tall bar, 1000 units an em. */
TrueTypeFont sampleTrueType();

} // namespace e2d_test
