/*
 * Gives each picture a flat, distinct colour that identifies it, and picks black or white ink for
 * text on a colour. The grid of colours is built once, on first use. The constructor walks the
 * manifest's pictures in order, hashes each file name to a starting cell, and probes forward past
 * cells already taken. hashed() gives the bare hash cell for names outside the manifest.
 */
#include "PictureColours.h"

#include <algorithm>
#include <set>

#include <xxhash.h>

namespace content {

namespace {

const std::vector<Colour>& cells()
{
    static const std::vector<Colour> grid = [] {
        // Seven levels, 32 apart, give 343 combinations before the filter below. For example,
        // {240, 48, 48} has a spread of 192 and is kept, while {144, 112, 144} has a spread of 32
        // and is dropped.
        const std::uint8_t levels[] = {48, 80, 112, 144, 176, 208, 240};
        std::vector<Colour> result;
        for (std::uint8_t r : levels)
        {
            for (std::uint8_t g : levels)
            {
                for (std::uint8_t b : levels)
                {
                    // Vivid cells only: greys would read like the labels' ink or the blank stage.
                    const int high = std::max({r, g, b});
                    const int low = std::min({r, g, b});
                    if (high - low >= 96)
                        result.push_back(Colour{r, g, b});
                }
            }
        }
        return result;
    }();
    return grid;
}

} // namespace

Colour inkFor(const Colour& c)
{
    // Rec. 601 luma in integers.
    const int luma = (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
    return luma >= 140 ? Colour{0, 0, 0} : Colour{255, 255, 255};
}

std::uint32_t hashOf(const std::string& text)
{
    return XXH32(text.data(), text.size(), 0);
}

PictureColours::PictureColours(const std::vector<PictureSpec>& pictures)
{
    const std::vector<Colour>& grid = cells();
    std::vector<bool> taken(grid.size(), false);
    for (const PictureSpec& picture : pictures)
    {
        size_t cell = hashOf(picture.file) % grid.size();
        // This is linear probing. If every cell is taken, the loop ends after grid.size() steps
        // back at the starting cell, and the picture shares it. A repeated file name takes a
        // second cell and overwrites its own map entry.
        for (size_t tries = 0; tries < grid.size() && taken[cell]; ++tries)
            cell = (cell + 1) % grid.size();
        taken[cell] = true;
        _assigned[picture.file] = grid[cell];
    }
}

Colour PictureColours::colourOf(const std::string& name) const
{
    const auto found = _assigned.find(name);
    return found != _assigned.end() ? found->second : hashed(name);
}

Colour PictureColours::hashed(const std::string& name)
{
    const std::vector<Colour>& grid = cells();
    return grid[hashOf(name) % grid.size()];
}

} // namespace content
