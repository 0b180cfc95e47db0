/*
 * Turns a Label's UTF-16 text into letter records: positions in pixel pen units divided by the
 * content scale, line feeds for a maximum width, and horizontal line alignment.
 * createStringSprites walks the text with placeLetter, carrying a PenState and a pen Y from
 * startPenY, and sets the content size from the pass. multilineText rewrites the text with feeds
 * chosen by wrapUnit from the first pass's positions, and alignText shifts each line's valid
 * letters by lineShift. placeLetter and wrapUnit also accept scratch records and a carried
 * WrapState, so Label can continue a pass over appended text.
 */
#include "text/LabelTextFormatter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/base/StringUtils.h"
#include "core/frame/Director.h"
#include "text/FontAtlas.h"

namespace e2d {

namespace {

// The same scale Label uses to turn pixel pen values into points.
float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

/** Integer pen arithmetic that saturates instead of overflowing on absurd font metrics. */
int saturatedSum(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

/** Drops the trailing Unicode spaces of out[from, end). */
void trimSpacesFrom(std::u16string& out, std::size_t from)
{
    std::size_t keep = out.size();
    while (keep > from && StringUtils::isUnicodeSpace(out[keep - 1]))
        --keep;
    out.resize(keep);
}

} // namespace

// A trailing feed starts no line: "a\n" gives 1, "a\nb" gives 2, and an empty text gives 0.
int LabelTextFormatter::lineCountOf(const std::u16string& text)
{
    if (text.empty())
        return 0;
    const auto feeds = std::count(text.begin(), text.end() - 1, u'\n');
    return 1 + static_cast<int>(feeds);
}

// The index after the last feed, or 0 without one; "ab\n" gives 3, the text's length.
std::size_t LabelTextFormatter::lastLineStartOf(const std::u16string& text)
{
    const std::size_t feed = text.rfind(u'\n');
    return feed == std::u16string::npos ? 0 : feed + 1;
}

// NaN, the only value unequal to itself, gives 0. Out-of-range values clamp instead of overflowing
// the conversion.
int LabelTextFormatter::truncate(float value)
{
    if (!(value == value))
        return 0;
    // The largest float below 2^31.
    if (value >= 2147483520.0f)
        return INT_MAX;
    // -2^31 is exact in float and is the minimum int.
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// NaN, zero and negative values give 0; large values clamp to UINT_MAX.
unsigned int LabelTextFormatter::truncateUnsigned(float value)
{
    if (!(value > 0.0f))
        return 0u;
    // The largest float below 2^32.
    if (value >= 4294967040.0f)
        return UINT_MAX;
    return static_cast<unsigned int>(value);
}

// Returns the first line's pen Y in pixels, gives the text height through totalHeight, and sets
// cut when a label height holds fewer lines than the text has. Example with line height 20, 5
// lines, label height 45 and scale 1: 100 > 45, 2 whole lines fit, so total is 40 and cut is set.
// TOP then gives 45, CENTER (45 + 40) / 2 = 42 and BOTTOM 40. Without a label height the pen
// starts at the full height.
int LabelTextFormatter::startPenY(const Label* label, int lineCount, int* totalHeight, bool* cut)
{
    const float lineHeight = label->_commonLineHeight;
    int total = std::max(0, truncate(lineHeight * static_cast<float>(lineCount)));
    bool clipped = false;
    int penY = total;
    if (label->_labelHeight > 0)
    {
        const float heightPixels = static_cast<float>(label->_labelHeight) * contentScale();
        if (static_cast<float>(total) > heightPixels)
        {
            // Whole lines that fit.
            clipped = true;
            // A zero or negative line height leaves no height.
            total = lineHeight > 0.0f
                        ? std::max(0, truncate(lineHeight * static_cast<float>(
                                                                truncate(heightPixels / lineHeight))))
                        : 0;
        }
        switch (label->_vAlignment)
        {
        case TextVAlignment::TOP:
            penY = truncate(heightPixels);
            break;
        case TextVAlignment::CENTER:
            penY = truncate((heightPixels + static_cast<float>(total)) / 2.0f);
            break;
        case TextVAlignment::BOTTOM:
            penY = total;
            break;
        }
    }
    *totalHeight = total;
    *cut = clipped;
    return penY;
}

// Places unit `index`: writes its record into scratch when given, else into the label, which
// counts it, and moves the pen. Returns false only at a line feed that leaves the pen Y below one
// line height, which ends createStringSprites' pass. With line height 20 and pen Y 40, a feed
// leaves 20 and goes on; the next leaves 0 and stops.
bool LabelTextFormatter::placeLetter(Label* label, const std::u16string& text, std::size_t index,
                                     int kerning, int& penY, Label::PenState& pen,
                                     Label::LetterInfo* scratch)
{
    const char16_t c = text[index];
    int xOffset = -1;
    int yOffset = -1;
    // A unit the atlas does not know keeps the other fields of the previous look-up.
    if (label->_fontAtlas->getLetterDefinitionForChar(c, pen.lookup))
    {
        xOffset = truncate(pen.lookup.offsetX);
        yOffset = truncate(pen.lookup.offsetY);
        pen.lastAdvance = pen.lookup.xAdvance;
    }
    else
    {
        // An unknown unit gets advance -1, and offsets of -1 in its position.
        pen.lastAdvance = -1;
    }

    const int i = static_cast<int>(index);
    if (c == u'\n')
    {
        if (scratch != nullptr)
            scratch->def.validDefinition = false;
        else
            label->recordPlaceholderInfo(i);
        pen.penX = 0;
        ++pen.lineIndex;
        penY = truncate(static_cast<float>(penY) - label->_commonLineHeight);
        return !(static_cast<float>(penY) < label->_commonLineHeight);
    }

    const float scale = contentScale();
    // The pixel pen plus offset and kerning in x, and the pen Y minus the offset in y, both
    // saturated and then converted to points.
    const Vec2 position(
        static_cast<float>(saturatedSum(static_cast<long long>(pen.penX) + xOffset + kerning))
            / scale,
        static_cast<float>(saturatedSum(static_cast<long long>(penY) - yOffset)) / scale);
    bool valid = false;
    if (scratch != nullptr)
    {
        scratch->def = pen.lookup;
        scratch->position = position;
        scratch->contentSize = Size(pen.lookup.width, pen.lookup.height);
        valid = pen.lookup.validDefinition;
    }
    else
    {
        valid = label->recordLetterInfo(position, pen.lookup, i);
    }
    // Only letters with an image advance the pen; a missing one leaves the pen in place and is
    // reported.
    if (valid)
    {
        pen.penX =
            saturatedSum(static_cast<long long>(pen.penX) + kerning + pen.lastAdvance);
        pen.longestLine = std::max(pen.longestLine, pen.penX);
    }
    else
    {
        label->warnMissingLetter(c);
    }
    return true;
}

float LabelTextFormatter::passWidth(const Label::PenState& pen)
{
    const float scale = contentScale();
    // The last letter's image may reach beyond its advance.
    if (static_cast<float>(pen.lastAdvance) < scale * pen.lookup.width)
        return static_cast<float>(
                   saturatedSum(static_cast<long long>(pen.longestLine) - pen.lastAdvance))
               + scale * pen.lookup.width;
    return static_cast<float>(pen.longestLine);
}

void LabelTextFormatter::finishContentSize(Label* label, const Label::PenState& pen,
                                           int totalHeight)
{
    // Content size in points: the width from passWidth, and the height of the text or the fixed
    // label height.
    const float scale = contentScale();
    const float width = passWidth(pen);
    float height = static_cast<float>(totalHeight);
    if (label->_labelHeight > 0)
        height = static_cast<float>(label->_labelHeight) * scale;
    label->setContentSize(Size(width / scale, height / scale));
}

bool LabelTextFormatter::createStringSprites(Label* label)
{
    const std::u16string& text = label->_currentUTF16String;
    // The show count is reset because recordLetterInfo counts up from it. This happens even for an
    // empty text, which returns false.
    label->_limitShowCount = 0;
    if (text.empty())
        return false;

    int totalHeight = 0;
    bool cut = false;
    int penY = startPenY(label, label->_currentLineCount, &totalHeight, &cut);
    // The pass records its start Y, the pen at the last line's start and at the end, and whether
    // it stopped with units left.
    Label::LayoutPass& pass = label->_pass;
    pass.startY = penY;
    pass.cut = false;
    pass.lineStart = lastLineStartOf(text);

    Label::PenState pen;
    const std::vector<int>& kernings = label->_horizontalKernings;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i == pass.lineStart)
            pass.atLineStart = pen;
        // Entries missing from a shorter kerning table count as 0.
        const int kerning = i < kernings.size() ? kernings[i] : 0;
        if (!placeLetter(label, text, i, kerning, penY, pen))
        {
            pass.cut = i + 1 < n;
            break;
        }
    }
    // The last line starts at the text's end when it ends with a feed, so its pen is the end pen.
    if (pass.lineStart == n)
        pass.atLineStart = pen;
    pass.atEnd = pen;
    finishContentSize(label, pen, totalHeight);
    return true;
}

// Appends source[index] to out and adds line feeds so that no line passes _maxLineWidth. state
// carries the end of the last finished word in out (committed), the current line's start
// (lineStart), and the scaled x where the word and the line began. firstChanged drops to the
// lowest index of out that was modified, so a caller continuing an earlier out knows what moved.
void LabelTextFormatter::wrapUnit(Label* label, const std::u16string& source, std::size_t index,
                                  const Label::LetterInfo& letter, std::u16string& out,
                                  Label::WrapState& state)
{
    const char16_t c = source[index];
    auto changedFrom = [&state](std::size_t at) { state.firstChanged = std::min(state.firstChanged, at); };

    if (!letter.def.validDefinition)
    {
        // A line feed ends the word and the line; any other unit without a letter is dropped.
        if (c == u'\n')
        {
            trimSpacesFrom(out, state.committed);
            changedFrom(out.size());
            out.push_back(u'\n');
            state.committed = out.size();
            state.lineStart = state.committed;
            state.lineSet = state.wordSet = false;
        }
        return;
    }

    // Widths are compared after the node's x scale.
    const float scale = label->getScaleX();
    const float maxWidth = static_cast<float>(label->_maxLineWidth);
    const float x = letter.position.x;
    const float width = letter.def.width;
    // Lines and words are measured from the pen, not from the ink: a letter that starts a line
    // stands there with its bearing ("（" has half an em of it), so a line measured from its ink
    // would end that far beyond the width.
    const float penX = x - static_cast<float>(truncate(letter.def.offsetX)) / contentScale();
    // The loop repeats only after a CJK letter moved to a new line, to measure it again there.
    for (;;)
    {
        // freshLine means no line has started and nothing was appended since the last commit.
        const bool freshLine = !state.lineSet && out.size() == state.committed;
        if (!state.wordSet)
        {
            state.startOfWord = scale * penX;
            state.wordSet = true;
        }
        if (!state.lineSet)
        {
            state.startOfLine = state.startOfWord;
            state.lineSet = true;
        }

        // A space finishes the word and never causes a break.
        if (StringUtils::isUnicodeSpace(c))
        {
            changedFrom(out.size());
            out.push_back(c);
            state.committed = out.size();
            state.wordSet = false;
            return;
        }

        const bool cjk = StringUtils::isCJKUnicode(c);
        if (!cjk && out.size() > state.committed && StringUtils::isCJKUnicode(out.back()))
        {
            // Latin after a run of CJK starts a word of its own, where this letter's pen stands;
            // it is measured like any other letter ("，" or "（" after Chinese may not fit).
            state.committed = out.size();
            state.startOfWord = scale * penX;
            state.wordSet = true;
        }

        // Example: maxWidth 100, line start 0, scale 1 and a letter at x 95 with width 8 give 103
        // > 100, an overflow.
        if (scale * (x + width) - state.startOfLine > maxWidth)
        {
            // A CJK letter breaks on its own: a feed goes before it, and it is measured again on
            // the new line.
            if (cjk)
            {
                // A character wider than the whole line stays alone on it.
                if (freshLine)
                {
                    changedFrom(out.size());
                    out.push_back(c);
                    return;
                }
                trimSpacesFrom(out, state.committed);
                changedFrom(out.size());
                out.push_back(u'\n');
                state.committed = out.size();
                state.lineStart = state.committed;
                state.lineSet = state.wordSet = false;
                continue;
            }

            // A Latin letter that overflows joins its word, and the break moves back to the word's
            // start.
            changedFrom(out.size());
            out.push_back(c);
            // The line being filled loses its trailing spaces and ends before the word, unless
            // the word starts it (an over-long word stays). Line feeds already committed stay.
            std::size_t keep = state.committed;
            while (keep > state.lineStart && StringUtils::isUnicodeSpace(out[keep - 1]))
                --keep;
            if (keep < state.committed)
            {
                out.erase(keep, state.committed - keep);
                changedFrom(keep);
                state.committed = keep;
            }
            if (state.committed > state.lineStart)
            {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(state.committed), u'\n');
                changedFrom(state.committed);
                ++state.committed;
                state.lineStart = state.committed;
            }
            // With lineSet false and wordSet still true, the next letter starts the new line at
            // this word's start, so the word is measured from there.
            state.lineSet = false;
            return;
        }

        changedFrom(out.size());
        out.push_back(c);
        return;
    }
}

