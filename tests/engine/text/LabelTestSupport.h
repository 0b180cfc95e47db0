#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Rect.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "support/BMFontWriter.h"
#include "support/RenderFixture.h"
#include "support/TempDir.h"
#include "support/TestFonts.h"
#include "support/Utf8.h"

namespace e2d {
class Label;
class Scene;
} // namespace e2d

namespace e2d_test {

/** One glyph of a box font: a solid rectangle of its own colour on the page. */
struct BoxGlyph
{
    char32_t code;
    int width;
    int height;
    int xOffset;
    int yOffset;
    int advance;
};

/** A bitmap font of solid boxes packed onto one page of `pageSide` pixels. */
BMFontDescription boxFont(const std::vector<BoxGlyph>& glyphs, int lineHeight,
                          int pageSide = 512);

/**
 * The layout tests' font, metrics in pixels: line height 40; Latin letters, digits, '.' and "，"
 * (a unit wrapped as Latin) 16 × 32 boxes advancing 16 (y offset 4), but 'W' 24 wide (its image
 * passes its advance) and '!' 8 wide advancing 8; a space advancing 16 with no box; the CJK
 * characters of kLayoutCJK 32 × 32 advancing 32. It has no '#'.
 */
BMFontDescription layoutFont();
extern const char32_t* const kLayoutCJK;

/** The index of `code` in a font's glyph table (its colour is glyphColour of it). */
size_t glyphIndex(const BMFontDescription& font, char32_t code);


/**
 * Label tests draw headless at 640 × 1136 pixels: a 320 × 568 point design (fixed height),
 * content scale 2, the 2D projection, and a running scene. Font files are written into a
 * temporary folder. Every font atlas must have been given back when the test ends.
 */
class LabelFixture : public RenderFixture
{
public:
    static constexpr int kPixelsWide = 640;
    static constexpr int kPixelsHigh = 1136;

protected:
    void SetUp() override;
    void TearDown() override;

    e2d::Scene* scene() const { return _scene; }
    /** Adds the node to the running scene. */
    void show(e2d::Node* node);
    /** Shows a TrueType label of the test font with its lower-left corner at the point (x, y);
     *  null, with a failure when the font is missing, if it cannot be made. */
    e2d::Label* showTrueType(const std::string& text, TestFont font, float size, float x,
                             float y);
    void frame(int count = 1) { stepFrames(count); }

    /** Writes the font (.fnt and its page) under the temporary folder; its path. */
    std::string writeBMFont(const BMFontDescription& font, const std::string& name);

    /** The whole view, RGBA rows from the top. */
    std::vector<std::uint8_t> screen() const;
    /** The pixel covering design point (x, y), counted from the bottom left. */
    Rgba pointPixel(float x, float y) const;
    /** The pixel rectangle (from the top left) of design rectangle `rect`. */
    static void pixelRect(const e2d::Rect& rect, int& left, int& top, int& right, int& bottom);

    TempDir dir;

private:
    e2d::Scene* _scene = nullptr;
};

/** Pixels of an RGBA screen (rows from the top, kPixelsWide wide) that differ from `background`
 *  by more than `tolerance` in some channel. */
struct InkBounds
{
    bool any = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int count = 0;
};
InkBounds inkBounds(const std::vector<std::uint8_t>& screen, const Rgba& background,
                    int tolerance = 8, int fromLeft = 0, int fromTop = 0,
                    int toRight = LabelFixture::kPixelsWide,
                    int toBottom = LabelFixture::kPixelsHigh);
Rgba screenPixel(const std::vector<std::uint8_t>& screen, int x, int y);

/** The text the label laid out, with the line feeds its wrapping put in (from its
 *  description). */
std::u16string laidOutText(const e2d::Label* label);

/** The quads in use of the label's page. */
std::vector<e2d::V3F_C4B_T2F_Quad> pageQuads(e2d::Label* label, size_t page = 0);

} // namespace e2d_test
