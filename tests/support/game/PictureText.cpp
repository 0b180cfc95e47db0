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
/** How well the whole line of found glyphs must: chance matches of single glyphs on other
 *  strokes fall far below it, printed names stay well above. */
constexpr double kLineMatch = 0.5;
/** The same for the start of a name cut by the picture's edge, which has fewer glyphs to tell. */
constexpr double kCutLineMatch = 0.75;

/** A mark: one connected set of pixels that differ from their background. */
struct Mark
{
    int minX, minY, maxX, maxY; // inclusive
    int pixels;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

/** Each pixel's colour over mid grey, so that transparent and opaque pixels compare alike. */
std::vector<std::uint8_t> compositeOf(const RgbaPicture& picture)
{
    std::vector<std::uint8_t> out(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    for (size_t i = 0; i < out.size() / 3; ++i)
    {
        const std::uint8_t* p = &picture.rgba[i * 4];
        for (int k = 0; k < 3; ++k)
            out[i * 3 + static_cast<size_t>(k)] = static_cast<std::uint8_t>((p[k] * p[3] + 128 * (255 - p[3])) / 255);
    }
    return out;
}

std::vector<float> brightnessOf(const std::vector<std::uint8_t>& colours)
{
    std::vector<float> out(colours.size() / 3);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.299f * colours[i * 3] + 0.587f * colours[i * 3 + 1] + 0.114f * colours[i * 3 + 2];
    return out;
}

/** Pixels that differ from the most common colour of their tile: text, borders, shapes. A flat
 *  face or a slow gradient is its tile's background wherever the marks on it are thin. */
std::vector<std::uint8_t> inkOf(const std::vector<std::uint8_t>& colours, int w, int h)
{
    std::vector<std::uint8_t> ink(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto keyOf = [&](size_t i) {
        return (colours[i * 3] >> 4) << 8 | (colours[i * 3 + 1] >> 4) << 4 | (colours[i * 3 + 2] >> 4);
    };
    std::vector<std::pair<int, int>> counts; // colour cell, pixels
    for (int ty = 0; ty < h; ty += kTile)
    {
        for (int tx = 0; tx < w; tx += kTile)
        {
            const int x1 = std::min(w, tx + kTile);
            const int y1 = std::min(h, ty + kTile);
            counts.clear();
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    const int key = keyOf(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x));
                    auto it = std::find_if(counts.begin(), counts.end(),
                                           [key](const std::pair<int, int>& c) { return c.first == key; });
                    if (it == counts.end())
                        counts.emplace_back(key, 1);
                    else
                        ++it->second;
                }
            }
            const int best = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                 return a.second < b.second;
                             })->first;
            // The background: the mean of the pixels of the most common colour cell.
            long sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                    if (keyOf(i) == best)
                    {
                        for (int k = 0; k < 3; ++k)
                            sum[k] += colours[i * 3 + static_cast<size_t>(k)];
                        ++count;
                    }
                }
            }
            for (int y = ty; y < y1; ++y)
            {
                for (int x = tx; x < x1; ++x)
                {
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(int(colours[i * 3 + static_cast<size_t>(k)]) - int(sum[k] / count)));
                    ink[i] = d >= kInkContrast ? 1 : 0;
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
                               [](const std::vector<Mark>& l) { return l.size() < 2; }),
                lines.end());
    return lines;
}

} // namespace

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
    if (_face)
        FT_Done_Face(static_cast<FT_Face>(_face));
    if (_library)
        FT_Done_FreeType(static_cast<FT_Library>(_library));
}

const PictureTextFinder::Glyph& PictureTextFinder::glyph(char32_t code, int pixelSize)
{
    const std::uint64_t key = std::uint64_t(code) << 16 | std::uint64_t(pixelSize);
    auto found = _glyphs.find(key);
    if (found != _glyphs.end())
        return *found->second;
    std::unique_ptr<Glyph> glyph(new Glyph());
    auto face = static_cast<FT_Face>(_face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) == 0)
    {
        const FT_GlyphSlot slot = face->glyph;
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int>(slot->bitmap.width);
        glyph->height = static_cast<int>(slot->bitmap.rows);
        glyph->advance = slot->advance.x;
        glyph->coverage.resize(static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->height));
        for (int row = 0; row < glyph->height; ++row)
        {
            for (int col = 0; col < glyph->width; ++col)
                glyph->coverage[static_cast<size_t>(row * glyph->width + col)] =
                    slot->bitmap.buffer[row * std::abs(slot->bitmap.pitch) + col] / 255.0f;
        }
    }
    return *_glyphs.emplace(key, std::move(glyph)).first->second;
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

int PictureTextFinder::tallestGlyph(const std::string& text, int pixelSize)
{
    int tallest = 0;
    for (unsigned char c : text)
        tallest = std::max(tallest, glyph(c, pixelSize).height);
    return tallest;
}

