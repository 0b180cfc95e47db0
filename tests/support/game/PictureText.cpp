#include "support/game/PictureText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace e2d_test {

namespace {

constexpr int kTile = 16;
/** How far a pixel differs from its tile's background to count as a mark. */
constexpr int kInkContrast = 40;
/** How well a glyph's coverage must follow the picture's brightness where it is expected. */
constexpr double kGlyphMatch = 0.55;

/** A mark: one connected set of pixels that differ from their background. */
struct Mark
{
    int minX, minY, maxX, maxY; // inclusive
    int pixels;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

/** The colour over mid grey, so that transparent and opaque pixels compare alike. */
void composite(const std::uint8_t* p, int out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = (p[k] * p[3] + 128 * (255 - p[3])) / 255;
}

/** Brightness of each pixel over mid grey. */
std::vector<float> brightnessOf(const RgbaPicture& picture)
{
    std::vector<float> out(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            int c[3];
            composite(picture.at(x, y), c);
            out[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
                0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
        }
    }
    return out;
}

/** Pixels that differ from the most common colour of their tile: text, borders, shapes. A flat
 *  face or a slow gradient is its tile's background wherever the marks on it are thin. */
std::vector<std::uint8_t> inkOf(const RgbaPicture& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    std::vector<std::uint8_t> ink(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<int> keys;
    for (int ty = 0; ty < h; ty += kTile)
    {
        for (int tx = 0; tx < w; tx += kTile)
        {
            const int x1 = std::min(w, tx + kTile);
            const int y1 = std::min(h, ty + kTile);
            keys.clear();
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    int c[3];
                    composite(picture.at(x, y), c);
                    keys.push_back((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
                }
            }
            std::sort(keys.begin(), keys.end());
            int best = keys[0];
            int bestRun = 0;
            for (size_t i = 0; i < keys.size();)
            {
                size_t j = i;
                while (j < keys.size() && keys[j] == keys[i])
                    ++j;
                if (static_cast<int>(j - i) > bestRun)
                {
                    bestRun = static_cast<int>(j - i);
                    best = keys[i];
                }
                i = j;
            }
            // The background: the mean of the pixels of the most common colour cell.
            long sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    int c[3];
                    composite(picture.at(x, y), c);
                    if (((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4)) == best)
                    {
                        for (int k = 0; k < 3; ++k)
                            sum[k] += c[k];
                        ++count;
                    }
                }
            }
            int background[3];
            for (int k = 0; k < 3; ++k)
                background[k] = static_cast<int>(sum[k] / std::max(1, count));
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    int c[3];
                    composite(picture.at(x, y), c);
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(c[k] - background[k]));
                    ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                        d >= kInkContrast ? 1 : 0;
                }
            }
        }
    }
    return ink;
}

std::vector<Mark> marksOf(const std::vector<std::uint8_t>& ink, int w, int h)
{
    std::vector<Mark> marks;
    std::vector<int> label(ink.size(), -1);
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start)
    {
        if (!ink[static_cast<size_t>(start)] || label[static_cast<size_t>(start)] >= 0)
            continue;
        Mark mark{start % w, start / w, start % w, start / w, 0};
        const int id = static_cast<int>(marks.size());
        stack.assign(1, start);
        label[static_cast<size_t>(start)] = id;
        while (!stack.empty())
        {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w;
            const int y = p / w;
            mark.minX = std::min(mark.minX, x);
            mark.maxX = std::max(mark.maxX, x);
            mark.minY = std::min(mark.minY, y);
            mark.maxY = std::max(mark.maxY, y);
            ++mark.pixels;
            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int q = ny * w + nx;
                    if (ink[static_cast<size_t>(q)] && label[static_cast<size_t>(q)] < 0)
                    {
                        label[static_cast<size_t>(q)] = id;
                        stack.push_back(q);
                    }
                }
            }
        }
        marks.push_back(mark);
    }
    return marks;
}

