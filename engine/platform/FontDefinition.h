#pragma once

#include <string>

#include "foundation/math/Color.h"
#include "foundation/math/Size.h"

namespace e2d {

/** Horizontal placement of text lines inside their box. */
enum class TextHAlignment
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

/** Vertical placement of a text block inside its box. */
enum class TextVAlignment
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

/** A drop shadow under system-font text. */
struct FontShadow
{
    bool shadowEnabled = false;
    /** Pixels. */
    Size shadowOffset;
    float shadowBlur = 0.0f;
    /** 0 to 1. */
    float shadowOpacity = 0.0f;
};

/** An outline around system-font text. */
struct FontStroke
{
    bool strokeEnabled = false;
    Color3B strokeColor{0, 0, 0};
    /** Pixels: the outline's whole width, centred on the glyph outline. */
    float strokeSize = 0.0f;
};

/** A request to draw a whole text with a system (or bundled) font. */
struct FontDefinition
{
    std::string fontName;
    /** Pixels. */
    int fontSize = 0;
    TextHAlignment alignment = TextHAlignment::LEFT;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    /** The box to lay the text out in; a component of 0 leaves that direction unbounded. */
    Size dimensions;
    Color3B fontFillColor{255, 255, 255};
    FontShadow shadow;
    FontStroke stroke;
};

} // namespace e2d
