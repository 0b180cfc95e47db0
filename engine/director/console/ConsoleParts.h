#pragma once

// What the console's listener (Console.cpp) and its built-in commands (ConsoleCommands.cpp)
// share: the answer kinds, the frame-thread hand-over and the client record, and the text
// helpers. Only those two files include it.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "director/console/Console.h"
#include "director/console/ConsoleReader.h"
#include "director/console/ConsoleUpload.h"
#include "foundation/events/EventTouch.h"

namespace e2d {

namespace consoletext {

// printf-style answers are cut to 16385 characters, as one send buffer holds.
inline constexpr std::size_t kSendBufferSize = 16386;
// The terminating NUL goes out with the prompt.
inline constexpr char kPrompt[] = "> ";

inline void appendFormattedV(std::string* out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

inline void appendFormattedV(std::string* out, const char* format, va_list args)
{
    char buffer[kSendBufferSize];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n > 0)
        out->append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

inline void appendFormatted(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline void appendFormatted(std::string* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormattedV(out, format, args);
    va_end(args);
}

inline void appendPrompt(std::string* out)
{
    out->append(kPrompt, sizeof kPrompt);
}

} // namespace consoletext

/** Whether the listener's prompt goes out at once or follows a queued answer. */
enum class Console::Answer
{
    // The handler's own text ends with a prompt of its own; the listener prompts at once.
    REPORT,
    // An answer the handler would have sent at once: the listener's prompt waits and follows it.
    QUERY,
};

/**
 * What frame-thread work shares with the console: the outbox, the wake pipe and the texture-cache
 * access. Work queued before the console went away holds it too, and finds it closed instead of
 * freed.
 */
struct Console::FrameLink
{
    std::mutex mutex;
    bool open = true;
    int wakeFd = -1;
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    // Work of every client queued and not yet run; only the listener adds to it.
    std::atomic<std::size_t> queuedWork{0};
    // Frame thread only.
    TextureCacheAccess textures;

    void post(std::uint64_t connection, std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!open)
            return;
        answers.emplace_back(connection, std::move(text));
        wakeLocked();
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open)
            wakeLocked();
    }

    void wakeLocked()
    {
        if (wakeFd < 0)
            return;
        const char byte = 1;
        // A full pipe already wakes the listener.
        while (::write(wakeFd, &byte, 1) < 0 && errno == EINTR)
        {
        }
    }
};

/** Frame-thread work in the order queued. Each piece runs once: at the top of the director's
 *  main-loop pass or at the scheduler's update, whichever comes first. */
struct Console::FrameQueue
{
    std::mutex mutex;
    std::vector<std::function<void()>> work;
    // Written only while holding the mutex; an idle pass takes no lock.
    std::atomic<bool> pending{false};

    void push(std::function<void()> piece)
    {
        std::lock_guard<std::mutex> lock(mutex);
        work.push_back(std::move(piece));
        pending = true;
    }

    void run()
    {
        if (!pending.load())
            return;
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(mutex);
            due.swap(work);
            pending = false;
        }
        for (const std::function<void()>& piece : due)
            piece();
    }
};

/** Units of one client's queued work: given back when the work that holds it has run (or is
 *  dropped unrun), on whichever thread that happens. */
class Console::WorkTicket
{
public:
    WorkTicket(std::shared_ptr<FrameLink> link, std::shared_ptr<std::atomic<std::size_t>> client,
               std::size_t units)
        : _link(std::move(link)), _client(std::move(client)), _units(units)
    {
        _client->fetch_add(_units);
        _link->queuedWork.fetch_add(_units);
    }
    ~WorkTicket()
    {
        _client->fetch_sub(_units);
        _link->queuedWork.fetch_sub(_units);
    }
    WorkTicket(const WorkTicket&) = delete;
    WorkTicket& operator=(const WorkTicket&) = delete;

private:
    std::shared_ptr<FrameLink> _link;
    std::shared_ptr<std::atomic<std::size_t>> _client;
    std::size_t _units;
};

struct Console::GesturePoint
{
    EventTouch::EventCode code;
    float x;
    float y;
};

struct Console::DirectorTask
{
    void (*apply)(Director*);
    std::shared_ptr<WorkTicket> ticket;
};

/** One connection, on the listener thread. */
struct Console::Client
{
    enum class Mode
    {
        LINE,
        // Over the line limit: discarded up to its end, then one line says so.
        OVERLONG,
        // The rest of a line whose upload failed.
        SKIP,
        UPLOAD,
    };

    int fd = -1;
    std::uint64_t connection = 0;
    ConsoleReader reader;
    ConsoleUpload upload;
    Mode mode = Mode::LINE;
    std::string line;
    std::string output;
    std::size_t outputSent = 0;
    bool dropped = false;
    bool promptHeld = false;
    short revents = 0;
    // Its work still waiting for the frame thread; its tickets may outlive the connection.
    std::shared_ptr<std::atomic<std::size_t>> queuedWork =
        std::make_shared<std::atomic<std::size_t>>(0);
};

} // namespace e2d
