#pragma once

#include <string>

/**
 * The content pack checked against its index before the game reads anything of it. contentgen
 * lists every file of the pack in "pack-index.txt", one line each: the name relative to the
 * root, its size in bytes and the XXH64 (seed 0) of its bytes in 16 hexadecimal digits. The pack
 * is read-only and ours, so any difference is damage (a file truncated, garbled, replaced or
 * gone) that would otherwise leave a screen without its buttons. Plain functions, any thread.
 */
class PackCheck
{
public:
    /** The index's name in the root. */
    static const char* const kIndexName; // "pack-index.txt"

    /** Empty when every file the index names is a regular file with its size and hash; else
     *  the first file that is not, and why ("images/x.png is missing"), or the index's name and
     *  why when it cannot be read or a line of it is not of the form above. Files are opened
     *  without waiting (a FIFO or a folder in a file's place is damage) and read in pieces; a
     *  file that several names reach (the pack's links) is read once. */
    static std::string verify(const std::string& root);
};
