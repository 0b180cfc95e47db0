// TrueType labels drawn headless and read back: where the ink falls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "director/Director.h"
#include "support/TestFonts.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::TextHAlignment;
using e2d::TextVAlignment;
using e2d_test::InkBounds;
using e2d_test::TestFont;

class LabelPixelTest : public e2d_test::LabelFixture
{
protected:
    /** The screen pixels of letter `i`'s rectangle for a label whose origin is at (x, y). */
    static void letterRect(Label* label, int i, float x, float y, int& left, int& top, int& right,
                           int& bottom)
    {
        const auto& info = label->getLettersInfo()[static_cast<size_t>(i)];
        // Positions give a letter's top-left corner relative to the label's origin, with y up, so
        // the rectangle's bottom is position.y − height. pixelRect turns this point rectangle into
        // screen pixels.
        pixelRect(e2d::Rect(x + info.position.x, y + info.position.y - info.contentSize.height,
                            info.contentSize.width, info.contentSize.height),
                  left, top, right, bottom);
    }
};

TEST_F(LabelPixelTest, EveryLetterInksItsCellAndNothingElse)
{
    const float x = 10;
    const float y = 300;
    Label* label = showTrueType("你好，世界 Hello 123", TestFont::WenQuanYiMicroHei, 16, x, y);
    ASSERT_NE(label, nullptr);
    frame();
    const std::vector<std::uint8_t> pixels = screen();

    // One flag per screen pixel, set when the pixel lies in any letter's rectangle.
    std::vector<bool> inCell(static_cast<size_t>(kPixelsWide) * kPixelsHigh, false);
    int letters = 0;
    for (int i = 0; i < label->getShownLetterCount(); ++i)
    {
        const auto& info = label->getLettersInfo()[static_cast<size_t>(i)];
        // Spaces and letters without images have no cell and are not counted.
        if (!info.def.validDefinition || info.contentSize.width <= 0.0f)
            continue;
        ++letters;
        int left = 0, top = 0, right = 0, bottom = 0;
        letterRect(label, i, x, y, left, top, right, bottom);
        for (int row = top; row < bottom; ++row)
            for (int column = left; column < right; ++column)
                inCell[static_cast<size_t>(row) * kPixelsWide + column] = true;
        const InkBounds ink =
            e2d_test::inkBounds(pixels, e2d_test::kBlack, 8, left, top, right, bottom);
        EXPECT_TRUE(ink.any) << "letter " << i << " draws nothing";
    }
    // The 13 letters are the five characters of "你好，世界" (comma included), "Hello" and "123"; the
    // two spaces have no image.
    EXPECT_EQ(letters, 13);
    int outside = 0;
    for (int row = 0; row < kPixelsHigh; ++row)
    {
        for (int column = 0; column < kPixelsWide; ++column)
        {
            const e2d_test::Rgba p = e2d_test::screenPixel(pixels, column, row);
            // Uses the same threshold of 8 per channel as the per-letter check.
            const bool ink = p[0] > 8 || p[1] > 8 || p[2] > 8;
            if (ink && !inCell[static_cast<size_t>(row) * kPixelsWide + column])
                ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(LabelPixelTest, NineAlignmentsInABox)
{
    const std::string path = e2d_test::testFontPath(TestFont::DejaVuSans);
    ASSERT_FALSE(path.empty());
    // The box: 200 × 100 points at (50, 200), pixels 100..500 across and 536..736 down.
    // Both lines start with the same letter, so the wider one gives the ink's left edge.
    Label* label = showTrueType("Hello you\nHi", TestFont::DejaVuSans, 16, 50, 200);
    ASSERT_NE(label, nullptr);
    label->setDimensions(200, 100);
    const TextHAlignment hs[] = {TextHAlignment::LEFT, TextHAlignment::CENTER,
                                 TextHAlignment::RIGHT};
    const TextVAlignment vs[] = {TextVAlignment::TOP, TextVAlignment::CENTER,
                                 TextVAlignment::BOTTOM};
    InkBounds ink[3][3];
    for (int v = 0; v < 3; ++v)
    {
        for (int h = 0; h < 3; ++h)
        {
            label->setAlignment(hs[h], vs[v]);
            frame();
            ink[v][h] = e2d_test::inkBounds(screen(), e2d_test::kBlack);
            ASSERT_TRUE(ink[v][h].any);
            EXPECT_GE(ink[v][h].left, 100);
            EXPECT_LT(ink[v][h].right, 500);
            EXPECT_GE(ink[v][h].top, 536);
            EXPECT_LT(ink[v][h].bottom, 736);
        }
    }
    // Two lines of the atlas's line height; the box is 200 pixels high.
    const int textHeight = 2 * static_cast<int>(label->getCommonLineHeight());
    for (int h = 0; h < 3; ++h)
    {
        EXPECT_EQ(ink[2][h].top - ink[0][h].top, 200 - textHeight);
        // For example, a line height of 40 gives 80 pixels of text: the bottom alignment sits 120
        // rows below the top one and the centre alignment (280 / 2) − 80 = 60 below.
        EXPECT_EQ(ink[1][h].top - ink[0][h].top, (200 + textHeight) / 2 - textHeight);
        // The 12 rows allow for the glyphs' room above the ink within the first line.
        EXPECT_LE(ink[0][h].top - 536, 12) << "the first line starts at the top";
    }
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_LE(ink[v][0].left - 100, 6) << "left starts at the box's left";
        EXPECT_LE(500 - ink[v][2].right, 3) << "right ends at the box's right";
        const int centre = (ink[v][1].left + ink[v][1].right) / 2;
        // The box's middle is (100 + 500) / 2 = 300 pixels.
        EXPECT_NEAR(centre, 300, 3) << "centred lines";
        // The wider line's left edge moves by the free room, then half of it.
        EXPECT_NEAR(ink[v][2].left - ink[v][0].left, 2 * (ink[v][1].left - ink[v][0].left), 1)
            << "centre moves half as far as right";
    }
}

TEST_F(LabelPixelTest, ChineseWrapsThreeALineInBandsOneLineApart)
{
    const float x = 20;
    const float y = 300;
    Label* label = showTrueType("国国国国国国国国国国", TestFont::WenQuanYiMicroHei, 16, x, y);
    ASSERT_NE(label, nullptr);
    // Three characters fit in 50 points and a fourth does not, so the ten characters make lines of
    // 3, 3, 3 and 1.
    label->setDimensions(50, 0);
    frame();
    EXPECT_EQ(label->getStringNumLines(), 4);
    const std::vector<std::uint8_t> pixels = screen();
    // Rows with ink form one band a line.
    std::vector<int> bandTops;
    std::vector<int> bandWidths;
    bool inBand = false;
    for (int row = 0; row < kPixelsHigh; ++row)
    {
        // Scans one row at a time: a row with ink that follows a row without ink starts a new
        // band.
        const InkBounds ink = e2d_test::inkBounds(pixels, e2d_test::kBlack, 8, 0, row, kPixelsWide,
                                                  row + 1);
        if (ink.any && !inBand)
        {
            bandTops.push_back(row);
            // The band's width is measured over the 24 rows starting at its top.
            const InkBounds band = e2d_test::inkBounds(pixels, e2d_test::kBlack, 8, 0, row,
                                                       kPixelsWide, row + 24);
            bandWidths.push_back(band.right - band.left);
        }
        inBand = ink.any;
    }
    ASSERT_EQ(bandTops.size(), 4u);
    const int lineHeight = static_cast<int>(label->getCommonLineHeight());
    // Band tops must step by exactly one line height in pixels.
    for (size_t i = 1; i < bandTops.size(); ++i)
        EXPECT_EQ(bandTops[i] - bandTops[i - 1], lineHeight);
    EXPECT_EQ(bandWidths[0], bandWidths[1]);
    EXPECT_EQ(bandWidths[1], bandWidths[2]);
    EXPECT_LT(bandWidths[3] * 2, bandWidths[0]) << "one character on the last line";
    EXPECT_LE(bandWidths[0], 100) << "three characters within 50 points";
}

} // namespace
