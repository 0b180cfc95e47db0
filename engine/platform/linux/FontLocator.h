#pragma once

#include <string>

struct _FcConfig;

namespace e2d {

/** A face inside a font file. */
struct FontFile
{
    std::string path;
    int index = 0;
};

/**
 * Finds installed fonts through fontconfig, with a configuration of its own so that nothing else
 * in the process changes what it sees.
 */
class FontLocator
{
public:
    /** The font that draws whatever the requested one cannot. */
    static const char* const SYSTEM_FAMILY;
    /** The font that draws CJK characters the others lack. */
    static const char* const CJK_FAMILY;

    FontLocator();
    ~FontLocator();
    FontLocator(const FontLocator&) = delete;
    FontLocator& operator=(const FontLocator&) = delete;

    /** The regular face of the installed family of that name (any letter case); false when the
     *  family is not installed, whatever fontconfig would put in its place. */
    bool findFamily(const std::string& family, FontFile& out) const;

private:
    _FcConfig* _config;
};

} // namespace e2d
