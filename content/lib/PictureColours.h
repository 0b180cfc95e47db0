#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PackManifests.h"

namespace content {

struct Colour
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Colour& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Colour& other) const { return !(*this == other); }
};

/** Black or white, whichever reads better on the colour: the ink of labels and captions. */
Colour inkFor(const Colour& colour);

/** XXH32 with seed 0 of the text: the one source of every varying choice of the pack. */
std::uint32_t hashOf(const std::string& text);

/**
 * The flat colour that names a picture, so that a pixel read back tells which picture is shown.
 * Colours come from a grid of vivid cells, 32 apart in each channel; a name starts at the cell its
 * hash picks, and the pictures of the manifest, taken in manifest order, move on to the next free
 * cell when two would meet, so that every two pictures differ by 32 or more in some channel.
 */
class PictureColours
{
public:
    explicit PictureColours(const std::vector<PictureSpec>& pictures);

    /** A picture's colour; a name the manifest does not hold gets its hash's cell. */
    Colour colourOf(const std::string& name) const;

    /** The cell the name's hash picks, without the manifest's collision rule (sheet frames). */
    static Colour hashed(const std::string& name);

private:
    std::map<std::string, Colour> _assigned;
};

} // namespace content
