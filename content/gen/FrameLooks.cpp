/*
 * Paints the interface frames and the help and profile pages onto Canvases. drawFrame makes a
 * canvas of the FrameSpec's size times kPx and chooses the painting by the spec's kind string; a
 * kind it does not know returns the canvas as constructed. Most kinds are built from the helpers
 * here: layered nested rounded rectangles, centred captions, edged hearts, arrows, gradients and
 * lattices. The thumbnail kind draws a still with drawStill and shrinks it, profile shows a
 * character's figure in an arched window, and help wraps the help text with punctuation rules,
 * shrinking the font until it fits. A help failure goes to out.fail, and the canvas is still
 * returned.
 */
#include "FrameLooks.h"

#include <algorithm>

#include "Drawings.h"
#include "PackWriter.h"
#include "Palette.h"
#include "Stages.h"

namespace contentgen {

namespace pal = content::palette;

namespace {

/** Sheets hold two pixels a point. */
constexpr int kPx = 2;

// How far a layer is set in from every edge, and its fill.
struct Layer
{
    int inset;
    Rgba colour;
};

/** Rounded rectangles one inside the other, from the outside in: an edge, lines, a face. */
void layered(Canvas& c, int radius, std::initializer_list<Layer> layers)
{
    // Later layers paint over earlier ones, so they go from the outside in; the radius shrinks by
    // the inset to keep the corners concentric (radius 24 at inset 10 gives 14).
    for (const Layer& l : layers)
        c.fillRoundRect(l.inset, l.inset, c.width() - 2 * l.inset, c.height() - 2 * l.inset,
                        std::max(0, radius - l.inset), l.colour);
}

void caption(Canvas& c, const std::string& text, TextPainter& painter, Rgba ink, int left = 0)
{
    // An empty caption draws nothing.
    if (text.empty())
        return;
    // left reserves a strip on the left, as the switch lamp does; the text is centred in the rest
    // at 13/20 of the height and must fit in 17/20 of each side.
    const int w = c.width() - left;
    painter.drawCentred(c, text, left + w / 2, c.height() / 2, c.height() * 13 / 20, w * 17 / 20,
                        c.height() * 17 / 20, ink);
}

/** A heart whose middle is (cx, cy), `size` pixels across. */
void heart(Canvas& c, int cx, int cy, int size, Rgba colour)
{
    // For size 100: the lobes have radius 27 and are centred 18 above the middle and 24 either
    // side of it, and the point is 45 below the middle.
    const int r = size * 27 / 100;
    const int top = cy - size * 18 / 100;
    c.fillEllipse(cx - r * 9 / 10, top, r, r, colour);
    c.fillEllipse(cx + r * 9 / 10, top, r, r, colour);
    c.fillPolygon({cx - r * 19 / 10, top + r / 4, cx + r * 19 / 10, top + r / 4, cx, cy + size * 45 / 100}, colour);
}

/** A heart with an ink edge. */
void edgedHeart(Canvas& c, int cx, int cy, int size)
{
    heart(c, cx, cy, size, rgba(pal::kInk));
    // The rose heart is 8 pixels smaller and 1 pixel lower, leaving an ink edge around it.
    heart(c, cx, cy + kPx / 2, size - 4 * kPx, rgba(pal::kRose));
}

/** The arrows' one shape: a gold triangle with an ink edge, pointing along (dx, dy). */
void arrow(Canvas& c, int dx, int dy)
{
    const int w = c.width();
    const int h = c.height();
    auto triangle = [&](int inset, Rgba colour) {
        const int l = inset, t = inset, r = w - inset, b = h - inset;
        // dx is tested before dy, so only left, right and down have a shape.
        if (dx < 0)
            c.fillPolygon({r, t, r, b, l, h / 2}, colour);
        else if (dx > 0)
            c.fillPolygon({l, t, r, h / 2, l, b}, colour);
        else if (dy > 0)
            c.fillPolygon({l, t, r, t, w / 2, b}, colour);
    };
    triangle(0, rgba(pal::kInk));
    // The gold triangle is set in by a sixth of the shorter side, but at least 2 pixels, so an ink
    // edge shows around it.
    triangle(std::max(2, std::min(w, h) / 6), rgba(pal::kGold));
}

/** From `top` colour at the first row to `bottom` at the last. */
void gradient(Canvas& c, const Colour& top, const Colour& bottom)
{
    // Divides by height - 1 so the last row is exactly the bottom colour; the floor of 1 keeps a
    // one-row canvas from dividing by zero.
    const int h = std::max(1, c.height() - 1);
    for (int y = 0; y < c.height(); ++y)
    {
        auto mix = [&](int a, int b) { return std::uint8_t(a + (b - a) * y / h); };
        c.fillRect(0, y, c.width(), 1, Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
    }
}

/** Small gold diamonds on a grid: the pattern of the menu backgrounds and the strips. */
void lattice(Canvas& c, int step, Rgba colour)
{
    for (int y = step / 2; y < c.height(); y += step)
    {
        // Odd rows start a full step in rather than half a step, so the diamonds alternate; each
        // diamond reaches step / 8 from its centre.
        for (int x = (y / step) % 2 ? step : step / 2; x < c.width(); x += step)
            c.fillPolygon({x, y - step / 8, x + step / 8, y, x, y + step / 8, x - step / 8, y}, colour);
    }
}

// A linear search by file name that returns a pointer into the manifests, or null when no picture
// has that name.
const content::PictureSpec* pictureNamed(const content::PackManifests& m, const std::string& file)
{
    for (const content::PictureSpec& p : m.pictures)
    {
        if (p.file == file)
            return &p;
    }
    return nullptr;
}

void drawProfile(const StageInput& in, const content::FrameSpec& f, Canvas& c, TextPainter& text)
{
    const int w = c.width();
    const int h = c.height();
    // The caption's first line names the character, and the lines after it are the text under the
    // name.
    const std::vector<std::string> lines = splitLines(f.caption);
    const content::Character* who = in.manifests.character(lines[0]);
    layered(c, 12 * kPx, {{0, rgba(pal::kInk)}, {2 * kPx, rgba(pal::kSand)}, {4 * kPx, rgba(pal::kGold)},
                          {5 * kPx, rgba(pal::kSand)}});
    // The portrait in an arched window.
    const int px = w / 6, pw = w * 2 / 3, py = h / 16, ph = h * 42 / 100;
    Canvas portrait(pw, ph);
    gradient(portrait, pal::kLapis, pal::kNight);
    if (who && who->figure != "none")
    {
        Canvas figure(pw * 9 / 10, ph * 9 / 10);
        // The colour is hashed from the figure name, so a figure keeps the same colour wherever it
        // is drawn.
        drawFigure(figure, who->figure, content::PictureColours::hashed("figure " + who->figure));
        portrait.drawOver(figure, pw / 20, ph / 10);
    }
    Canvas arch(pw, ph);
    // The mask is a rounded rectangle taller than the portrait with radius pw / 2: its top rounds
    // into an arch and its bottom corners fall outside the portrait, which keeps square lower
    // corners.
    arch.fillRoundRect(0, 0, pw, ph + pw / 2, pw / 2, rgba(pal::kInk));
    for (int y = 0; y < ph; ++y)
    {
        for (int x = 0; x < pw; ++x)
        {
            // Portrait pixels outside the arch become transparent before it is drawn over the
            // frame.
            if (arch.at(x, y).a == 0)
                portrait.set(x, y, Rgba{0, 0, 0, 0});
        }
    }
    c.fillRoundRect(px - 3 * kPx, py - 3 * kPx, pw + 6 * kPx, ph + 3 * kPx + pw / 2, pw / 2 + 3 * kPx, rgba(pal::kInk));
    // The sand bar covers the rounded bottom of the ink frame below the portrait, and the ink bar
    // drawn afterwards closes the window with a straight sill.
    c.fillRect(px - 3 * kPx, py + ph, pw + 6 * kPx, pw / 2, rgba(pal::kSand));
    c.drawOver(portrait, px, py);
    c.fillRect(px - 3 * kPx, py + ph, pw + 6 * kPx, 3 * kPx, rgba(pal::kInk));
    // The name on a plate, the lines below it.
    const int nameY = py + ph + 10 * kPx;
    const int plateW = w * 3 / 5, plateH = 22 * kPx;
    c.fillRoundRect(w / 2 - plateW / 2, nameY, plateW, plateH, plateH / 2, rgba(pal::kInk));
    c.fillRoundRect(w / 2 - plateW / 2 + kPx, nameY + kPx, plateW - 2 * kPx, plateH - 2 * kPx, plateH / 2 - kPx,
                    rgba(pal::kGold));
    text.drawCentred(c, lines[0], w / 2, nameY + plateH / 2, plateH * 7 / 10, plateW * 9 / 10, plateH, rgba(pal::kInk));
    std::string rest;
    // Joins the remaining lines with newlines, with none before the first.
    for (size_t i = 1; i < lines.size(); ++i)
        rest += (i > 1 ? "\n" : "") + lines[i];
    const int top = nameY + plateH + 6 * kPx;
    text.drawCentred(c, rest, w / 2, (top + h - 8 * kPx) / 2, 13 * kPx, w * 17 / 20, h - 8 * kPx - top,
                     rgba(pal::kInk));
}

/** Characters that may not begin a line: they stay with the one before. */
bool closes(char32_t code)
{
    // Closing punctuation in full-width and typographic forms; wrap attaches these to the unit
    // before them.
    static const std::u32string closing = U"，。、；：！？）」』】”’…·";
    return closing.find(code) != std::u32string::npos;
}

/** Characters that may not end a line: they go with the one after. */
bool opens(char32_t code)
{
    static const std::u32string opening = U"（「『【“‘";
    return opening.find(code) != std::u32string::npos;
}

bool asciiWord(char32_t code)
{
    // The full stop counts as part of a word, so a number such as 3.5 never breaks.
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           code == '.';
}

/** The text broken into lines no wider than `width`: anywhere between Chinese characters,
 *  never inside a run of digits and letters, never before closing punctuation. */
std::vector<std::vector<char32_t>> wrap(TextPainter& text, const std::vector<char32_t>& chars, int size, int width)
{
    // Starts with one empty line. pen and unit are compared against width << 6, so advances are
    // summed in 1/64 pixel.
    std::vector<std::vector<char32_t>> lines(1);
    long pen = 0;
    size_t i = 0;
    while (i < chars.size())
    {
        // The unit that must stay whole: a word of ASCII, or one character, with the opening
        // punctuation before it and the closing punctuation after it.
        size_t start = i;
        // Gathers opening punctuation but stops one short of the end, so the unit always holds at
        // least one character.
        while (i + 1 < chars.size() && opens(chars[i]))
            ++i;
        size_t end = i + 1;
        // A unit that starts with the opening mark runs through the matching close, or to the end
        // of the text when it has none.
        if (chars[start] == U'【')
        {
            // A marked name stays on one line.
            while (end < chars.size() && chars[end - 1] != U'】')
                ++end;
        }
        else if (asciiWord(chars[i]))
        {
            while (end < chars.size() && asciiWord(chars[end]))
                ++end;
        }
        while (end < chars.size() && closes(chars[end]))
            ++end;
        long unit = 0;
        for (size_t k = start; k < end; ++k)
            unit += text.advance(chars[k], size);
        // A unit moves to a new line only when the current one is not empty, so a unit wider than
        // the page still gets a line to itself instead of looping.
        if (!lines.back().empty() && pen + unit > (long(width) << 6))
        {
            lines.emplace_back();
            pen = 0;
        }
        lines.back().insert(lines.back().end(), chars.begin() + long(start), chars.begin() + long(end));
        pen += unit;
        i = end;
    }
    return lines;
}

/** Draws a line, "【…】" in lapis and the rest in ink. */
void drawMarkedLine(Canvas& c, TextPainter& text, const std::vector<char32_t>& line, int x, int baseline, int size,
                    bool& marked)
{
    std::vector<char32_t> run;
    // Draws the run so far in the given colour and moves x to where it ended.
    auto flush = [&](bool lapis) {
        x = text.drawRun(c, run, x, baseline, size, rgba(lapis ? pal::kLapis : pal::kInk));
        run.clear();
    };
    for (char32_t code : line)
    {
        // Text before the opening mark is drawn in the current colour; the mark itself starts the
        // lapis run.
        if (code == U'【')
        {
            flush(marked);
            marked = true;
        }
        run.push_back(code);
        if (code == U'】')
        {
            // The closing mark is added before the flush, so it is drawn in lapis too.
            flush(marked);
            marked = false;
        }
    }
    flush(marked);
}

} // namespace

bool drawHelpPage(Canvas& c, const std::vector<content::HelpLine>& lines, TextPainter& text, std::string* error)
{
    const int w = c.width();
    const int h = c.height();
    layered(c, 14 * kPx, {{0, rgba(pal::kInk)}, {2 * kPx, rgba(pal::kPapyrus)}, {4 * kPx, rgba(pal::kGold)},
                          {5 * kPx, rgba(pal::kPapyrus)}});
    // Every character is checked against the font before any text is drawn; on failure the frame
    // layers are already painted.
    for (const content::HelpLine& line : lines)
    {
        for (char32_t code : decodeUtf8(line.text))
        {
            if (!text.hasGlyph(code))
            {
                *error = "the help text has a character the label font lacks: '" + line.text + "'";
                return false;
            }
        }
    }
    // Sections open their paragraph: "【name】" in lapis.
    struct Paragraph
    {
        bool heading;
        std::string text;
        std::vector<char32_t> chars;
    };
    std::vector<Paragraph> paragraphs;
    std::string pending;
    // A heading is its own paragraph. Section titles collect in pending and open the next body
    // paragraph, and a section with no body after it is dropped.
    for (const content::HelpLine& line : lines)
    {
        if (line.style == "heading")
            paragraphs.push_back({true, line.text, {}});
        else if (line.style == "section")
            pending += "【" + line.text + "】";
        else
        {
            paragraphs.push_back({false, pending + line.text, decodeUtf8(pending + line.text)});
            pending.clear();
        }
    }
    const int margin = 14 * kPx;
    const int headingH = 20 * kPx;
    const int top = 12 * kPx + headingH + 8 * kPx;
    const int bottom = h - 10 * kPx;
    // The largest size from 14 points down to 9 whose lines fit the page.
    int size = 14 * kPx;
    std::vector<std::vector<std::vector<char32_t>>> wrapped;
    for (;; --size)
    {
        wrapped.clear();
        int used = 0;
        for (const Paragraph& p : paragraphs)
        {
            if (p.heading)
                continue;
            wrapped.push_back(wrap(text, p.chars, size, w - 2 * margin));
            used += int(wrapped.back().size()) * size * 3 / 2 + size / 2;
        }
        if (used <= bottom - top)
            break;
        // Size 18, which is 9 points, is the last one tried before failing.
        if (size <= 9 * kPx)
        {
            *error = "the help text does not fit its page at 9 points";
            return false;
        }
    }
    int y = top;
    size_t next = 0;
    for (const Paragraph& p : paragraphs)
    {
        // Each heading is drawn on the plate at the fixed top position, not at y.
        if (p.heading)
        {
            const int plateW = w / 2;
            c.fillRoundRect(w / 2 - plateW / 2, 12 * kPx, plateW, headingH, headingH / 2, rgba(pal::kInk));
            c.fillRoundRect(w / 2 - plateW / 2 + kPx, 13 * kPx, plateW - 2 * kPx, headingH - 2 * kPx,
                            headingH / 2 - kPx, rgba(pal::kSand));
            text.drawCentred(c, p.text, w / 2, 12 * kPx + headingH / 2, headingH * 13 / 20, plateW * 9 / 10,
                             headingH, rgba(pal::kInk));
            continue;
        }
        bool marked = false;
        // Headings are skipped both when wrapping and here, so wrapped[next] is the body paragraph
        // p.
        for (const std::vector<char32_t>& line : wrapped[next])
        {
            // The baseline is the line top plus the font's ascender at this size.
            drawMarkedLine(c, text, line, margin, y + text.ascender(size), size, marked);
            y += size * 3 / 2;
        }
        y += size / 2;
        ++next;
    }
    return true;
}

Canvas drawFrame(const StageInput& in, const content::FrameSpec& f, TextPainter& text, PackWriter& out)
{
    const int w = f.width * kPx;
    const int h = f.height * kPx;
    Canvas c(w, h);
    const std::string& kind = f.kind;
    const Rgba ink = rgba(pal::kInk);
    const Rgba gold = rgba(pal::kGold);
    if (kind == "back")
    {
        gradient(c, pal::kLapis, pal::kNight);
        lattice(c, 24 * kPx, rgba(pal::kGold, 60));
    }
    else if (kind == "scene")
    {
        // Night over the desert: stars, a moon, three pyramids on the sand.
        gradient(c, pal::kNight, pal::kLapis);
        for (int i = 0; i < 40; ++i)
        {
            // Star places come from hashing the frame name and the index, so a scene always looks
            // the same; the stars stay in the top half.
            const std::uint32_t bits = content::hashOf(f.name + std::to_string(i));
            c.fillEllipse(int(bits % unsigned(w)), int((bits >> 12) % unsigned(h / 2)), kPx, kPx,
                          rgba(pal::kPaper, 200));
        }
        c.fillEllipse(w * 3 / 4, h / 6, w / 12, w / 12, rgba(pal::kPaper, 230));
        const int ground = h * 3 / 4;
        // The larger pyramid starts off the left edge, and the smaller one is drawn over it in a
        // darker gold.
        c.fillPolygon({-w / 10, ground, w * 3 / 10, ground - h / 5, w * 7 / 10, ground}, rgba(pal::kGold));
        c.fillPolygon({w * 2 / 5, ground, w * 7 / 10, ground - h * 3 / 20, w, ground}, rgba(scaled(pal::kGold, 8, 10)));
        c.fillRect(0, ground, w, h - ground, rgba(pal::kSand));
    }
    else if (kind == "shade")
        c.fillRect(0, 0, w, h, rgba(pal::kNight));
    else if (kind == "margin")
    {
        c.fillRect(0, 0, w, h, rgba(pal::kNight));
        lattice(c, 20 * kPx, rgba(pal::kGold, 90));
    }
    else if (kind == "ornament")
    {
        c.fillRect(0, 0, w, h, ink);
        c.fillRect(w / 5, 0, w * 3 / 5, h, gold);
        // A lapis diamond every 2w down the strip, starting at y = w.
        for (int y = w; y < h; y += w * 2)
            c.fillPolygon({w / 2, y - w / 2, w * 4 / 5, y, w / 2, y + w / 2, w / 5, y}, rgba(pal::kLapis));
    }
    else if (kind == "panel" || kind == "sharepanel")
    {
        // The radius is at most 24 pixels and at most a quarter of the shorter side.
        const int r = std::min(12 * kPx, std::min(w, h) / 4);
        layered(c, r, {{0, ink}, {2 * kPx, rgba(pal::kPapyrus)}, {4 * kPx, gold}, {5 * kPx, rgba(pal::kPapyrus)}});
        // The share panel is shown mirrored half of the time: a heart reads either way.
        if (kind == "sharepanel")
            edgedHeart(c, w * 33 / 179, h / 2, h * 3 / 5);
    }
    else if (kind == "darkpanel")
    {
        const int r = std::min(12 * kPx, std::min(w, h) / 4);
        layered(c, r, {{0, gold}, {2 * kPx, ink}, {4 * kPx, rgba(scaled(pal::kGold, 6, 10))}, {5 * kPx, ink}});
    }
    else if (kind == "window")
        layered(c, 10 * kPx, {{0, ink}, {2 * kPx, rgba(pal::kPaper)}});
    else if (kind == "plate")
        layered(c, h / 2, {{0, ink}, {kPx, gold}, {2 * kPx + kPx / 2, rgba(pal::kSand)}});
    else if (kind == "counter" || kind == "timer")
    {
        // The hearts panel's labels are white: a dark plate.
        layered(c, h / 2, {{0, gold}, {kPx, ink}});
        if (kind == "counter")
            edgedHeart(c, h / 2 + kPx, h / 2, h * 11 / 20);
        else if (kind == "timer")
        {
            // A clock face: an ink ring around paper with two ink hands from the centre.
            const int r = h * 3 / 10;
            c.fillEllipse(h / 2 + kPx, h / 2, r, r, ink);
            c.fillEllipse(h / 2 + kPx, h / 2, r - kPx * 3 / 2, r - kPx * 3 / 2, rgba(pal::kPaper));
            c.fillRect(h / 2, h / 2 - r * 2 / 3, kPx, r * 2 / 3 + kPx / 2, ink);
            c.fillRect(h / 2, h / 2 - kPx / 2, r / 2 + kPx, kPx, ink);
        }
    }
    else if (kind == "row")
        layered(c, std::min(8 * kPx, h / 3), {{0, rgba(pal::kLapis)}, {kPx * 3 / 2, rgba(pal::kPaper)}});
    else if (kind == "button")
    {
        layered(c, h / 4, {{0, rgba(pal::kLapis)}, {kPx * 3 / 2, rgba(pal::kPaper)}});
        caption(c, f.caption, text, ink);
    }
    else if (kind == "choice")
        layered(c, h / 4, {{0, ink}, {kPx, gold}, {2 * kPx, rgba(pal::kLapis)}});
    else if (kind == "toggle-on")
    {
        layered(c, h / 4, {{0, ink}, {kPx, rgba(pal::kLapis)}});
        caption(c, f.caption, text, rgba(pal::kWhite));
    }
    else if (kind == "toggle-off")
    {
        layered(c, h / 4, {{0, rgba(pal::kOffInk)}, {kPx, rgba(pal::kOffFace)}});
        caption(c, f.caption, text, rgba(pal::kOffInk));
    }
    else if (kind == "switch-on" || kind == "switch-off")
    {
        // Off must read as a button that can be pressed, like the light ones beside it, not as
        // a disabled one: the screens tint a disabled button grey, which stays apart from both.
        const bool on = kind == "switch-on";
        if (on)
            layered(c, h / 4, {{0, ink}, {kPx, rgba(pal::kLapis)}});
        else
            layered(c, h / 4, {{0, rgba(pal::kLapis)}, {kPx * 3 / 2, rgba(pal::kPaper)}});
        // The lamp: lit gold when on, an empty ring when off.
        const int r = h / 6;
        const int cx = h / 2;
        // The lamp sits a sixth of the height in radius at the left, and the caption begins three
        // quarters of a height in.
        c.fillEllipse(cx, h / 2, r, r, on ? ink : rgba(pal::kOffInk));
        c.fillEllipse(cx, h / 2, r - kPx, r - kPx, on ? gold : rgba(pal::kPaper));
        caption(c, f.caption, text, on ? rgba(pal::kWhite) : ink, h * 3 / 4);
    }
    else if (kind == "arrow-left")
        arrow(c, -1, 0);
    else if (kind == "arrow-right")
        arrow(c, 1, 0);
    else if (kind == "arrow-down")
        arrow(c, 0, 1);
    else if (kind == "textbox")
        layered(c, 4 * kPx, {{0, rgba(pal::kLapis)}, {kPx, rgba(pal::kPaper)}});
    else if (kind == "title")
    {
        c.fillRoundRect(0, 0, w, h, h / 2, rgba(pal::kPapyrus, 210));
        caption(c, f.caption, text, ink);
    }
    else if (kind == "lock")
    {
        layered(c, 3 * kPx, {{0, ink}, {kPx, rgba(pal::kOffFace)}});
        const Rgba grey = rgba(pal::kOffInk);
        c.fillEllipse(w / 2, h * 2 / 5, w / 6, h / 8, grey);
        c.fillEllipse(w / 2, h * 2 / 5, w / 10, h / 12, rgba(pal::kOffFace));
        c.fillRect(w / 4, h * 2 / 5, w / 2, h / 3, grey);
    }
    else if (kind == "logo")
    {
        layered(c, h / 5, {{0, gold}, {2 * kPx, ink}, {4 * kPx, gold}, {5 * kPx, ink}});
        caption(c, f.caption, text, gold);
    }
    else if (kind == "icon")
    {
        // The radii are one pixel short of half the size, keeping the ring inside the canvas.
        c.fillEllipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, rgba(pal::kLapis));
        c.fillEllipse(w / 2, h / 2, w / 2 - 1 - kPx * 3 / 2, h / 2 - 1 - kPx * 3 / 2, rgba(pal::kPaper));
        caption(c, f.caption, text, ink);
    }
    else if (kind == "heart")
    {
        edgedHeart(c, w / 2, h / 2, std::min(w, h));
        text.drawCentred(c, f.caption, w / 2, h * 9 / 20, h * 2 / 5, w * 3 / 5, h / 2, rgba(pal::kWhite));
    }
    else if (kind == "gauge-empty" || kind == "gauge-full")
        layered(c, h / 2, {{0, ink}, {kPx, kind == "gauge-full" ? gold : rgba(scaled(pal::kInk, 6, 10))}});
    else if (kind == "mascot")
    {
        // A cloaked figure with one eye turned to its right and a foot on that side: a mirrored
        // stencil shows at once.
        drawFigure(c, "cloak", pal::kPaper);
        c.fillEllipse(w * 3 / 5, h / 4, w / 8, h / 12, ink);
        c.fillEllipse(w * 3 / 5 + w / 20, h / 4, w / 20, h / 20, rgba(pal::kWhite));
        c.fillRect(w * 3 / 5, h - h / 10, w * 2 / 5, h / 10, ink);
    }
    else if (kind == "light")
    {
        // The digit at the end of the name picks the size: for "light3" the radius is half the
        // shorter side.
        const int index = f.name.back() - '0';
        c.glow(w / 2, h / 2, std::min(w, h) * (2 + index) / 10, rgba(Colour{255, 250, 200}));
    }
    else if (kind == "scrollbar" || kind == "slider")
        c.fillRoundRect(0, 0, w, h, w / 2, kind == "slider" ? gold : rgba(scaled(pal::kPapyrus, 5, 10)));
    else if (kind == "thumbnail")
    {
        const content::PictureSpec* still = pictureNamed(in.manifests, f.caption);
        Canvas picture(still->width, still->height);
        drawStill(picture, in.colours.colourOf(still->file), still->label, text);
        // A 560 × 880 still in a 140 × 140 frame gives factor 4 and top (880 - 560) / 2 = 160, so
        // the middle of the still is shown.
        const int factor = std::max(1, still->width / w);
        const int top = std::max(0, (still->height - h * factor) / 2);
        c.copyFrom(picture.shrink(0, top, w, h, factor), 0, 0);
        c.strokeRect(0, 0, w, h, kPx, ink);
        c.strokeRect(kPx, kPx, w - 2 * kPx, h - 2 * kPx, kPx, gold);
    }
    else if (kind == "profile")
        drawProfile(in, f, c, text);
    else if (kind == "help")
    {
        std::string error;
        // A help page that fails is reported but still returned as painted.
        if (!drawHelpPage(c, in.manifests.help, text, &error))
            out.fail(f.name + ": " + error);
    }
    return c;
}

} // namespace contentgen
