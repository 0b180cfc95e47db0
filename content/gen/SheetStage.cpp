// The sprite sheets: every frame drawn at twice its size in points, packed into one picture per
// sheet in a fixed order, with a list in the sprite-sheet format 2.
#include <algorithm>

#include "Drawings.h"
#include "PackLayout.h"
#include "Stages.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"

namespace contentgen {

namespace {

constexpr int kSheetLimit = 2048;
constexpr int kPadding = 2;

struct Placed
{
    const content::FrameSpec* frame;
    int x = 0, y = 0, w = 0, h = 0;
};

/** Shelves of columns, tallest frames first: a frame goes into the first column it fits below,
 *  else into a new column of the first shelf with room, else onto a new shelf. */
bool pack(std::vector<Placed>& items, int* sheetWidth, int* sheetHeight)
{
    std::sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        if (a.h != b.h)
            return a.h > b.h;
        if (a.w != b.w)
            return a.w > b.w;
        return a.frame->name < b.frame->name;
    });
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
            shelves.push_back(Shelf{height, item.h, item.w + kPadding, {Column{0, item.w, item.h + kPadding}}});
            item.x = 0;
            item.y = height;
            height += item.h + kPadding;
        }
        width = std::max(width, item.x + item.w);
    }
    *sheetWidth = width;
    *sheetHeight = height - kPadding;
    return height - kPadding <= kSheetLimit;
}

const content::PictureSpec* pictureNamed(const content::PackManifests& m, const std::string& file)
{
    for (const content::PictureSpec& p : m.pictures)
    {
        if (p.file == file)
            return &p;
    }
    return nullptr;
}

void drawCaption(Canvas& c, const std::string& caption, const Colour& plate, TextPainter& text, Rgba ink)
{
    if (!caption.empty())
        text.drawCentred(c, caption, c.width() / 2, c.height() / 2, c.height() * 3 / 5,
                         c.width() * 17 / 20, c.height() * 9 / 10, ink);
    (void)plate;
}

