/*
 * Lays pictures left to right in one row, each cut to its non-transparent bounding box when
 * trimming is on and turned a quarter clockwise when asked. For each picture it keeps both a
 * stored pixel copy and a placed frame. imagePixels and png assemble the row from the stored
 * copies, list describes the placed frames in one of four layouts, and write saves the PNG and
 * then the XML list. The sheet grows with each add, so every picture must be added before these
 * are read.
 */
#include "support/SheetWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/io/Plist.h"
#include "support/ImageWriters.h"

namespace e2d_test {

namespace {

// %g keeps numbers short: 16.0f is written "16" and 2.5f "2.5", so pointText(16, 2.5) gives
// "{16,2.5}".
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string pointText(float x, float y)
{
    return "{" + number(x) + "," + number(y) + "}";
}

// The result nests two points, e.g. rectText(6, 0, 4, 3) is "{{6,0},{4,3}}".
std::string rectText(float x, float y, float w, float h)
{
    return "{" + pointText(x, y) + "," + pointText(w, h) + "}";
}

} // namespace

void SheetWriter::add(const SheetPicture& picture)
{
    // The opaque box: columns [left, right), rows [top, bottom).
    int left = 0, top = 0, right = picture.width, bottom = picture.height;
    // The box starts inverted (left at the width, right at 0) so the first visible pixel sets all
    // four sides.
    if (_trim)
    {
        left = picture.width;
        top = picture.height;
        right = bottom = 0;
        for (int y = 0; y < picture.height; ++y)
        {
            for (int x = 0; x < picture.width; ++x)
            {
                // Only alpha 0 counts as transparent; alpha 1 already widens the box.
                if (picture.rgba[static_cast<size_t>((y * picture.width + x) * 4 + 3)] == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        if (right <= left || bottom <= top)
        {
            // Nothing opaque: one transparent pixel stands for it.
            left = top = 0;
            right = bottom = 1;
        }
    }
    const int w = right - left;
    const int h = bottom - top;

    Stored stored;
    // Rotated pictures swap sides in storage: a 10x4 trimmed box is stored 4 wide and 10 high.
    stored.width = picture.rotated ? h : w;
    stored.height = picture.rotated ? w : h;
    // A one-pixel transparent gap follows each picture. After a 5-wide picture at 0, _width is 5
    // and the next one starts at x = 6.
    stored.x = _width == 0 ? 0 : _width + 1;
    stored.aliases = picture.aliases;
    stored.rgba.resize(static_cast<size_t>(stored.width * stored.height * 4));
    for (int row = 0; row < stored.height; ++row)
    {
        for (int column = 0; column < stored.width; ++column)
        {
            // Turned clockwise: the stored row r, column c holds the picture's row h-1-c,
            // column r.
            const int sx = left + (picture.rotated ? row : column);
            const int sy = top + (picture.rotated ? h - 1 - column : row);
            const size_t from = static_cast<size_t>((sy * picture.width + sx) * 4);
            const size_t to = static_cast<size_t>((row * stored.width + column) * 4);
            std::copy_n(&picture.rgba[from], 4, &stored.rgba[to]);
        }
    }

    PlacedFrame placed;
    placed.name = picture.name;
    // The rect's origin is in stored coordinates, with y always 0 because every picture sits in
    // the one row. Its size stays the trimmed upright w and h even when rotated.
    placed.rect = e2d::Rect(static_cast<float>(stored.x), 0.0f, static_cast<float>(w),
                            static_cast<float>(h));
    placed.rotated = picture.rotated;
    // A 10x10 picture with box left 6, top 0, w 4, h 4 gets offset (6+2-5, 5-(0+2)) = (3, 3):
    // right of and above the centre, with y up.
    placed.offset = e2d::Vec2(left + w / 2.0f - picture.width / 2.0f,
                              picture.height / 2.0f - (top + h / 2.0f));
    placed.originalSize = e2d::Size(static_cast<float>(picture.width),
                                    static_cast<float>(picture.height));

    // _width ends at the last picture's right edge, with no trailing gap. _height is the tallest
    // stored height, so shorter pictures leave transparent rows below them.
    _width = stored.x + stored.width;
    _height = std::max(_height, stored.height);
    _stored.push_back(std::move(stored));
    _placed.push_back(placed);
}

Bytes SheetWriter::imagePixels() const
{
    // Zero-filled, so gaps and the area under shorter pictures stay transparent black.
    Bytes pixels(static_cast<size_t>(_width * _height * 4), 0);
    for (const Stored& stored : _stored)
    {
        for (int row = 0; row < stored.height; ++row)
        {
            // Stored row r lands on sheet row r from column x, so every picture is top-aligned.
            std::copy_n(&stored.rgba[static_cast<size_t>(row * stored.width * 4)],
                        stored.width * 4,
                        &pixels[static_cast<size_t>((row * _width + stored.x) * 4)]);
        }
    }
    return pixels;
}

Bytes SheetWriter::png() const
{
    // An empty sheet is written as one transparent 1x1 pixel rather than a 0x0 image.
    return writePng(std::max(_width, 1), std::max(_height, 1), 4,
                    _width > 0 ? imagePixels() : Bytes(4, 0));
}

// Frames are keyed by name, so a later picture with a repeated name replaces the earlier entry.
// Format 0 writes numbers, formats 1 and 2 write brace strings, and every other format value
// writes the sprite layout with aliases.
e2d::ValueMap SheetWriter::list(int format, const std::string& textureFileName) const
{
    e2d::ValueMap frames;
    for (size_t i = 0; i < _placed.size(); ++i)
    {
        const PlacedFrame& f = _placed[i];
        e2d::ValueMap frame;
        const float x = f.rect.origin.x, y = f.rect.origin.y;
        const float w = f.rect.size.width, h = f.rect.size.height;
        switch (format)
        {
        case 0:
            frame["x"] = e2d::Value(x);
            frame["y"] = e2d::Value(y);
            frame["width"] = e2d::Value(w);
            frame["height"] = e2d::Value(h);
            frame["offsetX"] = e2d::Value(f.offset.x);
            frame["offsetY"] = e2d::Value(f.offset.y);
            // Only the original sizes are written as integers; the other values stay floats.
            frame["originalWidth"] = e2d::Value(static_cast<int>(f.originalSize.width));
            frame["originalHeight"] = e2d::Value(static_cast<int>(f.originalSize.height));
            break;
        case 1:
        case 2:
            frame["frame"] = e2d::Value(rectText(x, y, w, h));
            frame["offset"] = e2d::Value(pointText(f.offset.x, f.offset.y));
            frame["sourceSize"] = e2d::Value(pointText(f.originalSize.width, f.originalSize.height));
            // Format 2 alone records the rotation; format 1 has no rotated key.
            if (format == 2)
                frame["rotated"] = e2d::Value(f.rotated);
            break;
        default:
        {
            frame["spriteSize"] = e2d::Value(pointText(w, h));
            frame["spriteOffset"] = e2d::Value(pointText(f.offset.x, f.offset.y));
            frame["spriteSourceSize"] =
                e2d::Value(pointText(f.originalSize.width, f.originalSize.height));
            // The size of the stored region, which readers ignore in favour of spriteSize.
            const float regionW = f.rotated ? h : w, regionH = f.rotated ? w : h;
            frame["textureRect"] = e2d::Value(rectText(x, y, regionW, regionH));
            frame["textureRotated"] = e2d::Value(f.rotated);
            e2d::ValueVector aliases;
            // Aliases come from the Stored entry at the same index, since add pushes onto _stored
            // and _placed together.
            for (const std::string& alias : _stored[i].aliases)
                aliases.emplace_back(alias);
            frame["aliases"] = e2d::Value(aliases);
            break;
        }
        }
        frames[f.name] = e2d::Value(frame);
    }

    e2d::ValueMap metadata;
    metadata["format"] = e2d::Value(format);
    if (!textureFileName.empty())
        metadata["textureFileName"] = e2d::Value(textureFileName);

    e2d::ValueMap root;
    root["frames"] = e2d::Value(frames);
    root["metadata"] = e2d::Value(metadata);
    return root;
}

bool SheetWriter::writeBytes(const std::string& path, const Bytes& bytes)
{
    // A folder that cannot be made is ignored through ec and shows up instead as the stream
    // failing below.
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // good() after the write reports both a file that could not be opened and a failed write.
    return out.good();
}

bool SheetWriter::writeList(const std::string& path, const e2d::ValueMap& list)
{
    const std::string text = e2d::plist::writeXml(e2d::Value(list));
    // An empty XML text counts as a failed conversion, and no file is written.
    return !text.empty() && writeBytes(path, Bytes(text.begin(), text.end()));
}

bool SheetWriter::write(const std::string& listPath, const std::string& imagePath, int format,
                        const std::string& textureFileName) const
{
    // The image is written first; if it fails the list is never written, and if the list fails the
    // PNG stays on disk.
    return writeBytes(imagePath, png()) && writeList(listPath, list(format, textureFileName));
}

} // namespace e2d_test
