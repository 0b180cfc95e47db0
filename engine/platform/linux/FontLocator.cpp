/*
 * Finds an installed font family by name through a fontconfig configuration that the locator owns,
 * loaded in the constructor and destroyed in the destructor. findFamily builds a pattern, applies
 * the configuration's and the default substitutions, then takes fontconfig's best match. It
 * accepts that match only when one of its family names equals the request, ignoring case. It
 * copies the file path and face index out before destroying the match.
 */
#include "platform/linux/FontLocator.h"

#include <strings.h>

#include <fontconfig/fontconfig.h>

#include "foundation/base/Log.h"

namespace e2d {

const char* const FontLocator::SYSTEM_FAMILY = "DejaVu Sans";
const char* const FontLocator::CJK_FAMILY = "Droid Sans Fallback";

// When loading fails, _config stays null and every later findFamily returns false.
FontLocator::FontLocator() : _config(FcInitLoadConfigAndFonts())
{
    if (_config == nullptr)
        log("FontLocator: fontconfig could not load its configuration; only bundled fonts draw");
}

FontLocator::~FontLocator()
{
    if (_config != nullptr)
        FcConfigDestroy(_config);
}

bool FontLocator::findFamily(const std::string& family, FontFile& out) const
{
    if (_config == nullptr || family.empty())
        return false;

    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(_config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;

    // Fontconfig always answers with something; only the family itself counts here.
    bool found = false;
    FcChar8* name = nullptr;
    // A match can list several family names at index 0, 1, …; the loop stops at the first equal
    // one or when the index runs out, so a request for "dejavu sans" accepts "DejaVu Sans".
    for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        found = strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0;

    FcChar8* file = nullptr;
    int index = 0;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    {
        // A match without FC_INDEX means the file's first face.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        // Copied into the std::string now, because `file` points into `match`, which is destroyed
        // below.
        out.path = reinterpret_cast<const char*>(file);
        out.index = index;
    }
    else
    {
        // A family match with no file counts as not found, and `out` is left untouched.
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace e2d
