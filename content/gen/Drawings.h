#pragma once

#include <cstdint>
#include <string>

#include "Canvas.h"
#include "TextPainter.h"

namespace contentgen {

/** A place of its own: the flat colour over the probe band, a ground, a few shapes picked by the
 *  hash, and the label small in the top left corner (large across the middle with `largeLabel`). */
void drawBackground(Canvas& canvas, const Colour& colour, const std::string& label, TextPainter& text,
                    bool largeLabel = false);

/** A still: diagonal stripes set it apart from backgrounds; the probe band is flat. */
void drawStill(Canvas& canvas, const Colour& colour, const std::string& label, TextPainter& text);

/** A character's silhouette (falcon, cloak, jackal, plain) in its own colour, the expression on
 *  the face (1 plain, 2 smile, 3 anger) and the badge in `badge`. */
void drawCharacter(Canvas& canvas, const std::string& figure, const Colour& body, const Colour& badge,
                   int expression);

/** The outline of a figure alone, for the looks of a mascot. */
void drawFigure(Canvas& canvas, const std::string& figure, const Colour& body);

/** An overlay mark on the face: 11 blush, 12 sweat; transparent elsewhere. */
void drawOverlay(Canvas& canvas, int mark, const Colour& colour);

} // namespace contentgen
