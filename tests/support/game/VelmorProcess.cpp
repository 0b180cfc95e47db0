/*
 * Runs the game as a child process, talks to its console over TCP on loopback, and drives a
 * play-through from its scene dumps. The required order is `start`, which sends the child's output
 * to a log file, then `connectConsole`, which reads that log until the console prints its port and
 * then connects. After that, `command` and `send` exchange lines through a single socket and the
 * shared `_received` buffer. `playThroughConsole` loops over a scene-graph dump, a `PlayBrain`
 * step and a tap until the brain is done. The destructor closes the socket, then kills and reaps
 * any child still running.
 */
#include "support/game/VelmorProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "foundation/base/Value.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "support/ChildArguments.h"

namespace e2d_test {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// SIGKILL followed by a blocking waitpid reaps the child, so no zombie is left behind.
VelmorProcess::~VelmorProcess()
{
    if (_socket >= 0)
        ::close(_socket);
    if (_pid > 0)
    {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
}

bool VelmorProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, const char*>& env,
                          const std::string& logPath, std::string* error)
{
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> envp = execArguments(environment);
    // The program path is also argv[0], and the caller's arguments follow it.
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = execArguments(words);

    _logPath = logPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Fd 1 is opened on the log, truncated, before fd 2 is duplicated from it, so stdout and
    // stderr interleave in one file. Stdin reads /dev/null, so the child never waits on a
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // posix_spawn returns its error number instead of setting errno, hence the strerror(failed)
    // below.
    const int failed = posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        // A pid of -1 keeps the destructor and `wait` from signalling or waiting on a child that
        // does not exist.
        _pid = -1;
        if (error)
            *error = program + " cannot be started: " + std::strerror(failed);
        return false;
    }
    return true;
}

std::string VelmorProcess::log() const
{
    std::string text;
    // Rereads the whole log on every call; `connectConsole` calls it once per 10 ms poll.
    e2d::readRegularFile(_logPath, text);
    return text;
}

