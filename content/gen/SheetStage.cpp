// The sprite sheets: every frame drawn at twice its size in points, packed into one picture per
// sheet in a fixed order, with a list in the sprite-sheet format 2.
#include <algorithm>

#include "FrameLooks.h"
#include "PackLayout.h"
#include "Stages.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"

namespace contentgen {

namespace {

// The largest width and height a sheet picture may have, in pixels.
constexpr int kSheetLimit = 2048;
// The gap left after each frame, both across and down.
constexpr int kPadding = 2;

struct Placed
{
    // Frames are stored at their pixel size, twice their size in points, together with their
    // position in the sheet.
    const content::FrameSpec* frame;
    int x = 0, y = 0, w = 0, h = 0;
};

/** Shelves of columns, tallest frames first: a frame goes into the first column it fits below,
 *  else into a new column of the first shelf with room, else onto a new shelf. */
bool pack(std::vector<Placed>& items, int* sheetWidth, int* sheetHeight)
{
    // Sorted by height, then width, from largest to smallest, with ties broken by name, so the
    // same manifest always gives the same layout.
    std::sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        if (a.h != b.h)
            return a.h > b.h;
        if (a.w != b.w)
            return a.w > b.w;
        return a.frame->name < b.frame->name;
    });
    // A column's `used` counts the height already taken, padding included. A shelf's `h` is the
    // height of the frame that opened it, and `x` is where its next column starts.
    struct Column { int x, w, used; };
    struct Shelf { int y, h, x; std::vector<Column> columns; };
    std::vector<Shelf> shelves;
    int height = 0;
    int width = 0;
    for (Placed& item : items)
    {
        bool placed = false;
        for (Shelf& shelf : shelves)
        {
            for (Column& column : shelf.columns)
            {
                // A frame goes into a column only if it is no wider than the column and fits below
                // what is already stacked there.
                if (item.w <= column.w && column.used + item.h <= shelf.h)
                {
                    item.x = column.x;
                    item.y = shelf.y + column.used;
                    column.used += item.h + kPadding;
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
            // If no column has room, a new column opens on this shelf, as long as the sheet stays
            // within the width limit.
            if (shelf.x + item.w <= kSheetLimit && item.h <= shelf.h)
            {
                item.x = shelf.x;
                item.y = shelf.y;
                shelf.columns.push_back(Column{shelf.x, item.w, item.h + kPadding});
                shelf.x += item.w + kPadding;
                placed = true;
                break;
            }
        }
        if (!placed)
        {
            if (item.w > kSheetLimit)
                return false;
            // A new shelf starts at the current bottom, and the frame becomes its first column.
            // For example, 100×60 and 40×20 frames give a shelf 60 high, with the second frame
            // placed at x = 102, y = 0, for a sheet 142 × 60.
            shelves.push_back(Shelf{height, item.h, item.w + kPadding, {Column{0, item.w, item.h + kPadding}}});
            item.x = 0;
            item.y = height;
            height += item.h + kPadding;
        }
        width = std::max(width, item.x + item.w);
    }
    *sheetWidth = width;
    *sheetHeight = height - kPadding;
    // The trailing padding is removed from the height. Only the height is checked here, because
    // each placement above already kept the width within the limit.
    return height - kPadding <= kSheetLimit;
}

std::string rectText(int x, int y, int w, int h)
{
    // Produces the "{{x,y},{w,h}}" text that the list format expects for rectangles.
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}

} // namespace

bool writeSheets(const StageInput& in, PackWriter& out)
{
    const std::vector<std::string> sheets = in.manifests.sheets();
    std::vector<std::unique_ptr<TextPainter>> painters = openPainters(in, in.threads, out);
    if (painters.empty())
        return false;
    for (const std::string& sheet : sheets)
    {
        std::vector<Placed> items;
        for (const content::FrameSpec& f : in.manifests.frames)
        {
            // Frames are drawn at twice their size in points.
            if (f.sheet == sheet)
                items.push_back(Placed{&f, 0, 0, f.width * 2, f.height * 2});
        }
        int width = 0;
        int height = 0;
        if (!pack(items, &width, &height))
        {
            out.fail(sheet + ": the frames do not fit one " + std::to_string(kSheetLimit) + " × " +
                     std::to_string(kSheetLimit) + " picture");
            return false;
        }
        // One slot per frame, so each worker writes only its own index and the vector never grows
        // while the threads run.
        std::vector<Canvas> drawn(items.size(), Canvas(1, 1));
        parallelFor(int(items.size()), int(painters.size()), [&](int i, int worker) {
            drawn[size_t(i)] = drawFrame(in, *items[size_t(i)].frame, *painters[size_t(worker)], out);
        });
        // drawFrame reports its faults through `out`, so this check stops the sheet before
        // anything is written.
        if (out.failed())
            return false;
        Canvas picture(width, height);
        e2d::ValueMap frames;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Placed& p = items[i];
            picture.copyFrom(drawn[i], p.x, p.y);
            e2d::ValueMap frame;
            // Frames are neither trimmed nor rotated, so the source rectangle covers the whole
            // frame and the offset is zero.
            frame["frame"] = e2d::Value(rectText(p.x, p.y, p.w, p.h));
            frame["offset"] = e2d::Value(std::string("{0,0}"));
            frame["rotated"] = e2d::Value(false);
            frame["sourceColorRect"] = e2d::Value(rectText(0, 0, p.w, p.h));
            frame["sourceSize"] = e2d::Value("{" + std::to_string(p.w) + "," + std::to_string(p.h) + "}");
            // Frames are listed under their name with ".png" added.
            frames[p.frame->name + ".png"] = e2d::Value(frame);
        }
        e2d::ValueMap metadata;
        metadata["format"] = e2d::Value(2);
        // The same texture name is written for both texture keys.
        metadata["textureFileName"] = e2d::Value(content::layout::sheetTextureName(sheet));
        metadata["realTextureFileName"] = e2d::Value(content::layout::sheetTextureName(sheet));
        metadata["size"] = e2d::Value("{" + std::to_string(width) + "," + std::to_string(height) + "}");
        e2d::ValueMap root;
        root["frames"] = e2d::Value(frames);
        root["metadata"] = e2d::Value(metadata);
        const std::string xml = e2d::plist::writeXml(e2d::Value(root));
        // The picture is written first, then its list. The function stops at the first failure.
        if (!out.writePng(content::layout::sheetTexture(sheet), picture) ||
            !out.write(content::layout::sheetList(sheet), xml))
            return false;
    }
    return true;
}

} // namespace contentgen
