#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/HangGuard.h"

// The client's side of the debug console: lines out, answers in, each read bounded in time.
namespace e2d_test {

/** The three bytes of the console's prompt, its NUL included. */
inline std::string prompt()
{
    return std::string("> \0", 3);
}

/** Writes all of `bytes` to a blocking descriptor. */
inline void writeAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0) << "the console's end stopped reading";
        sent += static_cast<std::size_t>(n);
    }
}

/** Reads until `done` holds for what was read, the peer closes, or `waitMs` pass without a byte. */
template <class Done>
std::string readUntil(int fd, Done done, int waitMs = kHangGuardMs)
{
    std::string read;
    char chunk[4096];
    while (!done(read))
    {
        pollfd poller{fd, POLLIN, 0};
        const int ready = ::poll(&poller, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        read.append(chunk, static_cast<std::size_t>(n));
    }
    return read;
}

/** Everything up to and including the next prompt; what follows it stays unread. */
inline std::string readPrompted(int fd, int waitMs = kHangGuardMs)
{
    const std::string end = prompt();
    std::string read;
    std::vector<char> chunk(65536);
    for (;;)
    {
        pollfd poller{fd, POLLIN, 0};
        const int ready = ::poll(&poller, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return read;
        const ssize_t peeked = ::recv(fd, chunk.data(), chunk.size(), MSG_PEEK);
        if (peeked <= 0)
            return read;
        // Only as far as the first prompt is taken off the socket.
        const std::size_t from = read.size() >= end.size() - 1 ? read.size() - (end.size() - 1) : 0;
        const std::string seen = read + std::string(chunk.data(), static_cast<std::size_t>(peeked));
        const std::size_t found = seen.find(end, from);
        const std::size_t take = found == std::string::npos
                                     ? static_cast<std::size_t>(peeked)
                                     : found + end.size() - read.size();
        const ssize_t n = ::recv(fd, chunk.data(), take, 0);
        if (n <= 0)
            return read;
        read.append(chunk.data(), static_cast<std::size_t>(n));
        if (found != std::string::npos)
            return read;
    }
}

/** What arrives within `waitMs`; empty when nothing does. For checks that nothing comes: a slow
 *  machine can let such a check pass late, never fail it. */
inline std::string readQuietly(int fd, int waitMs = 50)
{
    return readUntil(fd, [](const std::string&) { return false; }, waitMs);
}

/** Reads until the peer closes; what came before the end. */
inline std::string readToEnd(int fd)
{
    return readUntil(fd, [](const std::string&) { return false; });
}

} // namespace e2d_test