bool VelmorProcess::connectConsole(double timeoutSeconds, std::string* error)
{
    const Clock::time_point start = Clock::now();
    const char* marker = "Console: listening on 127.0.0.1:";
    int port = 0;
    while (port == 0)
    {
        const std::string text = log();
        const size_t at = text.find(marker);
        if (at != std::string::npos)
            port = std::atoi(text.c_str() + at + std::strlen(marker));
        if (port != 0)
            break;
        int status = 0;
        // WNOHANG returns at once; a reaped child means the port will never come, so the function
        // gives up early rather than waiting for the timeout.
        if (_pid > 0 && ::waitpid(_pid, &status, WNOHANG) == _pid)
        {
            _pid = -1;
            if (error)
                *error = "the program ended before its console listened; log:\n" + text;
            return false;
        }
        if (secondsSince(start) > timeoutSeconds)
        {
            if (error)
                *error = "no console within the time; log:\n" + text;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SOCK_CLOEXEC keeps the socket out of processes spawned later. If connect fails, the socket
    // stays open until the destructor closes it.
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_socket < 0 || ::connect(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        if (error)
            *error = "the console on port " + std::to_string(port) + " refused: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool VelmorProcess::send(const std::string& line)
{
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size())
    {
        // A single send may write only part of the text, so the loop goes on from `sent`.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and EINTR is
        // retried.
        const ssize_t n = ::send(_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool VelmorProcess::readUntil(const std::string& marker, double timeoutSeconds)
{
    // Done once the marker has come and the line it is on has ended.
    auto complete = [this, &marker]() {
        const size_t at = _received.find(marker);
        return at != std::string::npos && _received.find('\n', at) != std::string::npos;
    };
    const Clock::time_point start = Clock::now();
    while (!complete())
    {
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0.0)
            return false;
        pollfd wait{_socket, POLLIN, 0};
        // The +1 keeps a remaining fraction of a millisecond from becoming a zero poll: 0.0004 s
        // left gives 0 + 1 = 1 ms.
        const int ready = ::poll(&wait, 1, int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::recv(_socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A recv of 0 means the console closed the connection.
        if (n <= 0)
            return false;
        _received.append(buffer, size_t(n));
    }
    return true;
}

bool VelmorProcess::command(const std::string& line, const std::string& marker,
                            std::string* answer, double timeoutSeconds, std::string* error)
{
    // What earlier commands answered (prompts) goes first.
    _received.clear();
    if (!send(line))
    {
        if (error)
            *error = "the console connection is closed";
        return false;
    }
    if (!readUntil(marker, timeoutSeconds))
    {
        if (error)
            *error = "no answer to `" + line + "` within the time";
        return false;
    }
    *answer = _received;
    return true;
}

bool VelmorProcess::sceneGraph(std::string* text, double timeoutSeconds, std::string* error)
{
    const std::string total = "Total Nodes: ";
    if (!command("scenegraph", total, text, timeoutSeconds, error))
        return false;
    // The marker is surely present, because `readUntil` succeeded; cutting from it to the end
    // leaves only the node listing.
    text->erase(text->find(total));
    return true;
}

// Returns the exit code, -1 when there is no child or it was ended by a signal, and -2 when the
// time ran out and the child was killed.
int VelmorProcess::wait(double timeoutSeconds)
{
    if (_pid <= 0)
        return -1;
    const Clock::time_point start = Clock::now();
    int status = 0;
    for (;;)
    {
        const pid_t done = ::waitpid(_pid, &status, WNOHANG);
        if (done == _pid)
            break;
        if (secondsSince(start) > timeoutSeconds)
        {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
            _pid = -1;
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a UserDefaults plist under `dataHome`/velmor for the child to read. Slot counts are
// stored as integers and the timer values as strings.
bool writeStoreWithHearts(const std::string& dataHome)
{
    e2d::ValueMap store;
    store["TimersManager_hearts_slots"] = e2d::Value(40);
    store["TimersManager_hearts_max_slots"] = e2d::Value(5);
    // A missing start would make the timers anew, at five.
    store["TimersManager_hearts_seconds"] = e2d::Value("0");
    store["TimersManager_hearts_elapsed_seconds"] = e2d::Value("3600");
    const std::string folder = dataHome + "/velmor";
    ::mkdir(folder.c_str(), 0755);
    return e2d::writeFileAtomically(folder + "/UserDefaults.plist",
                                    e2d::plist::writeXml(e2d::Value(store)));
}

bool playThroughConsole(VelmorProcess& process, PlayBrain& brain, float pixelsPerPoint,
                        float designHeight, ConsolePlay* play, std::string* failure,
                        double limitSeconds)
{
    const Clock::time_point start = Clock::now();
    ConsolePlay own;
    // Callers that pass no `play` still get counting, into a local that is thrown away.
    ConsolePlay& counts = play ? *play : own;
    bool done = false;
    while (!done)
    {
        if (secondsSince(start) > limitSeconds)
        {
            *failure = "no end within " + std::to_string(limitSeconds) + " s (" + brain.lastReason() + ")";
            return false;
        }
        std::string graph;
        const Clock::time_point asked = Clock::now();
        // Each dump gets up to 60 s; `limitSeconds` bounds the whole loop, and it is checked only
        // between polls.
        if (!process.sceneGraph(&graph, 60.0, failure))
        {
            *failure += "\nlog:\n" + process.log();
            return false;
        }
        counts.consoleSeconds += secondsSince(asked);
        ++counts.polls;
        const Clock::time_point thought = Clock::now();
        const PlayBrain::Step step = brain.next(graph);
        counts.brainSeconds += secondsSince(thought);
        switch (step.kind)
        {
        case PlayBrain::Step::Kind::Done:
            done = true;
            break;
        case PlayBrain::Step::Kind::Fail:
            *failure = step.text;
            return false;
        case PlayBrain::Step::Kind::Type:
            *failure = "the console cannot type: " + brain.lastReason();
            return false;
        case PlayBrain::Step::Kind::Tap:
        {
            char line[64];
            // Converts design points to pixels with y measured from the top. With a design height
            // of 568 and 2 pixels per point, the point (100, 68) is sent as "touch tap 200.0
            // 1000.0".
            std::snprintf(line, sizeof line, "touch tap %.1f %.1f", step.point.x * pixelsPerPoint,
                          (designHeight - step.point.y) * pixelsPerPoint);
            if (!process.send(line))
            {
                *failure = "the console connection is closed";
                return false;
            }
            ++counts.taps;
            break;
        }
        // Nothing is sent; the next loop dumps the scene again at once.
        case PlayBrain::Step::Kind::Wait:
            break;
        }
        if (counts.onPoll)
            counts.onPoll();
    }
    // Success hinges only on whether the closing command could be sent.
    return process.send("director end");
}

} // namespace e2d_test