/** Rows of glyph-sized marks that stand side by side: candidate lines of text. */
std::vector<std::vector<Mark>> linesOf(std::vector<Mark> marks)
{
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [](const Mark& m) {
                                   return m.height() > 64 || m.width() > 64 || m.pixels < 2;
                               }),
                marks.end());
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
        return a.minX != b.minX ? a.minX < b.minX : a.minY < b.minY;
    });
    std::vector<std::vector<Mark>> lines;
    std::vector<Mark> box; // one box per line, in step with `lines`
    for (const Mark& m : marks)
    {
        const int centre = (m.minY + m.maxY) / 2;
        bool placed = false;
        for (size_t i = 0; i < lines.size() && !placed; ++i)
        {
            Mark& b = box[i];
            const int h = b.height();
            if (centre >= b.minY - h / 2 && centre <= b.maxY + h / 2 &&
                m.minX - b.maxX <= std::max(6, h) && m.minX >= b.minX)
            {
                lines[i].push_back(m);
                b.minY = std::min(b.minY, m.minY);
                b.maxY = std::max(b.maxY, m.maxY);
                b.maxX = std::max(b.maxX, m.maxX);
                placed = true;
            }
        }
        if (!placed)
        {
            lines.push_back({m});
            box.push_back(m);
        }
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::vector<Mark>& l) { return l.size() < 3; }),
                lines.end());
    return lines;
}

} // namespace

struct PictureTextFinder::Glyph
{
    int left = 0;   // from the pen
    int top = 0;    // above the baseline
    int width = 0;
    int height = 0;
    long advance = 0; // 26.6
    std::vector<float> coverage;
};

struct PictureTextFinder::Rendered
{
    std::string text;
    int size = 0;
    std::vector<Glyph> glyphs;
};

PictureTextFinder::PictureTextFinder(const std::string& fontFile)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        _error = "FreeType could not start";
        return;
    }
    _library = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0)
    {
        _error = "FreeType cannot read " + fontFile;
        return;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    _face = face;
}

PictureTextFinder::~PictureTextFinder()
{
    for (Rendered* r : _cache)
        delete r;
    if (_face)
        FT_Done_Face(static_cast<FT_Face>(_face));
    if (_library)
        FT_Done_FreeType(static_cast<FT_Library>(_library));
}

const PictureTextFinder::Rendered& PictureTextFinder::render(const std::string& text, int pixelSize)
{
    for (Rendered* r : _cache)
    {
        if (r->size == pixelSize && r->text == text)
            return *r;
    }
    auto* rendered = new Rendered();
    rendered->text = text;
    rendered->size = pixelSize;
    auto face = static_cast<FT_Face>(_face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    for (unsigned char c : text)
    {
        Glyph glyph;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0)
        {
            const FT_GlyphSlot slot = face->glyph;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(slot->bitmap.width);
            glyph.height = static_cast<int>(slot->bitmap.rows);
            glyph.advance = slot->advance.x;
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
            for (int row = 0; row < glyph.height; ++row)
            {
                for (int col = 0; col < glyph.width; ++col)
                    glyph.coverage[static_cast<size_t>(row * glyph.width + col)] =
                        slot->bitmap.buffer[row * std::abs(slot->bitmap.pitch) + col] / 255.0f;
            }
        }
        rendered->glyphs.push_back(glyph);
    }
    _cache.push_back(rendered);
    return *rendered;
}

