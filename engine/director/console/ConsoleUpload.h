#pragma once

#include <string>

namespace e2d {

/**
 * One `upload` in progress, fed one byte at a time: first the file name (up to a blank, at most
 * 511 bytes, none of the characters a file name may not hold), then base64 data in groups of four
 * characters up to the end of the line. Each complete group is decoded and written at once; an
 * incomplete one is dropped. The file is made in the given folder only: the name cannot hold a
 * path separator, and the file is opened without following a link. Listener thread only.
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
        /** The file could not be made. */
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
    /** The peer closed: the name (if still being read) ends here and the data ends. */
    Step finish();
    /** Closes the file of an upload cut short; the bytes written so far stay. */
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
    int _fd = -1;
    char _group[4] = {'=', '=', '=', '='};
    int _groupLength = 0;
};

} // namespace e2d
