#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "PackManifests.h"
#include "TextPainter.h"

namespace contentgen {

class PackWriter;
struct StageInput;

/**
 * A frame of the sprite sheets at its pixel size (twice its size in points), drawn by its kind
 * in the one palette and the one set of shapes of the sheets: rounded panels with a navy edge and
 * a gold line, light buttons with a lapis edge, gold arrows, sand plates. Panels, plates and
 * buttons carry no text but their caption.
 */
Canvas drawFrame(const StageInput& in, const content::FrameSpec& frame, TextPainter& text, PackWriter& out);

/** The help page: the help manifest's lines written onto the page, wrapped to its width. False,
 *  with the reason, when the text does not fit the page or the font lacks one of its glyphs. */
bool drawHelpPage(Canvas& canvas, const std::vector<content::HelpLine>& lines, TextPainter& text,
                  std::string* error);

} // namespace contentgen