// Wraps the units the first pass placed, up to its show count, using their recorded positions;
// units after a cut are dropped. The wrap state is kept in _pass.wrap so it can be continued. The
// swap makes the result the current text and leaves the old text in _wrapBuffer. The line count
// and kerning follow the new text, and the function always returns true.
bool LabelTextFormatter::multilineText(Label* label)
{
    const std::size_t limit = static_cast<std::size_t>(label->_limitShowCount);
    std::u16string& out = label->_wrapBuffer;
    out.clear();
    Label::WrapState state;
    for (std::size_t i = 0; i < limit; ++i)
        wrapUnit(label, label->_currentUTF16String, i, label->_lettersInfo[i], out, state);
    label->_pass.wrap = state;

    label->_currentUTF16String.swap(out);
    label->_currentLineCount = lineCountOf(label->_currentUTF16String);
    label->computeHorizontalKernings(label->_currentUTF16String);
    return true;
}

// Horizontal shift of a line whose right edge is `edge`. With width 100 and edge 60, centred gives
// 20 and right gives 40; left and any other value give 0.
float LabelTextFormatter::lineShift(const Label* label, float edge, float contentWidth)
{
    switch (label->_hAlignment)
    {
    case TextHAlignment::CENTER:
        return contentWidth / 2 - edge / 2;
    case TextHAlignment::RIGHT:
        return contentWidth - edge;
    case TextHAlignment::LEFT:
        break;
    }
    return 0.0f;
}

