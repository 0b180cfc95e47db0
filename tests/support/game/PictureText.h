#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/RgbaPicture.h"

namespace e2d_test {

/** A rectangle of a picture in pixels, from its top left. */
struct PixelBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

/**
 * Looks for a line of text printed into a picture in one TrueType face, whatever its size,
 * place and colours: lines of glyph-sized marks are found on the picture's local background,
 * then the text's glyphs, rendered at the sizes the line's height allows, are matched one after
 * the other along it (each may sit a pixel or two off, as rounded pens put them). Meant for
 * short Latin texts such as file names, which no picture should show.
 */
class PictureTextFinder
{
public:
    explicit PictureTextFinder(const std::string& fontFile);
    ~PictureTextFinder();
    PictureTextFinder(const PictureTextFinder&) = delete;
    PictureTextFinder& operator=(const PictureTextFinder&) = delete;

    /** False when the face cannot be read; `error` says why. */
    bool ready() const { return _face != nullptr; }
    const std::string& error() const { return _error; }

    /** Where the text stands in the picture (its glyphs' box), or an empty box. */
    PixelBox find(const RgbaPicture& picture, const std::string& text);

private:
    struct Glyph
    {
        int left = 0; // from the pen
        int top = 0;  // above the baseline
        int width = 0;
        int height = 0;
        long advance = 0; // 26.6
        std::vector<float> coverage;
    };
    const Glyph& glyph(char32_t code, int pixelSize);
    int tallestGlyph(const std::string& text, int pixelSize);
    /** The text's glyphs matched one after the other from the pen's start on the baseline. */
    PixelBox follow(const std::vector<float>& brightness, int w, int h, const std::string& text, int size,
                    int left, int baseline);

    void* _library = nullptr;
    void* _face = nullptr;
    std::string _error;
    std::map<std::uint64_t, std::unique_ptr<Glyph>> _glyphs;
};

} // namespace e2d_test
