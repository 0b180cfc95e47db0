// Parses arbitrary bytes as a bitmap-font file, text or binary ("BMF"). Whatever the bytes, the
// character set names exactly the characters kept, every id fits a UTF-16 unit and every
// rectangle is finite and not negative. Crash inputs become seeds in fuzz/seeds/fuzz_fnt/.
#include "text/BMFontConfiguration.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "bitmap-font invariant broken: %s\n", what);
    std::abort();
}

bool usable(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    e2d::BMFontConfiguration* config = new e2d::BMFontConfiguration();
    const std::set<unsigned int>* characters =
        config->parseConfigData(data, static_cast<unsigned long>(size), "fonts/fuzz.fnt");
    if (characters != nullptr)
    {
        if (characters->size() != config->getCharacterDefinitions().size())
            fail("the character set and the definitions differ in size");
        for (const e2d::BMFontCharDef& def : config->getCharacterDefinitions())
        {
            if (characters->count(def.charID) == 0)
                fail("a definition is missing from the character set");
            if (def.charID > 0xFFFF)
                fail("an id above U+FFFF was kept");
            if (!usable(def.rect.origin.x) || !usable(def.rect.origin.y)
                || !usable(def.rect.size.width) || !usable(def.rect.size.height))
                fail("a rectangle is not finite or negative");
            if (config->getCharacterDefinition(def.charID) != &def)
                fail("the id index does not find its definition");
        }
    }
    else if (size >= 3 && data[0] == 'B' && data[1] == 'M' && data[2] == 'F')
    {
        fail("the binary form gave no character set");
    }
    config->release();
    return 0;
}
