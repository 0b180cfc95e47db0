#pragma once

#include <string>

namespace e2d {
namespace audio {

/** Resource lookup for sound files. */
class CDUtilities
{
public:
    /** An absolute path unchanged; else `<resource root>/<dir>/<name>` when that is a regular
     *  file; else the path as given. */
    static std::string fullPathFromRelativePath(const std::string& relPath);
};

} // namespace audio
} // namespace e2d
