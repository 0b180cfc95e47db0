#pragma once

#include <cstddef>
#include <vector>

namespace e2d {

/**
 * The bytes one console client has sent and nobody has consumed yet. The line reader and the
 * upload both take their bytes from here, so an upload sees exactly the bytes after its command
 * word, whatever arrived in the same read. Listener thread only.
 */
class ConsoleReader
{
public:
    enum class Fill
    {
        /** Bytes arrived. */
        DATA,
        /** Nothing to read now (the descriptor is non-blocking). */
        EMPTY,
        /** The peer closed, or the read failed: no more bytes will come. */
        CLOSED,
    };

    /** Bytes taken from the descriptor at most per fill. */
    static constexpr std::size_t CHUNK = 16384;

    /** One read from `fd` into the buffer; interrupted reads are retried. */
    Fill fill(int fd);
    /** Feeds bytes as if they had been read (what `fill` does with the received bytes). */
    void append(const char* bytes, std::size_t length);

    /** The next unconsumed byte; false when none is buffered. */
    bool next(char* byte);
    std::size_t buffered() const { return _bytes.size() - _consumed; }

private:
    std::vector<char> _bytes;
    std::size_t _consumed = 0;
};

} // namespace e2d
