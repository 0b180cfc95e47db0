#include "audio/CDUtilities.h"

#include <sys/stat.h>

#include "platform/linux/FileUtilsLinux.h"

namespace e2d {
namespace audio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath)
{
    if (!relPath.empty() && relPath[0] == '/')
        return relPath;
    // The last component is the resource name, the rest its folder inside the resource root.
    const size_t slash = relPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? relPath : relPath.substr(slash + 1);
    if (name.empty())
        return relPath;
    std::string path = FileUtilsLinux::getResourceRoot();
    path += '/';
    if (slash != std::string::npos)
        path.append(relPath, 0, slash + 1);
    path += name;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return path;
    return relPath;
}

} // namespace audio
} // namespace e2d
