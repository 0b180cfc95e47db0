#include "foundation/io/XdgPaths.h"

#include "foundation/io/HeldFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace e2d { namespace xdg {

namespace {

const char* const kAppFolder = "velmor";

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string homeDirectory()
{
    // A relative HOME is treated like a missing one: every path handed out here must be absolute.
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;

    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && isAbsolute(found->pw_dir))
        return found->pw_dir;
    std::fprintf(stderr, "e2d: no home folder for user %u; user data goes to /tmp\n",
                 static_cast<unsigned>(::getuid()));
    return "/tmp";
}

/** Creates each missing folder of the absolute path with mode 0700. */
bool makeFolders(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
    {
        errno = ENOTDIR;
        return S_ISDIR(info.st_mode);
    }

    for (size_t next = path.find('/', 1);; next = path.find('/', next + 1))
    {
        const std::string prefix = next == std::string::npos ? path : path.substr(0, next);
        if (!prefix.empty() && prefix.back() != '/')
        {
            if (::mkdir(prefix.c_str(), 0700) == 0)
                ::chmod(prefix.c_str(), 0700); // the umask must not loosen or tighten it
            else if (errno != EEXIST)
                return false;
        }
        if (next == std::string::npos)
            break;
    }
    if (::stat(path.c_str(), &info) != 0)
        return false;
    errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

/** Whether the folder could not be made at the last call. Every file of the folder asks for
 *  its path (each backlog line, each record), so a folder that cannot be made is said once,
 *  when it starts failing, not at every call; the shell's threads ask too. */
std::atomic<bool> s_dataFailing{false};
std::atomic<bool> s_cacheFailing{false};

std::string appDirectory(const char* variable, const char* fallbackBelowHome,
                         std::atomic<bool>& failing)
{
    const char* value = std::getenv(variable);
    std::string base = isAbsolute(value) ? std::string(value) : homeDirectory() + "/" + fallbackBelowHome;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = (base == "/" ? std::string() : base) + "/" + kAppFolder;
    // A held folder that went away is not made again: its process writes only into the folder
    // it claimed, and a new one at the path is for the next game to claim.
    if (isHeldFolder(folder))
        return folder + "/";
    if (!makeFolders(folder))
    {
        const int err = errno;
        if (!failing.exchange(true))
            std::fprintf(stderr, "e2d: cannot create the folder %s: %s\n", folder.c_str(),
                         std::strerror(err));
    }
    else
    {
        failing.store(false);
    }
    return folder + "/";
}

} // namespace

std::string dataDirectory()
{
    return appDirectory("XDG_DATA_HOME", ".local/share", s_dataFailing);
}

std::string cacheDirectory()
{
    return appDirectory("XDG_CACHE_HOME", ".cache", s_cacheFailing);
}

}} // namespace e2d::xdg
