/*
 * Checks a web address against a few shape rules and, when it passes, starts xdg-open with it
 * through posix_spawnp or through a starter installed by tests. Started children are kept in a
 * process-wide list and collected without blocking at the start of each later spawn. The list and
 * the installed starter are both function-local statics.
 */
#include "base/UrlOpener.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "foundation/base/Log.h"

extern char** environ;

namespace {

std::vector<pid_t>& children()
{
    static std::vector<pid_t> pids;
    return pids;
}

/** Collects the browsers' starters that have finished, so that none stays a zombie. */
void reapChildren()
{
    std::vector<pid_t>& pids = children();
    for (auto it = pids.begin(); it != pids.end();)
    {
        int status = 0;
        const pid_t done = ::waitpid(*it, &status, WNOHANG);
        // waitpid answers 0 while the child still runs, so it stays listed; its pid or an error
        // drops it.
        it = done == 0 ? it + 1 : pids.erase(it);
    }
}

bool spawnProgram(const std::vector<std::string>& arguments, std::string* failure)
{
    reapChildren();
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program and returns an error number rather than setting
    // errno.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
    {
        *failure = std::strerror(error);
        return false;
    }
    children().push_back(pid);
    return true;
}

UrlOpener::Spawner& installedSpawner()
{
    static UrlOpener::Spawner spawner;
    return spawner;
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool UrlOpener::isAcceptable(const std::string& url, std::string* reason)
{
    const auto refuse = [reason](const char* why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (url.size() > kMaxLength)
        return refuse("longer than 2048 bytes");
    for (const char c : url)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Space, tabs, newlines, other control bytes and DEL are refused; bytes from 0x80 upward
        // pass.
        if (byte <= 0x20 || byte == 0x7F)
            return refuse("it holds whitespace or a control character");
    }
    std::size_t hostStart = 0;
    if (startsWithIgnoringCase(url, "https://"))
        hostStart = 8;
    else if (startsWithIgnoringCase(url, "http://"))
        hostStart = 7;
    else
        return refuse("not an http or https address");
    if (hostStart >= url.size() || url[hostStart] == '/')
        return refuse("no host");
    return true;
}

bool UrlOpener::open(const std::string& url)
{
    std::string reason;
    if (!isAcceptable(url, &reason))
    {
        // The refused text is not repeated: it may be anything a remote answer carried.
        e2d::log("open URL: refused (%s)", reason.c_str());
        return false;
    }
    const std::vector<std::string> arguments = {"xdg-open", url};
    const Spawner& spawner = installedSpawner();
    // This text is what gets logged when an installed starter returns false, since it gives no
    // reason.
    std::string failure = "the starter refused";
    // An empty Spawner tests false, which is how setSpawner with an empty function brings back
    // posix_spawnp.
    if (spawner ? spawner(arguments) : spawnProgram(arguments, &failure))
        return true;
    e2d::log("open URL: xdg-open cannot be started (%s)", failure.c_str());
    return false;
}

void UrlOpener::setSpawner(Spawner spawner)
{
    installedSpawner() = std::move(spawner);
}
