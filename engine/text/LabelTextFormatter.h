#pragma once

#include <cstddef>
#include <string>

#include "text/Label.h"

namespace e2d {

/**
 * The letter layout of a label that draws from a font atlas: places the letters on lines,
 * inserts line breaks for the maximum line width and shifts finished lines for the horizontal
 * alignment. Pixels for line height, offsets, advances and kerning; points for positions, sizes
 * and widths.
 *
 * Each function works unit by unit from a state the label keeps, so that a text which only grew
 * can be laid out again from where the last layout stood (Label::layoutAppendedText).
 */
class LabelTextFormatter
{
public:
    /** Places every letter of the label's current text; false only for an empty text. */
    static bool createStringSprites(Label* label);
    /** Breaks the text into lines no wider than the label's maximum line width: before any
     *  Chinese, Japanese or Korean character that would pass it, and at the spaces between other
     *  words. Characters without a letter and those past the height cut are dropped. */
    static bool multilineText(Label* label);
    /** Shifts each line for the horizontal alignment, by its last valid letter. */
    static bool alignText(Label* label);

    /** 0 for an empty text, 1 for one unit, else 1 + the line feeds among all units but the
     *  last. */
    static int lineCountOf(const std::u16string& text);
    /** The index after the last line feed of `text` (0 without one). */
    static std::size_t lastLineStartOf(const std::u16string& text);
    /** Truncation that gives 0 for NaN and stays inside int. */
    static int truncate(float value);
    /** Truncation to unsigned that gives 0 for negative values and NaN. */
    static unsigned int truncateUnsigned(float value);

private:
    friend class Label;

    /** The pen y of the first line and the height of the lines shown, pixels; `cut` tells
     *  whether the label's height leaves lines out. */
    static int startPenY(const Label* label, int lineCount, int* totalHeight, bool* cut);
    /** Places unit `index` of `text` at the pen, recorded in the label's letters or, with
     *  `scratch`, only there; false when the walk stops (a line feed below the last line that
     *  fits). */
    static bool placeLetter(Label* label, const std::u16string& text, std::size_t index,
                            int kerning, int& penY, Label::PenState& pen,
                            Label::LetterInfo* scratch = nullptr);
    /** The width of the letters placed, pixels, from the pen after the last unit. */
    static float passWidth(const Label::PenState& pen);
    /** The content size from the pen after the last unit. */
    static void finishContentSize(Label* label, const Label::PenState& pen, int totalHeight);
    /** One unit of the wrapping walk: `letter` is where the first pass put unit `index` of
     *  `source`. */
    static void wrapUnit(Label* label, const std::u16string& source, std::size_t index,
                         const Label::LetterInfo& letter, std::u16string& out,
                         Label::WrapState& state);
    /** The shift of a line whose last valid letter ends at `edge`, in a label `contentWidth`
     *  wide. */
    static float lineShift(const Label* label, float edge, float contentWidth);
    /** Aligns the lines of records [from, limit), `from` being a line start; the last line's
     *  shift and edge go to the label's layout pass. */
    static void alignLines(Label* label, std::size_t from, float contentWidth);
};

} // namespace e2d
