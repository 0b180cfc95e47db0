#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct json_t;

/**
 * The files the shell's stand-ins keep in the writable data folder ($XDG_DATA_HOME/velmor):
 * whole JSON files replaced atomically, and JSON-lines files to which each record is appended
 * with one write. No file grows past the read limit (`e2d::readLimit`), so every one stays
 * readable: a whole file over it is not written, a record that would take a file past it is
 * not appended. A folder or file that cannot be opened costs one log line per record; one whose
 * writes fail (a full disk, the read limit) one when its failures start and one when they end.
 * The game goes on.
 */
namespace ShellRecords {

/** The data folder's path for `name` ("analytics.jsonl", "shares/x.png", ...). */
std::string pathOf(const std::string& name);

/** Makes the missing folders above `path` (a full path inside the data folder). */
void makeParents(const std::string& path);

/** Appends the object as one compact line ("...}\n") with a single write. False when it cannot
 *  (logged at the first failure of a run); the file is then left as it was. */
bool appendJsonLine(const std::string& name, json_t* object);
/** Appends the bytes to a file opened for appending (one write unless it stops short). A record
 *  that cannot be written whole (a full disk) is taken back: the file is cut to where it ended
 *  before, so it never keeps part of a record. A record that would take the file past the read
 *  limit is not written at all (`error` EFBIG). Safe in a signal handler. True when all of it
 *  was written; otherwise `error` is the failed write's errno and `kept` the bytes of the record
 *  that could not be taken back (0 unless the cut failed too). */
bool appendWhole(int fd, const char* data, std::size_t size, int* error, long long* kept);
/** Replaces the file with the value's JSON text, atomically. False when it cannot (the old
 *  file kept; logged at the first failure of a run), a text over the read limit included. */
bool writeJsonFile(const std::string& name, json_t* value);
/** Reads the data folder's file `name` into `contents`. Returns 0, or the errno of the read
 *  (ENOENT when it is missing). A file over the read limit is damaged: it is set aside at once,
 *  unread, with one log line, and then counts as missing (ENOENT). */
int readFile(const std::string& name, std::string& contents);
/** The file's JSON value (a new reference), or null when it is missing or not JSON (the latter
 *  logged); read as `readFile` reads. */
json_t* readJsonFile(const std::string& name);

/** A text as JSON can hold it: each byte that is not valid UTF-8 becomes U+FFFD. */
std::string jsonText(const std::string& text);

/** "YYYY-MM-DDTHH:MM:SSZ" of seconds since the epoch, written into `out` (at least 21 bytes,
 *  the terminating zero included) with plain arithmetic, so that a signal handler may call it.
 *  Answers the length (20). */
std::size_t formatUtc(std::int64_t epochSeconds, char* out);
/** The same as a string. */
std::string utcText(std::int64_t epochSeconds);
/** "YYYYMMDDTHHMMSSZ", for file names. */
std::string utcFileStamp(std::int64_t epochSeconds);

} // namespace ShellRecords
