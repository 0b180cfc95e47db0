#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/math/Rect.h"
#include "support/ContainerWriters.h"

namespace e2d_test {

/** One picture of a sheet: RGBA rows, top row first. */
struct SheetPicture
{
    std::string name;
    int width = 0;
    int height = 0;
    Bytes rgba;
    /** Stored in the image turned a quarter clockwise. */
    bool rotated = false;
    /** Other names for the frame (written by format 3 only). */
    std::vector<std::string> aliases;
};

/** Where the writer put a picture, in the list's own terms (pixels). */
struct PlacedFrame
{
    std::string name;
    /** Origin of the stored region in the image and the trimmed picture's upright size. */
    e2d::Rect rect;
    bool rotated = false;
    /** Centre of the trimmed picture relative to the centre of the untrimmed one, y up. */
    e2d::Vec2 offset;
    e2d::Size originalSize;
};

/**
 * Packs pictures into one PNG and describes them in a sprite-frame list of format 0 to 3, as the
 * sheet tools do: transparent margins are cut (the trim offset and untrimmed size keep the
 * picture's place) and chosen pictures are stored turned clockwise. Pictures sit side by side in
 * one row with a transparent pixel between them. No GoogleTest: the benchmarks use it too.
 */
class SheetWriter
{
public:
    /** Trimming is on unless switched off before the first add. */
    void setTrimming(bool trim) { _trim = trim; }
    void add(const SheetPicture& picture);

    /** The packed image: RGBA rows, top row first. */
    int imageWidth() const { return _width; }
    int imageHeight() const { return _height; }
    Bytes imagePixels() const;
    Bytes png() const;

    /** The list of the given format; "metadata" holds the format and, when not empty, the
     *  texture file name. */
    e2d::ValueMap list(int format, const std::string& textureFileName = std::string()) const;
    /** The frames in the order added. */
    const std::vector<PlacedFrame>& placed() const { return _placed; }

    /** Writes the list as XML at `listPath` and the PNG at `imagePath` (folders made as needed);
     *  false when a file cannot be written. */
    bool write(const std::string& listPath, const std::string& imagePath, int format,
               const std::string& textureFileName = std::string()) const;
    /** Writes a property list (XML) of the map at `path`. */
    static bool writeList(const std::string& path, const e2d::ValueMap& list);
    /** Writes bytes at `path`, making its folder; false on failure. */
    static bool writeBytes(const std::string& path, const Bytes& bytes);

private:
    struct Stored
    {
        int x = 0;
        int width = 0;
        int height = 0;
        Bytes rgba;
        std::vector<std::string> aliases;
    };

    bool _trim = true;
    int _width = 0;
    int _height = 0;
    std::vector<Stored> _stored;
    std::vector<PlacedFrame> _placed;
};

} // namespace e2d_test
