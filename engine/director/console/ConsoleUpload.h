#pragma once

#include <string>

namespace e2d {

/**
 * One `upload` in progress, fed one byte at a time: first the file name (up to a blank, at most
 * 511 bytes, none of the characters a file name may not hold), then base64 data in groups of four
 * characters up to the end of the line. Each complete group is decoded and kept; an incomplete
 * one is dropped. At the end of the data the file is written as every file of the data folder
 * is (`writeFileAtomically`): whole or not at all, replacing an earlier one only then, and
 * through the folder the game claimed, so nothing lands in a folder now at its path. The file is
 * made in the given folder only: the name cannot hold a path separator, and a link, pipe or
 * folder in its place is not replaced. Listener thread only.
 */
class ConsoleUpload
{
public:
    enum class Step
    {
        /** More bytes are wanted. */
        MORE,
        /** The file is complete and closed. */
        DONE,
        /** The name held a character a file name may not hold; no file was made. */
        INVALID_NAME,
        /** The file could not be made, or written at the end of its data. */
        CANNOT_CREATE,
    };

    /** Reads of the name at most; the name ends after them. */
    static constexpr int MAX_NAME_READS = 511;

    ConsoleUpload() = default;
    ~ConsoleUpload();
    ConsoleUpload(const ConsoleUpload&) = delete;
    ConsoleUpload& operator=(const ConsoleUpload&) = delete;

    /** Starts an upload into `directory` (which ends with '/'); an unfinished one is closed. */
    void begin(const std::string& directory);
    /** One byte read. */
    Step feed(char byte);
    /** The peer closed: the name (if still being read) ends here and the data ends, and the
     *  file is written. */
    Step finish();
    /** Drops an upload cut short (the console stopping, the client dropped): nothing is
     *  written, and an earlier file of its name stays as it was. */
    void abandon();

    /** The path of the file being written (or last written). */
    const std::string& path() const { return _path; }

private:
    enum class Phase
    {
        IDLE,
        NAME,
        DATA,
    };

    Step openFile();
    void writeGroup();
    Step close();

    Phase _phase = Phase::IDLE;
    std::string _directory;
    std::string _name;
    std::string _path;
    int _nameReads = 0;
    /** The data decoded so far. */
    std::string _bytes;
    char _group[4] = {'=', '=', '=', '='};
    int _groupLength = 0;
};

} // namespace e2d