namespace {

/** The normalised correlation of a glyph's coverage with the picture's brightness at (x, y),
 *  whichever way round the ink is (dark on light or light on dark); 0 off the picture or on a
 *  flat patch. */
double glyphMatch(const std::vector<float>& brightness, int w, int h, const std::vector<float>& coverage,
                  int gw, int gh, int x, int y)
{
    if (gw <= 0 || gh <= 0 || x < 0 || y < 0 || x + gw > w || y + gh > h)
        return 0.0;
    const double n = double(gw) * gh;
    double sp = 0, sq = 0, spp = 0, sqq = 0, spq = 0;
    for (int row = 0; row < gh; ++row)
    {
        const float* p = &brightness[static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        const float* q = &coverage[static_cast<size_t>(row) * static_cast<size_t>(gw)];
        for (int col = 0; col < gw; ++col)
        {
            sp += p[col];
            sq += q[col];
            spp += double(p[col]) * p[col];
            sqq += double(q[col]) * q[col];
            spq += double(p[col]) * q[col];
        }
    }
    const double vp = spp - sp * sp / n;
    const double vq = sqq - sq * sq / n;
    if (vp < 1e-6 * n || vq < 1e-9)
        return 0.0;
    return std::fabs((spq - sp * sq / n) / std::sqrt(vp * vq));
}

} // namespace

PixelBox PictureTextFinder::find(const RgbaPicture& picture, const std::string& text)
{
    PixelBox found;
    if (!_face || picture.width <= 0 || text.size() < 3)
        return found;
    const int w = picture.width;
    const int h = picture.height;
    const std::vector<float> brightness = brightnessOf(picture);
    const std::vector<std::vector<Mark>> lines = linesOf(marksOf(inkOf(picture), w, h));
    for (const std::vector<Mark>& line : lines)
    {
        int top = line[0].minY, bottom = line[0].maxY;
        for (const Mark& m : line)
        {
            top = std::min(top, m.minY);
            bottom = std::max(bottom, m.maxY);
        }
        const int lineHeight = bottom - top + 1;
        // A line of this height holds glyphs of about this many pixels.
        const int smallest = std::max(6, lineHeight * 5 / 10);
        const int largest = std::max(smallest, lineHeight * 16 / 10 + 1);
        for (int size = smallest; size <= largest; ++size)
        {
            const Rendered& r = render(text, size);
            const Glyph& first = r.glyphs[0];
            if (first.width == 0)
                continue;
            for (const Mark& anchor : line)
            {
                // Only a mark of the first glyph's size can be where the text starts.
                if (std::abs(anchor.width() - first.width) > 2 || std::abs(anchor.height() - first.height) > 2)
                    continue;
                for (int ay = -1; ay <= 1; ++ay)
                {
                    for (int ax = -1; ax <= 1; ++ax)
                    {
                        const int baseline = anchor.minY + ay + first.top;
                        long pen = long(anchor.minX + ax - first.left) * 64;
                        int driftX = 0, driftY = 0, matched = 0, tried = 0;
                        int minX = w, minY = h, maxX = -1, maxY = -1;
                        for (const Glyph& g : r.glyphs)
                        {
                            if (g.width > 0 && g.height > 0)
                            {
                                ++tried;
                                const int gx = int(pen >> 6) + g.left + driftX;
                                const int gy = baseline - g.top + driftY;
                                double best = 0.0;
                                int bestDx = 0, bestDy = 0;
                                for (int dy = -1; dy <= 1; ++dy)
                                {
                                    for (int dx = -2; dx <= 2; ++dx)
                                    {
                                        const double m = glyphMatch(brightness, w, h, g.coverage, g.width,
                                                                    g.height, gx + dx, gy + dy);
                                        if (m > best)
                                        {
                                            best = m;
                                            bestDx = dx;
                                            bestDy = dy;
                                        }
                                    }
                                }
                                if (best >= kGlyphMatch)
                                {
                                    ++matched;
                                    driftX += bestDx;
                                    driftY += bestDy;
                                    minX = std::min(minX, gx + bestDx);
                                    minY = std::min(minY, gy + bestDy);
                                    maxX = std::max(maxX, gx + bestDx + g.width);
                                    maxY = std::max(maxY, gy + bestDy + g.height);
                                }
                                // Two misses end the try: the text allows one glyph lost in noise.
                                if (tried - matched > 1)
                                    break;
                            }
                            pen += g.advance;
                        }
                        int glyphs = 0;
                        for (const Glyph& g : r.glyphs)
                            glyphs += g.width > 0 && g.height > 0 ? 1 : 0;
                        if (matched >= glyphs - 1 && matched >= 3)
                        {
                            found = PixelBox{minX, minY, maxX - minX, maxY - minY};
                            return found;
                        }
                    }
                }
            }
        }
    }
    return found;
}

} // namespace e2d_test
