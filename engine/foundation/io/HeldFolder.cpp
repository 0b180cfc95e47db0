/*
 * Keeps one process-wide list of held folders, each a path without trailing slashes and its
 * descriptor, guarded by one mutex. `HeldPath` matches a path against that list: a path equal to
 * or below a listed folder gets its own close-on-exec copy of that folder's descriptor and the
 * rest of the path, while any other path stays whole with AT_FDCWD. `changeable` then checks that
 * the claimed path still leads to the folder that copy refers to.
 */
#include "foundation/io/HeldFolder.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace e2d {

namespace {

struct Held
{
    /** The folder's path as claimed, without trailing '/'. */
    std::string path;
    int fd;
};

std::mutex s_heldMutex;
std::vector<Held>& heldFolders()
{
    // A function-local static is built on first call, so registering works whatever the order of
    // static initialisation.
    static std::vector<Held> folders;
    return folders;
}

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept; "a//" becomes "a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

void holdFolder(const std::string& folder, int fd)
{
    std::lock_guard<std::mutex> lock(s_heldMutex);
    heldFolders().push_back({withoutTrailingSlashes(folder), fd});
}

void releaseHeldFolder(int fd)
{
    std::lock_guard<std::mutex> lock(s_heldMutex);
    std::vector<Held>& folders = heldFolders();
    // Only the first entry with that descriptor is removed; an unknown descriptor changes nothing.
    for (auto it = folders.begin(); it != folders.end(); ++it)
    {
        if (it->fd == fd)
        {
            folders.erase(it);
            return;
        }
    }
}

bool isHeldFolder(const std::string& folder)
{
    const std::string path = withoutTrailingSlashes(folder);
    std::lock_guard<std::mutex> lock(s_heldMutex);
    for (const Held& held : heldFolders())
    {
        if (held.path == path)
            return true;
    }
    return false;
}

HeldPath::HeldPath(const std::string& path) : _dir(AT_FDCWD), _name(path)
{
    std::lock_guard<std::mutex> lock(s_heldMutex);
    for (const Held& held : heldFolders())
    {
        const std::string& folder = held.path;
        // For folder "/g/a", path "/g/ab" is not below, since the next character is 'b'. For
        // folder "/", the next character follows no slash, hence the special case.
        const bool below = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                           (path[folder.size()] == '/' || folder == "/");
        if (!below && path != folder)
            continue;
        // The first listed folder that matches wins.
        _held = true;
        _heldPath = folder;
        size_t start = folder.size();
        // Extra slashes are skipped, so "/g/a//x" gives the name "x".
        while (start < path.size() && path[start] == '/')
            ++start;
        _name = start < path.size() ? path.substr(start) : std::string(".");
        // Without a copy of the descriptor the file is not reached: by its path it could be
        // another game's, or make a removed folder again.
        const int own = ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
        {
            _error = errno != 0 ? errno : EMFILE;
            _dir = -1;
            return;
        }
        _own = own;
        _dir = own;
        return;
    }
}

HeldPath::~HeldPath()
{
    if (_own >= 0)
        ::close(_own);
}

std::string HeldPath::folderName() const
{
    const size_t slash = _name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : _name.substr(0, slash);
}

int HeldPath::changeable() const
{
    if (_error != 0)
        return _error;
    if (_own < 0)
        return 0;
    struct stat held;
    struct stat atPath;
    // stat follows links, so a link now pointing elsewhere, or any failed stat, counts as moved.
    if (::fstat(_own, &held) != 0 || ::stat(_heldPath.c_str(), &atPath) != 0 ||
        held.st_dev != atPath.st_dev || held.st_ino != atPath.st_ino)
        return kFolderMoved;
    return 0;
}

} // namespace e2d
