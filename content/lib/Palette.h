#pragma once

#include "PictureColours.h"

namespace content {

/**
 * The one palette of the sheets' frames, so that every screen reads as the same game: navy ink
 * and outlines, papyrus panels, light buttons (a grey tint turns their face plainly grey, which
 * is how a pressed or disabled button shows), gold for plates' lines and arrows, lapis for what
 * is chosen, rose for hearts. Tests read it to tell a frame's parts.
 */
namespace palette {

/** Outlines, text on light faces, dark panels. */
constexpr Colour kInk{38, 42, 82};
/** Panels' faces. */
constexpr Colour kPapyrus{246, 236, 212};
/** Buttons', rows' and the message window's faces. */
constexpr Colour kPaper{252, 250, 244};
/** Plates' faces. */
constexpr Colour kSand{236, 214, 160};
constexpr Colour kGold{214, 166, 72};
/** What is chosen: the "on" steps, the answers. */
constexpr Colour kLapis{46, 86, 150};
constexpr Colour kRose{214, 72, 96};
/** The steps that are not chosen. Their words still read on their face (4.6:1; a lighter ink
 *  fell under 3:1). */
constexpr Colour kOffFace{222, 222, 226};
constexpr Colour kOffInk{96, 96, 106};
/** Backdrops and the strips beside the column. */
constexpr Colour kNight{24, 28, 56};
constexpr Colour kWhite{255, 255, 255};

} // namespace palette

} // namespace content
