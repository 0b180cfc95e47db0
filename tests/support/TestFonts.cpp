/*
 * Maps each test font to its fontconfig family name and its Debian package, and finds its file
 * through the engine's FontLocator. Each answer, including the empty path of a missing font, is
 * remembered for the rest of the program.
 */
#include "support/TestFonts.h"

#include <map>

#include "platform/linux/FontLocator.h"

namespace e2d_test {

const char* testFontFamily(TestFont font)
{
    switch (font)
    {
    case TestFont::DejaVuSans:
        return "DejaVu Sans";
    case TestFont::DroidSansFallback:
        return "Droid Sans Fallback";
    case TestFont::WenQuanYiMicroHei:
        return "WenQuanYi Micro Hei";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

const char* testFontPackage(TestFont font)
{
    switch (font)
    {
    case TestFont::DejaVuSans:
        return "fonts-dejavu-core";
    case TestFont::DroidSansFallback:
        return "fonts-droid-fallback";
    case TestFont::WenQuanYiMicroHei:
        return "fonts-wqy-microhei";
    }
    return "";
}

std::string testFontPath(TestFont font)
{
    // Fontconfig's answers do not change while a test program runs.
    static std::map<TestFont, std::string> known;
    const auto found = known.find(font);
    if (found != known.end())
        return found->second;
    // The locator is built once, on the first lookup that misses the cache.
    static const e2d::FontLocator locator;
    e2d::FontFile file;
    std::string path;
    if (locator.findFamily(testFontFamily(font), file))
        path = file.path;
    // A miss is cached too, so a font installed while the program runs is not seen.
    known[font] = path;
    return path;
}

} // namespace e2d_test
