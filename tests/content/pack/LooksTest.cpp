// What the pictures show: the probe colours that name them, captions that can be read, four
// silhouettes that differ, overlays that are only their mark, and colours far enough apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "ContentTestSupport.h"
#include "PackLayout.h"
#include "Palette.h"
#include "PictureColours.h"
#include "PictureProbe.h"
#include "platform/linux/PngWriter.h"

namespace content_test {

namespace {

using content::Colour;

std::string picturePath(const content::PictureSpec& row)
{
    // The pack-relative path comes from the picture row; the pack root is prefixed.
    return packRoot() + "/" + content::layout::picture(row);
}

} // namespace

TEST(Looks, ProbePixelsNameThePicture)
{
    // Gives each picture file the colour its probe must show; the tests below look colours up by
    // file name.
    const content::PictureColours colours(manifests().pictures);
    for (const content::PictureSpec& row : manifests().pictures)
    {
        if (row.kind == "blank")
            continue;
        SCOPED_TRACE(row.file);
        Picture p;
        ASSERT_TRUE(p.load(picturePath(row)));
        const content::PixelRect probe = content::probeOf(row.kind, p.width, p.height);
        const Colour wanted = colours.colourOf(row.file);
        // Share pictures are stored as JPEG, whose lossy compression shifts colours; all others
        // must match exactly.
        const int tolerance = row.kind == "share" ? 10 : 0; // JPEG is lossy
        // The centre of the probe, plus one point inside each of its top-left and bottom-right
        // corners; the probe's outermost pixels are not tested.
        for (const auto& point : {std::make_pair(probe.x + probe.width / 2, probe.y + probe.height / 2),
                                  std::make_pair(probe.x + 1, probe.y + 1),
                                  std::make_pair(probe.x + probe.width - 2, probe.y + probe.height - 2)})
        {
            const unsigned char* px = p.at(point.first, point.second);
            // The pixel must also be fully opaque.
            EXPECT_TRUE(near(px, wanted, tolerance) && px[3] == 255)
                << point.first << "," << point.second << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        }
    }
}

TEST(Looks, BackgroundsAndStillsCarryTheirLabelAndStillsTheirStripes)
{
    const content::PictureColours colours(manifests().pictures);
    for (const content::PictureSpec& row : manifests().pictures)
    {
        if (row.kind != "background" && row.kind != "still")
            continue;
        SCOPED_TRACE(row.file);
        Picture p;
        ASSERT_TRUE(p.load(picturePath(row)));
        const content::PixelRect band = content::labelBandOf(p.width, p.height);
        // The caption's ink colour depends on the picture's own colour, so the label stays
        // readable on it.
        const Colour ink = content::inkFor(colours.colourOf(row.file));
        // A short caption, small in its corner: letters' strokes across a line of the band.
        int left = band.x + band.width, right = band.x, top = band.y + band.height, bottom = band.y;
        for (int y = band.y; y < band.y + band.height; ++y)
        {
            for (int x = band.x; x < band.x + band.width; ++x)
            {
                if (near(p.at(x, y), ink, 30))
                {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        // Ink wider than the band is tall means a line of text, not a stray mark.
        ASSERT_GT(right - left, band.height) << "no line of letters";
        EXPECT_GT(bottom - top, band.height / 3);
        // At least a tenth of the ink's bounding box must be ink, which rules out a few scattered
        // pixels at its corners.
        EXPECT_GT(share(p, left, top, right - left, bottom - top, ink, 30), 0.1);
        // Stills: light and dark stripes alternate along a row below the label.
        int changes = 0;
        // Seven-eighths of the height lies below the label band where the stripes are tested.
        const int y = p.height * 7 / 8;
        for (int x = 1; x < p.width; ++x)
            changes += std::abs(int(p.at(x, y)[0]) - int(p.at(x - 1, y)[0])) > 16;
        // Stills need at least eight changes and backgrounds at most eight, so exactly eight
        // passes either way.
        if (row.kind == "still")
            EXPECT_GE(changes, 8);
        else
            EXPECT_LE(changes, 8);
    }
}

TEST(Looks, ButtonsCarryTheirCaption)
{
    for (const content::FrameSpec& f : manifests().frames)
    {
        if (f.kind != "button" || f.caption.empty())
            continue;
        SCOPED_TRACE(f.name);
        Picture p;
        ASSERT_TRUE(loadFrame(f, &p));
        // At least 3% of the whole frame must be near the ink colour for the caption to be
        // readable.
        EXPECT_GT(share(p, 0, 0, p.width, p.height, content::palette::kInk, 30), 0.03);
    }
}

TEST(Looks, TheFourSilhouettesDiffer)
{
    std::vector<std::vector<bool>> masks;
    for (int c = 1; c <= 4; ++c)
    {
        Picture p;
        // Variant 1 of each of the four characters.
        ASSERT_TRUE(p.load(packRoot() + "/images/main_chara/main_chara_" + std::to_string(c) + "_1.png"));
        std::vector<bool> mask(size_t(p.width * p.height));
        for (int i = 0; i < p.width * p.height; ++i)
            mask[size_t(i)] = p.rgba[size_t(i) * 4 + 3] > 0;
        masks.push_back(mask);
    }
    for (size_t i = 0; i < masks.size(); ++i)
    {
        for (size_t j = i + 1; j < masks.size(); ++j)
        {
            long both = 0, either = 0;
            for (size_t k = 0; k < masks[i].size(); ++k)
            {
                both += masks[i][k] && masks[j][k];
                either += masks[i][k] || masks[j][k];
            }
            // Shared area over combined area must stay below 0.85; two empty masks give 0/0, which
            // compares false and fails.
            EXPECT_LT(double(both) / double(either), 0.85) << "characters " << i + 1 << " and " << j + 1;
        }
    }
}

TEST(Looks, OverlaysAreOnlyTheirMark)
{
    const content::PictureColours colours(manifests().pictures);
    for (const content::PictureSpec& row : manifests().pictures)
    {
        if (row.kind != "overlay")
            continue;
        SCOPED_TRACE(row.file);
        Picture p;
        ASSERT_TRUE(p.load(picturePath(row)));
        long marked = 0;
        long foreign = 0;
        for (int i = 0; i < p.width * p.height; ++i)
        {
            const unsigned char* px = &p.rgba[size_t(i) * 4];
            // Transparent pixels are outside the mark and are not counted.
            if (px[3] == 0)
                continue;
            ++marked;
            // Every opaque pixel must be exactly the picture's colour, with no antialiasing or
            // other colour.
            foreign += !near(px, colours.colourOf(row.file), 0);
        }
        EXPECT_GT(marked, 0);
        // The mark must cover under 3% of the picture, so an overlay cannot hide what lies below
        // it.
        EXPECT_LT(double(marked) / double(p.width * p.height), 0.03);
        EXPECT_EQ(foreign, 0);
    }
}

TEST(Looks, PictureColoursArePairwiseApart)
{
    const content::PictureColours colours(manifests().pictures);
    std::vector<std::pair<std::string, Colour>> all;
    for (const content::PictureSpec& row : manifests().pictures)
    {
        if (row.kind != "blank")
            all.emplace_back(row.file, colours.colourOf(row.file));
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        for (size_t j = i + 1; j < all.size(); ++j)
        {
            const Colour& a = all[i].second;
            const Colour& b = all[j].second;
            // The largest single-channel difference: (100,50,50) against (120,60,40) gives 20 and
            // fails the bound of 24.
            const int apart = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_GE(apart, 24) << all[i].first << " and " << all[j].first;
        }
    }
}

TEST(Looks, ContactSheetOnRequest)
{
    // VELMOR_CONTACT_SHEET=<file.png> writes every picture of the pack, shrunk, onto one page,
    // for a person to look at.
    const char* target = std::getenv("VELMOR_CONTACT_SHEET");
    // Unset or empty, the test is skipped, so ordinary runs write nothing.
    if (!target || !*target)
        GTEST_SKIP() << "set VELMOR_CONTACT_SHEET to a .png path to write the contact sheet";
    const int cell = 160;
    const int columns = 12;
    std::vector<std::string> files;
    for (const content::PictureSpec& row : manifests().pictures)
        files.push_back(picturePath(row));
    for (const std::string& sheet : manifests().sheets())
        files.push_back(packRoot() + "/" + content::layout::sheetTexture(sheet));
    // Rounds up: 25 files at 12 a row need 3 rows.
    const int rows = int(files.size() + columns - 1) / columns;
    // Every byte, alpha included, starts at 96 as a grey ground; alpha is set to 255 wherever a
    // picture is drawn.
    std::vector<unsigned char> page(size_t(cell * columns) * size_t(cell * rows) * 4, 96);
    for (size_t n = 0; n < files.size(); ++n)
    {
        Picture p;
        ASSERT_TRUE(p.load(files[n])) << files[n];
        // The integer shrink factor is rounded up on the larger side: 640 by 1136 gives max(4, 8)
        // = 8, so 80 by 142 fits the 160 cell.
        const int scale = std::max((p.width + cell - 1) / cell, (p.height + cell - 1) / cell);
        const int ox = int(n % columns) * cell;
        // Cells fill row by row: file 13 lands in the second row, second column.
        const int oy = int(n / columns) * cell;
        for (int y = 0; y < p.height / scale; ++y)
        {
            for (int x = 0; x < p.width / scale; ++x)
            {
                // One source pixel is taken per output pixel, without averaging.
                const unsigned char* src = p.at(x * scale, y * scale);
                unsigned char* dst = &page[(size_t(oy + y) * size_t(cell * columns) + size_t(ox + x)) * 4];
                for (int k = 0; k < 3; ++k)
                    dst[k] = (unsigned char)((src[k] * src[3] + dst[k] * (255 - src[3])) / 255);
                dst[3] = 255;
            }
        }
    }
    std::string error;
    // The page is a cell times columns wide and a cell times rows high, matching the buffer filled
    // above.
    EXPECT_TRUE(e2d::PngWriter::write(target, cell * columns, cell * rows, page, &error)) << error;
}

} // namespace content_test
