// Fonts and glyph atlases, headless (LP_NUM_THREADS=2 unless set):
// - atlas fill rate in wall time, uploads included (Mesa's threads do part of them), 50 new
//   letters a call: 2,000 CJK glyphs of WenQuanYi Micro
//   Hei at size 16 and content scale 2 (32 px) plain, with outline 2 and as distance fields
//   (rendered at 50 px); DejaVu Sans Latin at 32 px;
// - the look-up of a known letter, and preparing a 200-unit text whose letters are all known
//   (time, uploads and heap allocations);
// - parsing a 200-character, 500-pair .fnt file, text and binary.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "HeadlessWorld.h"

#include <cstdint>
#include <string>
#include <vector>

#include "director/Director.h"
#include "platform/linux/GL.h"
#include "support/BMFontWriter.h"
#include "support/TestFonts.h"
#include "text/BMFontConfiguration.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

namespace {

using e2d::FontAtlas;
using e2d::FontFreeType;
using e2d_test::TestFont;

// The four arguments BM_GlyphAtlasFill runs with. kindName treats any value other than the first
// three as Latin.
enum Kind : int
{
    kCjkPlain = 0,
    kCjkOutline = 1,
    kCjkDistanceField = 2,
    kLatin = 3,
};

constexpr int kGlyphs = 2000;
// Letters handed to each prepareLetterDefinitions call: the 2000 CJK letters take 40 calls per
// iteration.
constexpr size_t kPerCall = 50;

const char* kindName(int kind)
{
    switch (kind)
    {
    case kCjkPlain:
        return "CJK 32 px";
    case kCjkOutline:
        return "CJK 32 px, outline 2";
    case kCjkDistanceField:
        return "CJK distance field 50 px";
    default:
        return "Latin 32 px";
    }
}

/** The letters a kind prepares: CJK ideographs, or every Latin letter DejaVu Sans has. */
std::u16string lettersOf(int kind, FontFreeType* font)
{
    std::u16string text;
    if (kind == kLatin)
    {
        // Covers code points 0x21 to 0x2AF. FT_Get_Char_Index returns 0 where the face has no
        // glyph, so only letters the font can draw are kept.
        for (char16_t code = 0x21; code < 0x2B0; ++code)
            if (FT_Get_Char_Index(font->getFace(), code) != 0)
                text.push_back(code);
        return text;
    }
    // kGlyphs consecutive code points starting at 0x4E00, that is 0x4E00 to 0x55CF.
    for (int i = 0; i < kGlyphs; ++i)
        text.push_back(static_cast<char16_t>(0x4E00 + i));
    return text;
}

FontAtlas* makeAtlas(int kind)
{
    const bool latin = kind == kLatin;
    const std::string path =
        e2d_test::testFontPath(latin ? TestFont::DejaVuSans : TestFont::WenQuanYiMicroHei);
    // An empty path means the test font is not available; every caller turns nullptr into a
    // skipped run.
    if (path.empty())
        return nullptr;
    // The content scale is global Director state and stays as set here. It doubles the CJK sizes:
    // 16 becomes 32 px, and 25 becomes 50 px for distance fields.
    e2d::Director::getInstance()->setContentScaleFactor(latin ? 1.0f : 2.0f);
    const int size = latin ? 32 : kind == kCjkDistanceField ? 25 : 16;
    FontFreeType* font = FontFreeType::create(path, size, e2d::GlyphCollection::DYNAMIC, nullptr,
                                              kind == kCjkDistanceField,
                                              kind == kCjkOutline ? 2 : 0);
    return font != nullptr ? font->createFontAtlas() : nullptr;
}

void BM_GlyphAtlasFill(benchmark::State& state)
{
    e2d_bench::HeadlessWorld world(64, 64);
    const int kind = static_cast<int>(state.range(0));
    // The probe atlas only supplies the font face for listing the letters. It is released before
    // the loop, so every iteration fills an atlas made for it alone.
    FontAtlas* probe = world.ready() ? makeAtlas(kind) : nullptr;
    if (probe == nullptr)
    {
        state.SkipWithError("no headless view or no font");
        return;
    }
    const std::u16string letters =
        lettersOf(kind, const_cast<FontFreeType*>(static_cast<const FontFreeType*>(probe->getFont())));
    probe->release();
    std::int64_t glyphs = 0;
    for (auto _ : state)
    {
        // Making and releasing the atlas are both paused, so the time counted is only preparing
        // and uploading letters.
        state.PauseTiming();
        FontAtlas* atlas = makeAtlas(kind);
        state.ResumeTiming();
        for (size_t at = 0; at < letters.size(); at += kPerCall)
            atlas->prepareLetterDefinitions(letters.substr(at, kPerCall));
        // The uploads are inside the measure.
        glFinish();
        state.PauseTiming();
        // Summed over iterations for SetItemsProcessed, which reports glyphs per second of wall
        // time.
        glyphs += static_cast<std::int64_t>(letters.size());
        atlas->release();
        state.ResumeTiming();
    }
    state.SetLabel(kindName(kind));
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(BM_GlyphAtlasFill)
    ->Arg(kCjkPlain)
    ->Arg(kCjkOutline)
    ->Arg(kCjkDistanceField)
    ->Arg(kLatin)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/** An atlas of DejaVu Sans at 32 px with the 200 units of `text` prepared. */
struct KnownText
{
    // Declared first, so the headless world exists before the constructor makes the atlas, and is
    // destroyed only after the destructor body has released it.
    e2d_bench::HeadlessWorld world{64, 64};
    FontAtlas* atlas = nullptr;
    std::u16string text;

    KnownText()
    {
        if (!world.ready())
            return;
        atlas = makeAtlas(kLatin);
        const std::u16string sentence = u"The quick brown fox jumps over the lazy dog, 0123456789. ";
        // The 57-unit sentence is repeated four times to 228 units, then cut to exactly 200.
        while (text.size() < 200)
            text += sentence;
        text.resize(200);
        // Preparing once here makes every later letter known. atlas stays nullptr when the world
        // or the font is missing, and the benchmarks check for that.
        if (atlas != nullptr)
            atlas->prepareLetterDefinitions(text);
    }
    ~KnownText()
    {
        if (atlas != nullptr)
            atlas->release();
    }
};

void BM_LetterLookup(benchmark::State& state)
{
    KnownText known;
    if (known.atlas == nullptr)
    {
        state.SkipWithError("no headless view or no font");
        return;
    }
    e2d::FontLetterDefinition def;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(known.atlas->getLetterDefinitionForChar(known.text[i], def));
        // Walks the 200 units in order and wraps to 0, so every lookup is of a letter prepared in
        // KnownText.
        i = i + 1 == known.text.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LetterLookup)->Unit(benchmark::kNanosecond);

std::uint64_t s_uploads = 0;
// The driver's real entry point, saved while countingTexSubImage2D is installed in its place.
void(GL_APIENTRY* s_realTexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                        GLenum, const void*) = nullptr;
void GL_APIENTRY countingTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w,
                                       GLsizei h, GLenum format, GLenum type, const void* pixels)
{
    ++s_uploads;
    // Counts, then forwards with the same arguments, so the uploads still happen.
    s_realTexSubImage2D(target, level, x, y, w, h, format, type, pixels);
}

void BM_PrepareKnownText(benchmark::State& state)
{
    KnownText known;
    if (known.atlas == nullptr)
    {
        state.SkipWithError("no headless view or no font");
        return;
    }
    // Installed after KnownText has prepared its letters, so only uploads made inside the loop are
    // counted, and the real entry is put back after the loop. "uploads" is a total over all
    // iterations, while allocs/call is an average.
    s_realTexSubImage2D = e2d::gl::entries.TexSubImage2D;
    e2d::gl::entries.TexSubImage2D = countingTexSubImage2D;
    s_uploads = 0;
    const std::uint64_t before = e2d_bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(known.atlas->prepareLetterDefinitions(known.text));
    const std::uint64_t allocations = e2d_bench::allocationCount() - before;
    e2d::gl::entries.TexSubImage2D = s_realTexSubImage2D;
    state.counters["uploads"] = static_cast<double>(s_uploads);
    state.counters["allocs/call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetLabel("200 units, all known");
}
BENCHMARK(BM_PrepareKnownText)->Unit(benchmark::kMicrosecond);

e2d_test::BMFontDescription largeFont()
{
    e2d_test::BMFontDescription font;
    font.lineHeight = 32;
    font.scaleW = 1024;
    font.scaleH = 1024;
    // Glyph i sits in a 32-column grid of 32-px cells on the 1024 × 1024 page; glyph 199 is at x =
    // 7 × 32 = 224, y = 6 × 32 = 192.
    for (uint32_t i = 0; i < 200; ++i)
        font.glyphs.push_back({0x4E00 + i, static_cast<int>(i % 32) * 32,
                               static_cast<int>(i / 32) * 32, 30, 30, 1, 2, 31});
    // Pair i joins letter i % 200 with letter 7i % 200 and kerns by −1, −2 or −3 in turn. For
    // example, i = 201 pairs 0x4E01 with 0x4E07 at −1.
    for (uint32_t i = 0; i < 500; ++i)
        font.kernings.push_back({0x4E00 + i % 200, 0x4E00 + (i * 7) % 200, -1 - static_cast<int>(i % 3)});
    return font;
}

void BM_ParseFnt(benchmark::State& state)
{
    const bool binary = state.range(0) != 0;
    const e2d_test::BMFontDescription font = largeFont();
    e2d_test::Bytes bytes;
    if (binary)
    {
        bytes = e2d_test::writeBinaryFnt(font);
    }
    else
    {
        const std::string text = e2d_test::writeTextFnt(font);
        bytes.assign(text.begin(), text.end());
    }
    // One configuration parses the same bytes on every iteration, and it is released after the
    // loop.
    e2d::BMFontConfiguration* config = new e2d::BMFontConfiguration();
    for (auto _ : state)
        benchmark::DoNotOptimize(config->parseConfigData(bytes.data(), bytes.size(), "/fonts/f.fnt"));
    config->release();
    state.SetLabel(binary ? "binary, 200 characters, 500 pairs" : "text, 200 characters, 500 pairs");
    // The whole file counts as processed on each iteration, so text and binary each report bytes
    // per second of their own encoding.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFnt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
