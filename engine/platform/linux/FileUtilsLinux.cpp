/*
 * Resolves file names for the Linux build against one resource root shared by the whole process.
 * The root is fixed on first use or by setResourceRoot: a given path, else $E2D_RESOURCES, else a
 * resources folder beside the executable, else resources under the current directory, always made
 * absolute and stripped of trailing slashes. Relative names are looked up as root, '/', directory
 * and file name, and count only when stat finds them; absolute names are checked as given.
 * Property lists are read through getDataFromFile and the plist reader, and written as XML through
 * an atomic file write.
 */
#include "platform/linux/FileUtilsLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "foundation/io/XdgPaths.h"

namespace e2d {

namespace {

// Chosen on first use or by setResourceRoot; main-thread state like the rest of the resolving.
std::string s_resourceRoot;
// Set once a root has been chosen, even one whose folder is missing, so the choice is not
// repeated.
bool s_resourceRootChosen = false;

std::string currentDirectory()
{
    // Starts at 4096 bytes and doubles on ERANGE up to 1 MiB; any other failure, or a longer path,
    // gives "/".
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string executableDirectory()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        // readlink does not terminate the text, and a result that fills the buffer may be cut
        // short, so only a shorter result is trusted.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
        {
            // For example, "/opt/game/bin/run" gives "/opt/game/bin".
            std::string exe(buffer.data(), static_cast<size_t>(n));
            const size_t slash = exe.find_last_of('/');
            return slash == std::string::npos ? std::string() : exe.substr(0, slash);
        }
        if (buffer.size() >= (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string makeAbsolute(const std::string& path)
{
    std::string absolute = path;
    // For example, "res/" with working directory "/home/u" becomes "/home/u/res"; a lone "/" is
    // kept.
    if (absolute.empty() || absolute[0] != '/')
    {
        std::string cwd = currentDirectory();
        if (cwd.back() != '/')
            cwd += '/';
        absolute = cwd + absolute;
    }
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

std::string defaultResourceRoot()
{
    const char* env = std::getenv("E2D_RESOURCES");
    // An empty variable is treated as unset.
    if (env && *env)
        return env;
    const std::string exeDir = executableDirectory();
    return exeDir.empty() ? std::string("resources") : exeDir + "/resources";
}

void chooseResourceRoot(const std::string& path)
{
    // An empty path means the default; a missing folder is reported but still used, so lookups
    // under it then find nothing.
    s_resourceRoot = makeAbsolute(path.empty() ? defaultResourceRoot() : path);
    s_resourceRootChosen = true;
    struct stat st;
    if (::stat(s_resourceRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        std::fprintf(stderr, "e2d: the resource folder %s does not exist\n", s_resourceRoot.c_str());
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    if (!s_sharedFileUtils)
    {
        // On an allocation or init failure null is stored, so the next call tries again.
        FileUtilsLinux* instance = new (std::nothrow) FileUtilsLinux();
        if (instance && !instance->init())
        {
            delete instance;
            instance = nullptr;
        }
        s_sharedFileUtils = instance;
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::FileUtilsLinux() = default;

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setResourceRoot(const std::string& path)
{
    chooseResourceRoot(path);
    // Cached full paths were resolved under the old root, so they are dropped.
    if (s_sharedFileUtils)
        s_sharedFileUtils->purgeCachedEntries();
}

const std::string& FileUtilsLinux::getResourceRoot()
{
    if (!s_resourceRootChosen)
        chooseResourceRoot(std::string());
    return s_resourceRoot;
}

std::string FileUtilsLinux::resourcePath(const std::string& directory, const std::string& filename)
{
    // An empty name would stat the directory itself, so it resolves to nothing.
    if (filename.empty())
        return std::string();
    const std::string& root = getResourceRoot();
    std::string path;
    path.reserve(root.size() + 1 + directory.size() + filename.size());
    path += root;
    // directory is expected to end in '/' or be empty, as the callers in this file pass it; for
    // example, "img/" and "a.png" give root + "/img/a.png".
    path += '/';
    path += directory;
    path += filename;
    // stat accepts any kind of entry, so a directory of that name also resolves.
    return pathExists(path) ? path : std::string();
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename)
{
    if (directory.empty() || directory[0] != '/')
        return resourcePath(directory, filename);
    // An absolute directory is joined to the name directly, without the resource root.
    std::string path = directory + filename;
    return pathExists(path) ? path : std::string();
}

bool FileUtilsLinux::isFileExistInternal(const std::string& path) const
{
    if (path.empty())
        return false;
    if (path[0] == '/')
        return pathExists(path);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return !resourcePath(std::string(), path).empty();
    // For example, "img/a.png" splits into "img/" and "a.png".
    return !resourcePath(path.substr(0, slash + 1), path.substr(slash + 1)).empty();
}

std::string FileUtilsLinux::getWritablePath() const
{
    return xdg::dataDirectory();
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    const Data data = getDataFromFile(fullPathForFilename(filename));
    // A file that cannot be read gives an empty map rather than an error.
    if (data.isNull())
        return ValueMap();
    return plist::readMap(data.getBytes(), static_cast<size_t>(data.getSize()));
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    const Data data = getDataFromFile(fullPathForFilename(filename));
    if (data.isNull())
        return ValueVector();
    return plist::readVector(data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    const std::string xml = plist::writeXml(Value(dict));
    // An empty text means the tree nests too deep to write: it must not replace the old file.
    if (xml.empty())
    {
        std::fprintf(stderr, "e2d: cannot write the property list %s: nested deeper than %d levels\n",
                     fullPath.c_str(), plist::kMaxNesting);
        return false;
    }
    // Both an empty path and a failed atomic write end here; the message does not say which.
    if (fullPath.empty() || !writeFileAtomically(fullPath, xml))
    {
        std::fprintf(stderr, "e2d: cannot write the property list %s\n", fullPath.c_str());
        return false;
    }
    return true;
}

} // namespace e2d