PixelBox PictureTextFinder::follow(const std::vector<float>& brightness, int w, int h, const std::string& text,
                                   int size, int left, int baseline)
{
    long pen = long(left - glyph(static_cast<unsigned char>(text[0]), size).left) * 64;
    int driftX = 0, driftY = 0, matched = 0, tried = 0;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    struct Placed
    {
        const Glyph* glyph;
        int x, y;
    };
    std::vector<Placed> placed;
    bool cut = false;
    for (unsigned char c : text)
    {
        const Glyph& g = glyph(c, size);
        if (g.width > 0 && g.height > 0)
        {
            const int gx = int(pen >> 6) + g.left + driftX;
            const int gy = baseline - g.top + driftY;
            // A picture narrower than its name cuts it: the glyphs up to its edge tell.
            if (gx + g.width > w)
            {
                cut = true;
                break;
            }
            ++tried;
            double best = 0.0;
            int bestDx = 0, bestDy = 0;
            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const double m = glyphMatch(brightness, w, h, g.coverage, g.width, g.height, gx + dx, gy + dy);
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
                placed.push_back(Placed{&g, gx + bestDx, gy + bestDy});
                minX = std::min(minX, gx + bestDx);
                minY = std::min(minY, gy + bestDy);
                maxX = std::max(maxX, gx + bestDx + g.width);
                maxY = std::max(maxY, gy + bestDy + g.height);
            }
            // Two misses end the try: the text allows one glyph lost in noise.
            if (tried - matched > 1)
                return PixelBox();
        }
        pen += g.advance;
    }
    // A whole name may have lost one glyph in noise; a cut one must show its first glyphs all.
    if (cut ? (matched < 2 || matched < tried) : (matched < 3 || matched < tried - 1))
        return PixelBox();
    // The whole line as the glyphs were found must explain the picture there: stray strokes of
    // other words or shapes between the glyphs make it a chance match.
    const int x0 = std::max(0, minX - 2), y0 = std::max(0, minY - 2);
    const int bw = std::min(w, maxX + 2) - x0, bh = std::min(h, maxY + 2) - y0;
    std::vector<float> line(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0.0f);
    for (const Placed& p : placed)
    {
        for (int row = 0; row < p.glyph->height; ++row)
        {
            for (int col = 0; col < p.glyph->width; ++col)
            {
                const int x = p.x + col - x0, y = p.y + row - y0;
                if (x >= 0 && y >= 0 && x < bw && y < bh)
                {
                    float& v = line[static_cast<size_t>(y) * static_cast<size_t>(bw) + static_cast<size_t>(x)];
                    v = std::min(1.0f, v + p.glyph->coverage[static_cast<size_t>(row * p.glyph->width + col)]);
                }
            }
        }
    }
    if (glyphMatch(brightness, w, h, line, bw, bh, x0, y0) < (cut ? kCutLineMatch : kLineMatch))
        return PixelBox();
    return PixelBox{minX, minY, maxX - minX, maxY - minY};
}

PixelBox PictureTextFinder::find(const RgbaPicture& picture, const std::string& text)
{
    if (!_face || picture.width <= 0 || text.size() < 3)
        return PixelBox();
    const int w = picture.width;
    const int h = picture.height;
    const std::vector<std::uint8_t> colours = compositeOf(picture);
    const std::vector<float> brightness = brightnessOf(colours);
    for (const std::vector<Mark>& line : linesOf(marksOf(inkOf(colours, w, h), w, h)))
    {
        int top = line[0].minY, bottom = line[0].maxY;
        int tallestMark = 0;
        for (const Mark& m : line)
        {
            top = std::min(top, m.minY);
            bottom = std::max(bottom, m.maxY);
            tallestMark = std::max(tallestMark, m.height());
        }
        const int lineHeight = bottom - top + 1;
        // A line of this height holds glyphs of about this many pixels (twice its height when it
        // is lower-case letters only).
        const int smallest = std::max(6, lineHeight * 5 / 10);
        const int largest = std::max(smallest, lineHeight * 2 + 1);
        for (int size = smallest; size <= largest; ++size)
        {
            const Glyph& first = glyph(static_cast<unsigned char>(text[0]), size);
            // No mark of the line holds the first glyph at this size, nor at a larger one (a
            // line of scattered marks can stand far taller than any of them).
            if (first.height - 2 > tallestMark)
                break;
            if (first.width == 0)
                continue;
            const int tallest = tallestGlyph(text, size);
            for (const Mark& anchor : line)
            {
                // A mark where the text starts holds the first glyph, alone or run together with
                // the next ones (small glyphs touch): as wide at least, its top or its bottom
                // where the glyph's is.
                if (anchor.width() < first.width - 2 || anchor.height() < first.height - 2 ||
                    anchor.height() > tallest + 2)
                    continue;
                // The first glyph is looked for a pixel or two around either place.
                for (const int baseline : {anchor.minY + first.top, anchor.maxY + 1 + first.top - first.height})
                {
                    const PixelBox found = follow(brightness, w, h, text, size, anchor.minX, baseline);
                    if (!found.empty())
                        return found;
                }
            }
        }
    }
    return PixelBox();
}

} // namespace e2d_test
