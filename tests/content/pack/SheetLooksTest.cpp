// What the sheets' frames show: panels and plates without a word on them, one palette and one
// edge per kind across every sheet, buttons whose pressed and disabled tint turns them grey, and
// item plates that say what the items give.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "ContentTestSupport.h"
#include "Palette.h"
#include "screens/ItemLayer.h"

namespace content_test {

namespace {

using content::Colour;
namespace pal = content::palette;

/** The kinds that draw a shape with an edge and a face: frames, plates, rows, buttons. */
const std::set<std::string> kShapeKinds = {"panel",     "window",    "darkpanel", "plate",      "row",
                                           "textbox",   "choice",    "button",    "toggle-on",  "toggle-off",
                                           "switch-on", "switch-off", "icon",     "counter",    "timer",
                                           "sharepanel"};

/** Where a shape's face shows: six pixels in from its left edge, half way up. */
Colour faceOf(const Picture& p)
{
    return colourAt(p, 6, p.height / 2);
}

/** Its edge: the middle of its third row, inside the outline of a round one. */
Colour edgeOf(const Picture& p)
{
    return colourAt(p, p.width / 2, 2);
}

int luminance(const Colour& c)
{
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

/** The colour as the screens show a pressed or disabled button: tinted grey (166, 166, 166). */
Colour tinted(const Colour& c)
{
    return Colour{std::uint8_t(c.r * 166 / 255), std::uint8_t(c.g * 166 / 255), std::uint8_t(c.b * 166 / 255)};
}

bool inPalette(const Colour& c)
{
    for (const Colour& p : {pal::kInk, pal::kPapyrus, pal::kPaper, pal::kSand, pal::kGold, pal::kLapis, pal::kRose,
                            pal::kOffFace, pal::kOffInk, pal::kNight, pal::kWhite})
    {
        if (c == p)
            return true;
    }
    return false;
}

std::string text(const Colour& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

/** Runs `look` on the picture of every frame whose kind is one of `kinds`; false when none is. */
bool forFramesOf(const std::set<std::string>& kinds,
                 const std::function<void(const content::FrameSpec&, const Picture&)>& look)
{
    bool any = false;
    for (const content::FrameSpec& f : manifests().frames)
    {
        if (!kinds.count(f.kind))
            continue;
        SCOPED_TRACE(f.name);
        Picture p;
        if (!loadFrame(f, &p))
        {
            ADD_FAILURE() << "the frame is not in its sheet";
            continue;
        }
        look(f, p);
        any = true;
    }
    return any;
}

} // namespace

TEST(SheetLooks, FramesWithoutACaptionHoldNoText)
{
    // Inside their edge such frames are one flat face: a file name or any other word written on
    // them would break it.
    const bool any = forFramesOf(
        {"panel", "window", "darkpanel", "plate", "row", "textbox", "choice"},
        [](const content::FrameSpec& f, const Picture& p) {
            if (!f.caption.empty())
                return;
            // The face inside a pill-shaped border of 12 pixels: the roundest a frame's corners
            // are.
            const int edge = 12;
            const int radius = std::min(p.width, p.height) / 2;
            const Colour face = colourAt(p, p.width / 2, p.height / 2);
            int foreign = 0;
            for (int y = edge; y < p.height - edge; ++y)
            {
                for (int x = edge; x < p.width - edge; ++x)
                {
                    const int cx = std::clamp(x, radius, p.width - radius);
                    const int cy = std::clamp(y, radius, p.height - radius);
                    const bool inside =
                        (x - cx) * (x - cx) + (y - cy) * (y - cy) <= (radius - edge) * (radius - edge);
                    foreign += inside && colourAt(p, x, y) != face;
                }
            }
            EXPECT_EQ(foreign, 0) << "pixels other than the face " << text(face);
        });
    EXPECT_TRUE(any);
}

TEST(SheetLooks, EveryKindHasOneEdgeAndOneFaceFromThePalette)
{
    std::map<std::string, std::pair<Colour, std::string>> edges;
    std::map<std::string, std::pair<Colour, std::string>> faces;
    forFramesOf(kShapeKinds, [&](const content::FrameSpec& f, const Picture& p) {
        const Colour edge = edgeOf(p);
        const Colour face = faceOf(p);
        EXPECT_TRUE(inPalette(edge)) << "edge " << text(edge);
        EXPECT_TRUE(inPalette(face)) << "face " << text(face);
        const auto firstEdge = edges.emplace(f.kind, std::make_pair(edge, f.name)).first->second;
        const auto firstFace = faces.emplace(f.kind, std::make_pair(face, f.name)).first->second;
        EXPECT_EQ(edge, firstEdge.first) << "another edge than " << firstEdge.second;
        EXPECT_EQ(face, firstFace.first) << "another face than " << firstFace.second;
    });
    // The arrows share one shape: an ink tip and a gold body.
    forFramesOf({"arrow-left", "arrow-right"}, [](const content::FrameSpec& f, const Picture& p) {
        EXPECT_EQ(colourAt(p, p.width / 2, p.height / 2), pal::kGold);
        EXPECT_EQ(colourAt(p, f.kind == "arrow-left" ? 1 : p.width - 2, p.height / 2), pal::kInk);
    });
}

TEST(SheetLooks, PressedAndDisabledButtonsTurnGrey)
{
    // The screens show a pressed or disabled button as its own picture tinted grey: a light face
    // turns to a plain grey that stands apart from the normal one, and the caption still reads
    // on it.
    forFramesOf({"button", "row", "icon", "switch-off"}, [](const content::FrameSpec& f, const Picture& p) {
        const Colour face = faceOf(p);
        const Colour grey = tinted(face);
        EXPECT_GE(luminance(face) - luminance(grey), 60) << "face " << text(face);
        EXPECT_LE(std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b}), 16)
            << "the tinted face " << text(grey) << " is no grey";
        if (!f.caption.empty())
        {
            EXPECT_GE(luminance(grey) - luminance(tinted(pal::kInk)), 100) << "the caption fades into its face";
        }
    });
}

TEST(SheetLooks, TheItemPlatesSayWhatTheyGive)
{
    // The item screen's row gives ItemLayer's hearts; a watched video gives one.
    const char* const numerals[] = {"零", "一", "两", "三", "四", "五", "六", "七", "八", "九"};
    struct Row
    {
        const char* plate;
        const char* icon;
        int hearts;
    };
    for (const Row& row : {Row{"main_item_1_name", "main_item_1", ItemLayer::kHeartsPerItem},
                           Row{"main_item_3_name", "main_item_3", 1}})
    {
        SCOPED_TRACE(row.plate);
        const content::FrameSpec* plate = manifests().frame(row.plate);
        const content::FrameSpec* icon = manifests().frame(row.icon);
        ASSERT_NE(plate, nullptr);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(plate->caption, std::string(numerals[row.hearts]) + "颗心");
        EXPECT_EQ(icon->caption, "+" + std::to_string(row.hearts));
    }
}

} // namespace content_test
