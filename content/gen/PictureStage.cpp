// The pictures that are files of their own.
#include <atomic>
#include <memory>
#include <thread>

#include "Drawings.h"
#include "JpegWriter.h"
#include "PackLayout.h"
#include "PictureProbe.h"
#include "Stages.h"

namespace contentgen {

namespace {

/** "main_chara_3_12.png" → character 3, picture 12. */
bool characterNumbers(const std::string& file, int* character, int* picture)
{
    // sscanf returns the number of conversions, so this is true only when both numbers were read.
    return std::sscanf(file.c_str(), "main_chara_%d_%d.png", character, picture) == 2;
}

const content::Character* characterNumbered(const content::PackManifests& m, int number)
{
    // A linear search that returns the first character with that number, or null if there is none.
    for (const content::Character& c : m.characters)
    {
        if (c.number == number)
            return &c;
    }
    return nullptr;
}

bool drawPicture(const StageInput& in, const content::PictureSpec& p, TextPainter& text, PackWriter& out)
{
    // The colour is looked up by the picture's file name, so every kind below draws with the same
    // colour for a given file.
    const content::Colour colour = in.colours.colourOf(p.file);
    const std::string path = content::layout::picture(p);
    if (p.kind == "background" || p.kind == "still")
    {
        Canvas canvas(p.width, p.height);
        if (p.kind == "background")
            drawBackground(canvas, colour, p.label, text);
        else
            drawStill(canvas, colour, p.label, text);
        return out.writePng(path, canvas);
    }
    if (p.kind == "character" || p.kind == "overlay")
    {
        int number = 0;
        int picture = 0;
        const content::Character* who = characterNumbers(p.file, &number, &picture)
                                            ? characterNumbered(in.manifests, number)
                                            : nullptr;
        // If the file name does not parse, `number` stays 0, and the message reports 0.
        if (!who || who->figure == "none")
        {
            out.fail(p.file + ": no character with a figure has the number " + std::to_string(number));
            return false;
        }
        Canvas canvas(p.width, p.height);
        if (p.kind == "character")
            drawCharacter(canvas, who->figure, content::PictureColours::hashed("figure " + who->figure),
                          colour, picture);
        else
            drawOverlay(canvas, picture, colour);
        return out.writePng(path, canvas);
    }
    if (p.kind == "blank")
        return out.writePng(path, Canvas(p.width, p.height, Rgba{0, 0, 0, 255}));
    if (p.kind == "close")
    {
        Canvas canvas(p.width, p.height);
        // A filled circle that reaches one pixel inside the canvas edge.
        canvas.fillEllipse(p.width / 2, p.height / 2, p.width / 2 - 1, p.height / 2 - 1, rgba(colour));
        const int a = p.width * 3 / 10;
        const int b = p.width * 7 / 10;
        // The cross runs between 30% and 70% of the width, with a half-thickness `t` of at least
        // 2. For a width of 56: a = 16, b = 39, t = 4.
        const int t = std::max(2, p.width / 14);
        const Rgba ink = rgba(inkFor(colour));
        // Each quadrilateral is one bar of the cross. With width 56, this one is (12,16), (16,12),
        // (43,39), (39,43), running from the top left to the bottom right; the next one mirrors
        // it.
        canvas.fillPolygon({a - t, a, a, a - t, b + t, b, b, b + t}, ink);
        canvas.fillPolygon({b, a - t, b + t, a, a, b + t, a - t, b}, ink);
        return out.writePng(path, canvas);
    }
    // The share picture: a JPEG like a background, with the game's name across it.
    Canvas canvas(p.width, p.height);
    // Any kind not handled above reaches this step.
    drawBackground(canvas, colour, p.label, text, true);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(size_t(p.width) * size_t(p.height) * 3);
    // Flattens the canvas row by row into RGB triples and drops alpha, because the JPEG is encoded
    // with 3 components.
    for (int y = 0; y < p.height; ++y)
    {
        for (int x = 0; x < p.width; ++x)
        {
            const Rgba px = canvas.at(x, y);
            rgb.insert(rgb.end(), {px.r, px.g, px.b});
        }
    }
    // Encodes 3 components per pixel at quality 92.
    const std::vector<std::uint8_t> jpeg = content::JpegWriter::encode(p.width, p.height, 3, rgb.data(), rgb.size(), 92);
    if (jpeg.empty())
    {
        out.fail(path + ": libjpeg could not write it");
        return false;
    }
    return out.write(path, jpeg);
}

} // namespace

void parallelFor(int count, int threads, const std::function<void(int, int)>& work)
{
    // The thread count is clamped to between 1 and `count`. With count 0 this gives 1 thread, and
    // the loop below does nothing.
    threads = std::max(1, std::min(threads, count));
    if (threads == 1)
    {
        for (int i = 0; i < count; ++i)
            work(i, 0);
        return;
    }
    // Each worker takes the next unclaimed index from the shared atomic counter until none are
    // left. Indices therefore finish in no fixed order, and every index is handled exactly once.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
    {
        // Capturing by reference is valid because every thread is joined before this function
        // returns. `t` is passed through so that each worker can use a resource of its own.
        pool.emplace_back([&, t] {
            for (int i = next++; i < count; i = next++)
                work(i, t);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}

std::vector<std::unique_ptr<TextPainter>> openPainters(const StageInput& in, int count, PackWriter& out)
{
    std::vector<std::unique_ptr<TextPainter>> painters;
    // One painter per worker, and at least one. Painters are indexed by worker id, so no two
    // threads use the same painter.
    for (int i = 0; i < std::max(1, count); ++i)
    {
        painters.push_back(std::make_unique<TextPainter>());
        std::string error;
        if (!painters.back()->open(in.labelFontFile, in.labelFontFace, &error))
        {
            out.fail(error);
            // If any painter fails to open, the result is empty and the first failure is recorded.
            return {};
        }
    }
    return painters;
}

bool writePictures(const StageInput& in, PackWriter& out)
{
    const std::vector<content::PictureSpec>& pictures = in.manifests.pictures;
    std::vector<std::unique_ptr<TextPainter>> painters = openPainters(in, in.threads, out);
    if (painters.empty())
        return false;
    parallelFor(int(pictures.size()), int(painters.size()), [&](int i, int worker) {
        // Once any picture has failed, the remaining indices are skipped. drawPicture's own result
        // is not needed here, because failures are recorded in `out`.
        if (!out.failed())
            drawPicture(in, pictures[size_t(i)], *painters[size_t(worker)], out);
    });
    return !out.failed();
}

} // namespace contentgen
