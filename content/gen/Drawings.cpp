/*
 * Paints the pictures of the content pack onto a Canvas: backgrounds, stills, character
 * silhouettes with faces and badges, and marks laid over a face. Figure and face shapes are
 * written in the 560 × 880 space and pass through Scale, so one set of numbers fits any canvas
 * size. drawCharacter calls drawFigure first and paints the eyes, mouth and badge over it.
 * drawBackground and drawStill end with labelPlate, while drawStill and drawCharacter also fill
 * the rectangle that probeOf gives with one flat colour inside an ink frame.
 */
#include "Drawings.h"

#include <algorithm>

#include "PictureColours.h"
#include "PictureProbe.h"

namespace contentgen {

namespace {

/** Coordinates below are for the 560 × 880 character canvas; other sizes scale them. */
struct Scale
{
    // Size of the target canvas in pixels; every coordinate is scaled from 560 wide and 880 tall
    // to it.
    int w, h;
    // Integer division truncates: on a 280-wide canvas x(235) = 235 * 280 / 560 = 117.
    int x(int v) const { return v * w / 560; }
    int y(int v) const { return v * h / 880; }
    // Reads the list as x, y pairs and scales each value on its own axis; on a 280 × 440 canvas
    // {120, 480} becomes {60, 240}.
    std::vector<int> points(std::initializer_list<int> xy) const
    {
        std::vector<int> out;
        bool isX = true;
        for (int v : xy)
        {
            out.push_back(isX ? x(v) : y(v));
            isX = !isX;
        }
        return out;
    }
};

/** The label on a plate of the opposite of its ink, so that it always reads: small in the top
 *  left corner of a background or still (clear of the message window, the characters and the
 *  hearts panel), or large across the middle of the share picture. */
void labelPlate(Canvas& canvas, const Colour& colour, const std::string& label, TextPainter& text, bool large)
{
    // The plate is the ink of the ink, so it contrasts with the text without having to match the
    // picture's own colour.
    const Colour ink = inkFor(colour);
    const Colour plate = inkFor(ink);
    if (large)
    {
        // On a 560 × 880 canvas the band sits at (35, 352) and is 490 × 176, a fifth of the
        // height, centred across the middle.
        const content::PixelRect band{canvas.width() / 16, canvas.height() * 2 / 5, canvas.width() * 7 / 8,
                                      canvas.height() / 5};
        canvas.fillRoundRect(band.x, band.y, band.width, band.height, band.height / 6, rgba(plate, 150));
        // Text height is three fifths of the band (105 px in the example) and must fit in nine
        // tenths of the band each way.
        text.drawCentred(canvas, label, band.x + band.width / 2, band.y + band.height / 2, band.height * 3 / 5,
                         band.width * 9 / 10, band.height * 9 / 10, rgba(ink));
        return;
    }
    const content::PixelRect band = content::labelBandOf(canvas.width(), canvas.height());
    const int size = band.height * 3 / 5;
    // The small plate is as wide as the text plus two thirds of the band height as padding, but
    // never wider than the band, so short labels get short plates.
    const int width = std::min(band.width, text.measure(label, size) + band.height * 2 / 3);
    canvas.fillRoundRect(band.x, band.y, width, band.height, band.height / 3, rgba(plate, 150));
    text.drawCentred(canvas, label, band.x + width / 2, band.y + band.height / 2, size, width, band.height, rgba(ink));
}

} // namespace

void drawBackground(Canvas& canvas, const Colour& colour, const std::string& label, TextPainter& text,
                    bool largeLabel)
{
    const int w = canvas.width();
    const int h = canvas.height();
    // The label's hash picks the block sizes and places, so the same label always draws the same
    // scene.
    const std::uint32_t hash = content::hashOf(label);
    canvas.fillRect(0, 0, w, h, rgba(colour));
    // A ground below the horizon, and a few blocks standing on it.
    const int horizon = h * 62 / 100;
    canvas.fillRect(0, horizon, w, h - horizon, rgba(scaled(colour, 7, 10)));
    // A 6-pixel darker line straddles the horizon, from three pixels above it to three below.
    canvas.fillRect(0, horizon - 3, w, 6, rgba(scaled(colour, 5, 10)));
    for (int i = 0; i < 4; ++i)
    {
        // Each block reads the hash shifted seven bits further; the width, height and offset
        // fields overlap within those bits.
        const std::uint32_t bits = hash >> (i * 7);
        const int bw = w / 10 + int(bits % 5) * w / 40;
        const int bh = h / 12 + int((bits >> 3) % 4) * h / 40;
        // Block i starts in its own quarter of the width, moved right by 0 to 2 fortieths of it.
        const int bx = i * w / 4 + int((bits >> 5) % 3) * w / 40;
        // The shade cycles 8, 7, 6, 8 tenths of the colour for blocks 0 to 3.
        canvas.fillRect(bx, horizon - bh, bw, bh, rgba(scaled(colour, 8 - i % 3, 10)));
        canvas.strokeRect(bx, horizon - bh, bw, bh, 3, rgba(scaled(colour, 5, 10)));
    }
    labelPlate(canvas, colour, label, text, largeLabel);
}

void drawStill(Canvas& canvas, const Colour& colour, const std::string& label, TextPainter& text)
{
    const int w = canvas.width();
    const int h = canvas.height();
    canvas.fillRect(0, 0, w, h, rgba(scaled(colour, 8, 10)));
    canvas.stripes(0, 0, w, h, w / 16, rgba(scaled(colour, 12, 10)));
    // The probe rectangle gets an 8-pixel ink frame, then the flat colour inside it.
    const content::PixelRect probe = content::probeOf("still", w, h);
    canvas.fillRect(probe.x - 8, probe.y - 8, probe.width + 16, probe.height + 16, rgba(inkFor(colour)));
    canvas.fillRect(probe.x, probe.y, probe.width, probe.height, rgba(colour));
    canvas.strokeRect(0, 0, w, h, w / 64, rgba(inkFor(colour)));
    labelPlate(canvas, colour, label, text, false);
}

void drawFigure(Canvas& canvas, const std::string& figure, const Colour& body)
{
    const Scale s{canvas.width(), canvas.height()};
    const Rgba fill = rgba(body);
    // Any figure name other than the three below falls to the plain shape; each body polygon
    // reaches y = 880, the bottom edge.
    if (figure == "falcon")
    {
        canvas.fillPolygon(s.points({120, 480, 440, 480, 400, 880, 160, 880}), fill);
        // fillEllipse takes a centre and two radii: these are the wings on either side of the
        // body.
        canvas.fillEllipse(s.x(150), s.y(500), s.x(60), s.y(40), fill);
        canvas.fillEllipse(s.x(410), s.y(500), s.x(60), s.y(40), fill);
        canvas.fillRect(s.x(240), s.y(340), s.x(80), s.y(160), fill);
        canvas.fillEllipse(s.x(280), s.y(250), s.x(110), s.y(125), fill);
        canvas.fillPolygon(s.points({370, 215, 480, 285, 370, 305}), fill);      // beak
        canvas.fillPolygon(s.points({190, 170, 95, 120, 175, 250}), fill);       // crest
    }
    else if (figure == "cloak")
    {
        canvas.fillEllipse(s.x(280), s.y(200), s.x(110), s.y(100), fill);
        canvas.fillPolygon(s.points({175, 200, 385, 200, 470, 880, 90, 880}), fill);
    }
    else if (figure == "jackal")
    {
        canvas.fillPolygon(s.points({140, 500, 420, 500, 470, 880, 90, 880}), fill);
        canvas.fillRect(s.x(240), s.y(350), s.x(80), s.y(160), fill);
        canvas.fillEllipse(s.x(280), s.y(270), s.x(100), s.y(110), fill);
        canvas.fillPolygon(s.points({195, 205, 210, 30, 265, 175}), fill);       // ears
        canvas.fillPolygon(s.points({295, 175, 350, 30, 365, 205}), fill);
        canvas.fillPolygon(s.points({350, 250, 465, 300, 455, 335, 350, 335}), fill); // snout
    }
    else
    {
        canvas.fillPolygon(s.points({150, 470, 410, 470, 500, 880, 60, 880}), fill);
        canvas.fillRect(s.x(240), s.y(340), s.x(80), s.y(140), fill);
        canvas.fillEllipse(s.x(280), s.y(250), s.x(120), s.y(120), fill);
    }
}

void drawCharacter(Canvas& canvas, const std::string& figure, const Colour& body, const Colour& badge,
                   int expression)
{
    const Scale s{canvas.width(), canvas.height()};
    drawFigure(canvas, figure, body);
    const Rgba ink = rgba(inkFor(body));
    // The face: eyes and mouth, or the cloak's great eyes.
    const int eyeY = figure == "cloak" ? 230 : 245;
    for (int eyeX : {235, 325})
    {
        canvas.fillEllipse(s.x(eyeX), s.y(eyeY), s.x(figure == "cloak" ? 30 : 14), s.y(14), rgba(Colour{255, 255, 255}));
        canvas.fillEllipse(s.x(eyeX), s.y(eyeY), s.x(7), s.y(7), rgba(Colour{0, 0, 0}));
    }
    // The smile is an ink ellipse whose top half is covered by a body-coloured bar (rows 296 to
    // 320 against an ellipse spanning 298 to 342), leaving the lower arc.
    if (expression == 2) // smile
    {
        canvas.fillEllipse(s.x(280), s.y(320), s.x(40), s.y(22), ink);
        canvas.fillRect(s.x(235), s.y(296), s.x(90), s.y(24), rgba(body));
    }
    else if (expression == 3) // anger: slanted brows and a tight mouth
    {
        canvas.fillPolygon(s.points({205, 210, 265, 228, 262, 238, 202, 220}), ink);
        canvas.fillPolygon(s.points({355, 210, 295, 228, 298, 238, 358, 220}), ink);
        canvas.fillRect(s.x(250), s.y(320), s.x(60), s.y(8), ink);
    }
    else
        canvas.fillRect(s.x(255), s.y(318), s.x(50), s.y(6), ink);

    const content::PixelRect probe = content::probeOf("character", canvas.width(), canvas.height());
    // A 6-pixel ink frame with rounded corners around the badge colour.
    canvas.fillRoundRect(probe.x - 6, probe.y - 6, probe.width + 12, probe.height + 12, 8, ink);
    canvas.fillRect(probe.x, probe.y, probe.width, probe.height, rgba(badge));
}

void drawOverlay(Canvas& canvas, int mark, const Colour& colour)
{
    const Scale s{canvas.width(), canvas.height()};
    // Mark 11 draws two blush ovals below the eyes; any other value draws two drops, each a round
    // bottom under a pointed triangle.
    if (mark == 11)
    {
        canvas.fillEllipse(s.x(230), s.y(290), s.x(30), s.y(14), rgba(colour));
        canvas.fillEllipse(s.x(330), s.y(290), s.x(30), s.y(14), rgba(colour));
    }
    else
    {
        canvas.fillEllipse(s.x(230), s.y(292), s.x(14), s.y(18), rgba(colour));
        canvas.fillPolygon(s.points({230, 250, 217, 286, 243, 286}), rgba(colour));
        canvas.fillEllipse(s.x(360), s.y(170), s.x(10), s.y(13), rgba(colour));
        canvas.fillPolygon(s.points({360, 140, 351, 166, 369, 166}), rgba(colour));
    }
}

} // namespace contentgen
