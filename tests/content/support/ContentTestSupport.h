#pragma once

#include <string>
#include <vector>

#include "PackManifests.h"
#include "PictureColours.h"
#include "support/RgbaPicture.h"

namespace content_test {

/** A decoded picture, RGBA rows top-down, colours not premultiplied. */
using Picture = e2d_test::RgbaPicture;

/** The colour of a pixel, without its alpha. */
content::Colour colourAt(const Picture& picture, int x, int y);

/** Whether the pixel is within `tolerance` of the colour in every channel. */
bool near(const unsigned char* pixel, const content::Colour& colour, int tolerance);
/** The share of the region's opaque pixels (alpha above 128) within `tolerance` of the colour. */
double share(const Picture& p, int x, int y, int w, int h, const content::Colour& colour, int tolerance = 40);

/** A frame of the built pack's sheets, cut from its sheet's picture; false when it is missing. */
bool loadFrame(const content::FrameSpec& frame, Picture* out);

/** The pack the build made: $E2D_RESOURCES, else the build's own resources folder. */
std::string packRoot();
/** The checked-in manifests. */
std::string manifestFolder();
/** The manifests, read once. */
const content::PackManifests& manifests();

/** What a run of contentgen did. */
struct GeneratorRun
{
    int status = -1;
    std::string output;
};

/** Runs contentgen with these arguments in `workingFolder`, with extra environment entries
 *  ("NAME=value") and the umask given; its standard output and error are collected. */
GeneratorRun runContentgen(const std::vector<std::string>& arguments, const std::string& workingFolder = ".",
                  const std::vector<std::string>& environment = {}, int umaskBits = 022);

/** Copies a pack (links stay links). */
void copyPack(const std::string& from, const std::string& to);

} // namespace content_test
