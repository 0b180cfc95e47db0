// Takes arbitrary bytes as a font file and prepares a fixed text (Latin, CJK, letters no font
// has, lone surrogates) plain, outlined and as a distance field at small sizes, with the pages
// kept on the CPU. Whatever the bytes: every letter with an image lies inside an existing page,
// no two overlap, every upload lies inside its page, and the page the atlas is filling holds
// exactly what its buffer holds. Crash inputs become seeds in fuzz/seeds/fuzz_font_glyphs/.
#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using e2d::FontAtlas;
using e2d::Texture2D;

// Prints which invariant broke and aborts, so the fuzzer keeps the input as a crash.
void fail(const char* what)
{
    std::fprintf(stderr, "glyph atlas invariant broken: %s\n", what);
    std::abort();
}

/** Pages as plain byte arrays, updated as GL would be. */
class CpuPages : public FontAtlas::PageStore
{
public:
    // Copies the page's first bytes into a map keyed by the new texture and ignores the pixel
    // format, so `updatePage` later works out the row width from the byte count alone.
    Texture2D* createPage(const unsigned char* data, ssize_t dataLen,
                          Texture2D::PixelFormat) override
    {
        Texture2D* page = new Texture2D();
        _pages[page].assign(data, data + dataLen);
        return page;
    }

    void updatePage(Texture2D* page, const unsigned char* rows, int y, int height) override
    {
        auto found = _pages.find(page);
        if (found == _pages.end())
            fail("an upload to a page never made");
        // An upload must fall within rows 0 to PAGE_SIDE; a zero or negative height also counts as
        // outside.
        if (y < 0 || height <= 0 || y + height > FontAtlas::PAGE_SIDE)
            fail("an upload outside its page");
        // The page is taken to have PAGE_SIDE rows. For example, if a page of 512 rows held 524288
        // bytes, each row would be 1024 bytes, and an upload at y 10 of height 4 would copy 4096
        // bytes starting at byte 10240.
        const size_t rowBytes = found->second.size() / FontAtlas::PAGE_SIDE;
        std::memcpy(found->second.data() + rowBytes * y, rows, rowBytes * height);
    }

    // Uses operator[], so a page that was never created comes back as an empty buffer and then
    // fails the size comparison in `checkAtlas`.
    const std::vector<unsigned char>& contents(const Texture2D* page) { return _pages[page]; }
    // Emptied after each variant so that buffers of a released atlas are not kept into the next
    // one.
    void clear() { _pages.clear(); }

private:
    std::map<const Texture2D*, std::vector<unsigned char>> _pages;
};

// Built once, on the first input: it makes a temporary file path that every input reuses, sets the
// content scale, and installs the CPU page store before any atlas exists.
struct Setup
{
    std::string path;
    CpuPages pages;

    Setup()
    {
        char name[] = "/tmp/fuzz_font_glyphs_XXXXXX";
        // mkstemp fills in the XXXXXX and creates the file. Only the name is needed, so the
        // descriptor is closed at once; each input rewrites the file with fopen.
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
        // `checkAtlas` bounds letter coordinates by PAGE_SIDE / 2, which is in step with this
        // factor of 2.
        e2d::Director::getInstance()->setContentScaleFactor(2.0f);
        FontAtlas::setPageStore(&pages);
    }
};

void checkAtlas(FontAtlas& atlas, CpuPages& pages)
{
    const float side = FontAtlas::PAGE_SIDE / 2.0f;
    std::vector<const e2d::FontLetterDefinition*> boxes;
    for (const auto& entry : atlas.getLetterDefinitions())
    {
        const e2d::FontLetterDefinition& def = entry.second;
        // Letters without an image (invalid, or zero width or height) have no box to check.
        if (!def.validDefinition || def.width <= 0.0f || def.height <= 0.0f)
            continue;
        if (atlas.getTexture(def.textureID) == nullptr)
            fail("a letter on a missing page");
        // For example, if side were 256, a letter at U 250 with width 8 would end at 258 and fail.
        if (def.U < 0.0f || def.V < 0.0f || def.U + def.width > side || def.V + def.height > side)
            fail("a letter outside its page");
        // The overlap test uses strict comparisons, so two boxes that only share an edge pass. For
        // example, U 0 width 10 against U 10: 10 < 10 is false.
        for (const e2d::FontLetterDefinition* other : boxes)
            if (other->textureID == def.textureID && def.U < other->U + other->width
                && other->U < def.U + def.width && def.V < other->V + other->height
                && other->V < def.V + def.height)
                fail("two letters overlap");
        boxes.push_back(&def);
    }
    // Only the page the atlas is still filling has a CPU buffer to compare with its store copy.
    const std::vector<unsigned char>& held =
        pages.contents(atlas.getTexture(atlas.getCurrentPage()));
    if (held.size() != static_cast<size_t>(atlas.getCurrentPageDataSize())
        || std::memcmp(held.data(), atlas.getCurrentPageData(), held.size()) != 0)
        fail("the page differs from its buffer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    // The font is created from a path, so each input overwrites the same file before it is loaded.
    FILE* file = std::fopen(setup.path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    static const std::u16string text = {u'A', u'V', u' ', u'g', u'|', 0x00E9, 0x4E2D, 0x6587,
                                        0x3002, 0x0E1B, 0xFFFF, 0xD83D, 0xDE00, 0xDC00, u'W',
                                        u'A', 0x2588};
    struct Variant
    {
        int size;
        bool distanceField;
        int outline;
    };
    // Size 7 plain, size 6 with an outline of 1, and size 8 as a distance field.
    const Variant variants[] = {{7, false, 0}, {6, false, 1}, {8, true, 0}};
    for (const Variant& variant : variants)
    {
        e2d::FontFreeType* font =
            e2d::FontFreeType::create(setup.path, variant.size, e2d::GlyphCollection::DYNAMIC,
                                      nullptr, variant.distanceField, variant.outline);
        // Bytes that do not load as a font are not an error.
        if (font == nullptr)
            continue;
        int count = 0;
        // The returned kerning array is freed with delete[], and its count is unused.
        delete[] font->getHorizontalKerningForTextUTF16(text, count);
        FontAtlas* atlas = font->createFontAtlas();
        // The first eight units are prepared first, so the full text then adds letters to an atlas
        // that already holds some.
        atlas->prepareLetterDefinitions(text.substr(0, 8));
        atlas->prepareLetterDefinitions(text);
        checkAtlas(*atlas, setup.pages);
        atlas->release();
        setup.pages.clear();
    }
    return 0;
}