// Aligns each line from unit `from` to the show count by the right edge of its last valid letter;
// a line ends at a feed or at the show count, and only valid letters move. The last line's edge,
// taken before shifting, and its shift stay in _pass for a later append.
void LabelTextFormatter::alignLines(Label* label, std::size_t from, float contentWidth)
{
    const std::u16string& text = label->_currentUTF16String;
    std::vector<Label::LetterInfo>& letters = label->_lettersInfo;
    const std::size_t limit = static_cast<std::size_t>(label->_limitShowCount);
    Label::LayoutPass& pass = label->_pass;

    std::size_t lineStart = from;
    for (std::size_t i = from; i <= limit; ++i)
    {
        const char16_t c = i < limit ? text[i] : u'\0';
        if (c != u'\n' && c != u'\0')
            continue;
        // Each line by its last valid letter: one without any stays where it is.
        std::size_t last = i;
        while (last > lineStart && !letters[last - 1].def.validDefinition)
            --last;
        float shift = 0.0f;
        pass.lastLineHasEdge = last > lineStart;
        if (pass.lastLineHasEdge)
        {
            const Label::LetterInfo& edgeLetter = letters[last - 1];
            pass.lastLineEdge = edgeLetter.position.x + edgeLetter.contentSize.width;
            shift = lineShift(label, pass.lastLineEdge, contentWidth);
            if (shift != 0.0f)
            {
                for (std::size_t m = lineStart; m < i; ++m)
                {
                    if (letters[m].def.validDefinition)
                        letters[m].position.x += shift;
                }
            }
        }
        pass.lastLineShift = shift;
        lineStart = i + 1;
    }
}

// A fixed width widens the content first, so lines align within it; the function always returns
// true.
bool LabelTextFormatter::alignText(Label* label)
{
    if (static_cast<float>(label->_labelWidth) > label->_contentSize.width)
        label->setContentSize(
            Size(static_cast<float>(label->_labelWidth), label->_contentSize.height));
    alignLines(label, 0, label->_contentSize.width);
    return true;
}

} // namespace e2d