/** The frame's picture at its pixel size. */
Canvas drawFrame(const StageInput& in, const content::FrameSpec& f, TextPainter& text)
{
    const int w = f.width * 2;
    const int h = f.height * 2;
    Canvas c(w, h);
    const Colour colour = content::PictureColours::hashed(f.name);
    const Colour dark = scaled(colour, 6, 10);
    const Rgba ink = rgba(inkFor(colour));
    const int border = std::max(2, std::min(w, h) / 24);
    const std::string& kind = f.kind;
    if (kind == "back")
        drawBackground(c, colour, f.caption, text);
    else if (kind == "button" || kind == "plate")
    {
        c.fillRoundRect(0, 0, w, h, h / 4, rgba(dark));
        c.fillRoundRect(border, border, w - 2 * border, h - 2 * border, h / 4, rgba(colour));
        drawCaption(c, f.caption, colour, text, ink);
    }
    else if (kind == "toggle-on")
    {
        c.fillRoundRect(0, 0, w, h, h / 4, ink);
        c.fillRoundRect(border, border, w - 2 * border, h - 2 * border, h / 4, rgba(colour));
        drawCaption(c, f.caption, colour, text, ink);
    }
    else if (kind == "toggle-off")
    {
        const Colour grey{96, 96, 96};
        c.fillRoundRect(0, 0, w, h, h / 4, rgba(Colour{64, 64, 64}));
        c.fillRoundRect(border, border, w - 2 * border, h - 2 * border, h / 4, rgba(grey));
        drawCaption(c, f.caption, grey, text, rgba(Colour{176, 176, 176}));
    }
    else if (kind == "arrow-left")
        c.fillPolygon({w - 1, 0, w - 1, h, 0, h / 2}, rgba(colour));
    else if (kind == "arrow-right")
        c.fillPolygon({0, 0, w, h / 2, 0, h}, rgba(colour));
    else if (kind == "arrow-down")
        c.fillPolygon({0, 0, w, 0, w / 2, h}, rgba(colour));
    else if (kind == "panel" || kind == "window" || kind == "textbox")
    {
        const Colour face = kind == "panel" ? colour : Colour{250, 250, 244};
        c.fillRect(0, 0, w, h, rgba(dark, 240));
        c.fillRect(border, border, w - 2 * border, h - 2 * border, rgba(face, kind == "panel" ? 230 : 240));
        if (kind == "panel")
        {
            // Its name small in a corner, so a screen shot tells which panel is where.
            text.drawAt(c, f.name, border * 2, border * 2, std::max(10, std::min(24, h / 8)), rgba(inkFor(face)));
            if (!f.caption.empty())
                text.drawCentred(c, f.caption, w / 2, h / 2, std::min(h / 5, 64), w * 8 / 10, h / 3,
                                 rgba(inkFor(face)));
        }
    }
    else if (kind == "title")
    {
        c.fillRoundRect(0, 0, w, h, h / 3, rgba(Colour{250, 246, 236}, 220));
        drawCaption(c, f.caption, Colour{250, 246, 236}, text, rgba(Colour{40, 32, 24}));
    }
    else if (kind == "lock")
    {
        c.fillRect(0, 0, w, h, rgba(Colour{90, 90, 96}));
        c.strokeRect(0, 0, w, h, border, rgba(Colour{60, 60, 64}));
        c.fillEllipse(w / 2, h * 2 / 5, w / 6, h / 8, rgba(Colour{200, 200, 200}));
        c.fillEllipse(w / 2, h * 2 / 5, w / 10, h / 12, rgba(Colour{90, 90, 96}));
        c.fillRect(w / 4, h * 2 / 5, w / 2, h / 3, rgba(Colour{200, 200, 200}));
    }
    else if (kind == "logo")
    {
        c.fillRoundRect(0, 0, w, h, h / 5, rgba(colour, 235));
        c.fillRoundRect(border * 2, border * 2, w - 4 * border, h - 4 * border, h / 6, rgba(dark, 235));
        drawCaption(c, f.caption, dark, text, rgba(inkFor(dark)));
    }
    else if (kind == "icon")
    {
        c.fillEllipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, rgba(dark));
        c.fillEllipse(w / 2, h / 2, w / 2 - 1 - border, h / 2 - 1 - border, rgba(colour));
        drawCaption(c, f.caption, colour, text, ink);
    }
    else if (kind == "gauge-empty" || kind == "gauge-full")
    {
        const Colour face = kind == "gauge-full" ? colour : Colour{48, 48, 56};
        c.fillRoundRect(0, 0, w, h, h / 2, rgba(Colour{24, 24, 28}));
        c.fillRoundRect(border, border, w - 2 * border, h - 2 * border, h / 2, rgba(face));
    }
    else if (kind == "mascot")
    {
        // A cloaked figure with one eye turned to its right and a foot on that side: a mirrored
        // stencil shows at once.
        drawFigure(c, "cloak", colour);
        c.fillEllipse(w * 3 / 5, h / 4, w / 8, h / 12, rgba(Colour{255, 255, 255}));
        c.fillEllipse(w * 3 / 5 + w / 20, h / 4, w / 20, h / 20, rgba(Colour{0, 0, 0}));
        c.fillRect(w * 3 / 5, h - h / 10, w * 2 / 5, h / 10, rgba(dark));
    }
    else if (kind == "light")
    {
        const int index = f.name.back() - '0';
        c.glow(w / 2, h / 2, std::min(w, h) * (2 + index) / 10, rgba(Colour{255, 250, 200}));
    }
    else if (kind == "scrollbar" || kind == "slider")
    {
        const Colour face = kind == "slider" ? Colour{230, 230, 230} : Colour{80, 80, 90};
        c.fillRoundRect(0, 0, w, h, w / 2, rgba(face));
    }
    else if (kind == "thumbnail")
    {
        const content::PictureSpec* still = pictureNamed(in.manifests, f.caption);
        Canvas picture(still->width, still->height);
        drawStill(picture, in.colours.colourOf(still->file), still->label, text);
        const int factor = std::max(1, still->width / w);
        const int top = std::max(0, (still->height - h * factor) / 2);
        c.copyFrom(picture.shrink(0, top, w, h, factor), 0, 0);
        c.strokeRect(0, 0, w, h, border, rgba(Colour{255, 255, 255}));
    }
    return c;
}

std::string rectText(int x, int y, int w, int h)
{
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
        std::vector<Canvas> drawn(items.size(), Canvas(1, 1));
        parallelFor(int(items.size()), int(painters.size()), [&](int i, int worker) {
            drawn[size_t(i)] = drawFrame(in, *items[size_t(i)].frame, *painters[size_t(worker)]);
        });
        Canvas picture(width, height);
        e2d::ValueMap frames;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Placed& p = items[i];
            picture.copyFrom(drawn[i], p.x, p.y);
            e2d::ValueMap frame;
            frame["frame"] = e2d::Value(rectText(p.x, p.y, p.w, p.h));
            frame["offset"] = e2d::Value(std::string("{0,0}"));
            frame["rotated"] = e2d::Value(false);
            frame["sourceColorRect"] = e2d::Value(rectText(0, 0, p.w, p.h));
            frame["sourceSize"] = e2d::Value("{" + std::to_string(p.w) + "," + std::to_string(p.h) + "}");
            frames[p.frame->name + ".png"] = e2d::Value(frame);
        }
        e2d::ValueMap metadata;
        metadata["format"] = e2d::Value(2);
        metadata["textureFileName"] = e2d::Value(content::layout::sheetTextureName(sheet));
        metadata["realTextureFileName"] = e2d::Value(content::layout::sheetTextureName(sheet));
        metadata["size"] = e2d::Value("{" + std::to_string(width) + "," + std::to_string(height) + "}");
        e2d::ValueMap root;
        root["frames"] = e2d::Value(frames);
        root["metadata"] = e2d::Value(metadata);
        const std::string xml = e2d::plist::writeXml(e2d::Value(root));
        if (!out.writePng(content::layout::sheetTexture(sheet), picture) ||
            !out.write(content::layout::sheetList(sheet), xml))
            return false;
    }
    return true;
}

} // namespace contentgen
