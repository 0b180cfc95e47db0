/*
 * Writes and reads the shell's files under the data folder. appendJsonLine turns a JSON object
 * into one compact line and appends it through appendWhole. writeJsonFile replaces a whole file
 * with indented, key-sorted JSON, and readFile and readJsonFile read files back. Both writers
 * build the path with pathOf and make missing folders with makeParents first. The time helpers
 * turn epoch seconds into UTC fields with civilOf and write them digit by digit.
 */
#include "base/ShellRecords.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <jansson.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/base/Log.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "foundation/io/XdgPaths.h"

namespace ShellRecords {

namespace {

// Writes `value` as exactly `width` decimal digits, last digit first and zero-padded: 7 with width
// 2 gives "07". Higher digits that do not fit are dropped; callers pass values civilOf has kept
// non-negative.
void putDigits(char* out, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
    {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

struct Civil
{
    std::int64_t year;
    int month, day, hour, minute, second;
};

// Days-to-date by whole-number arithmetic (the proleptic Gregorian calendar), so that the crash
// handler can use it too.
Civil civilOf(std::int64_t epochSeconds)
{
    // Seconds are clamped to the range from the epoch to the end of year 9999, so the year always
    // fits four digits and no field is negative.
    const std::int64_t kMax = 253402300799; // 9999-12-31T23:59:59Z
    if (epochSeconds < 0)
        epochSeconds = 0;
    if (epochSeconds > kMax)
        epochSeconds = kMax;
    // Example: 90061 seconds give day 1 and rest 3661, that is 01:01:01.
    std::int64_t days = epochSeconds / 86400;
    std::int64_t rest = epochSeconds % 86400;
    Civil civil;
    civil.hour = static_cast<int>(rest / 3600);
    civil.minute = static_cast<int>(rest / 60 % 60);
    civil.second = static_cast<int>(rest % 60);
    // Traced for 0 seconds: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp
    // 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    civil.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    civil.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    return civil;
}

} // namespace

/** Makes the folders above `path` inside the data folder: through the folder the game claimed
 *  (`makeFolder`), never by path, so a data folder removed or moved under the game is not made
 *  again. */
void makeParents(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // No slash, or only a leading one, leaves no parent to make.
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string parent = path.substr(0, slash);
    // A parent that fails with ENOENT lacks its own parent. That one is made first, recursively,
    // and then the parent is tried again. Any other failure, such as the folder already existing,
    // ends here.
    if (!e2d::makeFolder(parent) && errno == ENOENT)
    {
        makeParents(parent);
        e2d::makeFolder(parent);
    }
}

std::string pathOf(const std::string& name)
{
    return e2d::xdg::dataDirectory() + name;
}

bool appendJsonLine(const std::string& name, json_t* object)
{
    // json_dumps answers heap text that is released with free once it has been copied into the
    // string.
    char* text = json_dumps(object, JSON_COMPACT);
    if (text == nullptr)
    {
        e2d::log("shell: a record for %s could not be written as JSON", name.c_str());
        return false;
    }
    std::string line(text);
    std::free(text);
    line += '\n';
    const std::string path = pathOf(name);
    makeParents(path);
    const int fd = e2d::openToAppend(path);
    if (fd < 0)
    {
        // errno is saved at once, before the calls that decide on and write the log line can
        // change it.
        const int err = errno;
        // Every event appends: a folder that cannot take them is said when it starts failing.
        if (e2d::writeFailedFor(path))
            e2d::log("shell: cannot open %s: %s", path.c_str(), e2d::unwritableReason(err).c_str());
        return false;
    }
    // One write as a rule, so that lines from a crash handler or another process never
    // interleave.
    int error = 0;
    long long kept = 0;
    const bool whole = appendWhole(fd, line.data(), line.size(), &error, &kept);
    ::close(fd);
    if (whole)
    {
        if (e2d::writeSucceededFor(path))
            e2d::log("shell: %s is written again", path.c_str());
        return true;
    }
    // A file that has reached the read limit refuses every record after: said once.
    if (!e2d::writeFailedFor(path))
        return false;
    // EFBIG from appendWhole's read-limit check is worded through unwritableReason. A write that
    // took 0 bytes leaves error 0 and is reported as a short write.
    const std::string reason = error == EFBIG  ? e2d::unwritableReason(error)
                               : error != 0   ? std::strerror(error)
                                              : "short write";
    if (kept == 0)
        e2d::log("shell: cannot append to %s: %s; the file is left as it was", path.c_str(),
                 reason.c_str());
    else
        e2d::log("shell: cannot append to %s: %s; %lld bytes of the record could not be taken back",
                 path.c_str(), reason.c_str(), kept);
    return false;
}

bool appendWhole(int fd, const char* data, std::size_t size, int* error, long long* kept)
{
    *error = 0;
    *kept = 0;
    // Where the record starts: appends from elsewhere come whole, between records.
    const off_t start = ::lseek(fd, 0, SEEK_END);
    // A record that would take the file past the read limit is not written: the file stays one
    // its readers take whole (a bounded file, and the records it holds, stay readable).
    if (start >= 0 && static_cast<unsigned long long>(start) + size > e2d::readLimit())
    {
        *error = EFBIG;
        return false;
    }
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure with no errno, so the loop cannot spin on it.
        if (n <= 0)
        {
            *error = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == size)
        return true;
    // Example: a 100-byte record stopped after 40 bytes is cut back to `start`. Only when the
    // start is unknown or ftruncate fails does kept report 40.
    if (done > 0 && (start < 0 || ::ftruncate(fd, start) != 0))
        *kept = static_cast<long long>(done);
    return false;
}

bool writeJsonFile(const std::string& name, json_t* value)
{
    // Indented with sorted keys, so the same value always yields the same text.
    char* text = json_dumps(value, JSON_INDENT(2) | JSON_SORT_KEYS);
    if (text == nullptr)
    {
        e2d::log("shell: %s could not be written as JSON", name.c_str());
        return false;
    }
    std::string contents(text);
    std::free(text);
    contents += '\n';
    const std::string path = pathOf(name);
    makeParents(path);
    if (!e2d::writeFileAtomically(path, contents))
    {
        const int err = errno;
        if (e2d::writeFailedFor(path))
            e2d::log("shell: cannot write %s: %s; the old file is kept", path.c_str(),
                     e2d::unwritableReason(err).c_str());
        return false;
    }
    if (e2d::writeSucceededFor(path))
        e2d::log("shell: %s is written again", path.c_str());
    return true;
}

int readFile(const std::string& name, std::string& contents)
{
    std::string note;
    // A note left by readOrSetAside, such as a file set aside, is logged as it is; the errno is
    // passed back unchanged.
    const int error = e2d::readOrSetAside(pathOf(name), contents, note);
    if (!note.empty())
        e2d::log("shell: %s", note.c_str());
    return error;
}

json_t* readJsonFile(const std::string& name)
{
    const std::string path = pathOf(name);
    std::string contents;
    const int error = readFile(name, contents);
    // A missing file is silent. Other read errors and text that is not JSON are logged, and every
    // failure answers null.
    if (error == ENOENT)
        return nullptr;
    if (error != 0)
    {
        e2d::log("shell: cannot read %s: %s", path.c_str(), std::strerror(error));
        return nullptr;
    }
    json_error_t parseError;
    // json_loadb takes the bytes with their length, so the contents need no terminating zero.
    json_t* value = json_loadb(contents.data(), contents.size(), 0, &parseError);
    if (value == nullptr)
        e2d::log("shell: %s is not JSON (line %d); it is read as empty", path.c_str(),
                 parseError.line);
    return value;
}

std::string jsonText(const std::string& text)
{
    return e2d::plist::storedText(text);
}

std::size_t formatUtc(std::int64_t epochSeconds, char* out)
{
    const Civil civil = civilOf(epochSeconds);
    putDigits(out, civil.year, 4);
    // Fixed layout: year at 0, month at 5, day at 8, time from 11, 'Z' at 19 and the zero at 20,
    // which is why `out` needs 21 bytes.
    out[4] = '-';
    putDigits(out + 5, civil.month, 2);
    out[7] = '-';
    putDigits(out + 8, civil.day, 2);
    out[10] = 'T';
    putDigits(out + 11, civil.hour, 2);
    out[13] = ':';
    putDigits(out + 14, civil.minute, 2);
    out[16] = ':';
    putDigits(out + 17, civil.second, 2);
    out[19] = 'Z';
    out[20] = '\0';
    return 20;
}

std::string utcText(std::int64_t epochSeconds)
{
    char buffer[21];
    formatUtc(epochSeconds, buffer);
    return std::string(buffer);
}

std::string utcFileStamp(std::int64_t epochSeconds)
{
    const Civil civil = civilOf(epochSeconds);
    // 16 characters plus the zero: the fields of formatUtc without the dashes and colons.
    char buffer[17];
    putDigits(buffer, civil.year, 4);
    putDigits(buffer + 4, civil.month, 2);
    putDigits(buffer + 6, civil.day, 2);
    buffer[8] = 'T';
    putDigits(buffer + 9, civil.hour, 2);
    putDigits(buffer + 11, civil.minute, 2);
    putDigits(buffer + 13, civil.second, 2);
    buffer[15] = 'Z';
    buffer[16] = '\0';
    return std::string(buffer);
}

} // namespace ShellRecords
