/*
 * Collects one client's bytes from a non-blocking socket into a buffer that line reading and
 * uploads drain one byte at a time. Each fill adds at most one chunk, and next hands back bytes in
 * arrival order.
 */
#include "director/console/ConsoleReader.h"

#include <cerrno>
#include <sys/socket.h>

namespace e2d {

ConsoleReader::Fill ConsoleReader::fill(int fd)
{
    char chunk[CHUNK];
    for (;;)
    {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
        {
            append(chunk, static_cast<std::size_t>(n));
            return Fill::DATA;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Fill::EMPTY;
        // A zero return, meaning the peer closed, and any other error both end the stream.
        return Fill::CLOSED;
    }
}

void ConsoleReader::append(const char* bytes, std::size_t length)
{
    // Consumed bytes are dropped before new ones come in, so the buffer holds one read's worth.
    if (_consumed == _bytes.size())
    {
        _bytes.clear();
        _consumed = 0;
    }
    _bytes.insert(_bytes.end(), bytes, bytes + length);
}

bool ConsoleReader::next(char* byte)
{
    if (_consumed == _bytes.size())
        return false;
    *byte = _bytes[_consumed++];
    return true;
}

} // namespace e2d
