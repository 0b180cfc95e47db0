#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "PackManifests.h"
#include "PackWriter.h"
#include "PictureColours.h"

namespace contentgen {

/** What every stage reads: the manifests, the picture colours and the fonts found on the system. */
struct StageInput
{
    const content::PackManifests& manifests;
    const content::PictureColours& colours;
    /** The CJK face that labels and captions are written with. */
    std::string labelFontFile;
    int labelFontFace = 0;
    /** Worker threads for stages whose items are independent. */
    int threads = 1;
};

/** Scenario files, INFO.plist, alternative.plist. */
bool writeTables(const StageInput& in, PackWriter& out);
/** Backgrounds, stills, characters and overlays, the blank, the share picture, the close button. */
bool writePictures(const StageInput& in, PackWriter& out);
/** The sprite sheets: one picture and one list each. */
bool writeSheets(const StageInput& in, PackWriter& out);
/** Particle lists and their texture. */
bool writeParticles(const StageInput& in, PackWriter& out);
/** TrueType copies and links, bitmap fonts. */
bool writeFonts(const StageInput& in, PackWriter& out);
/** Effects, loops and music as MP3. */
bool writeSounds(const StageInput& in, PackWriter& out);
/** AppInfo.plist. */
bool writeShell(const StageInput& in, PackWriter& out);

/** Runs work(item, worker) for every item in [0, count) on up to `threads` threads (worker is the
 *  thread's number); the work writes separate files, so the pack is the same whatever the thread
 *  count. */
void parallelFor(int count, int threads, const std::function<void(int, int)>& work);

class TextPainter;
/** One label painter per worker; empty, with the fault recorded, when the font cannot be read. */
std::vector<std::unique_ptr<TextPainter>> openPainters(const StageInput& in, int count, PackWriter& out);

} // namespace contentgen
