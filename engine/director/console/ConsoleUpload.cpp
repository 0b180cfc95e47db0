#include "director/console/ConsoleUpload.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/base/Base64.h"

namespace e2d {

namespace {

bool isForbiddenInName(char c)
{
    static const char kForbidden[] = ":/\\?%*<>\"|\r\n\t";
    // The terminating NUL of the table is not one of them.
    return std::memchr(kForbidden, c, sizeof kForbidden - 1) != nullptr;
}

void writeAll(int fd, const unsigned char* bytes, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk loses the rest, as a broken connection does.
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

} // namespace

ConsoleUpload::~ConsoleUpload()
{
    abandon();
}

void ConsoleUpload::begin(const std::string& directory)
{
    abandon();
    _directory = directory;
    _name.clear();
    _path.clear();
    _nameReads = 0;
    _phase = Phase::NAME;
}

ConsoleUpload::Step ConsoleUpload::feed(char byte)
{
    switch (_phase)
    {
    case Phase::IDLE:
        return Step::DONE;
    case Phase::NAME:
        ++_nameReads;
        if (isForbiddenInName(byte))
        {
            _phase = Phase::IDLE;
            return Step::INVALID_NAME;
        }
        if (byte == ' ')
            return openFile();
        _name.push_back(byte);
        return _nameReads < MAX_NAME_READS ? Step::MORE : openFile();
    case Phase::DATA:
        _group[_groupLength++] = byte;
        if (byte == '\n')
        {
            // Only a group of four reads counts, even when its last byte ends the line.
            if (_groupLength == 4)
                writeGroup();
            return close();
        }
        if (_groupLength == 4)
            writeGroup();
        return Step::MORE;
    }
    return Step::DONE;
}

ConsoleUpload::Step ConsoleUpload::finish()
{
    if (_phase == Phase::NAME)
    {
        const Step opened = openFile();
        if (opened != Step::MORE)
            return opened;
    }
    return close();
}

void ConsoleUpload::abandon()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    _phase = Phase::IDLE;
}

ConsoleUpload::Step ConsoleUpload::openFile()
{
    _phase = Phase::IDLE;
    if (_directory.empty())
        return Step::CANNOT_CREATE;
    _path = _directory + _name;
    // Not through a link, and never waiting on a pipe: an upload writes a plain file in the
    // folder and nowhere else.
    const int fd = ::open(_path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return Step::CANNOT_CREATE;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return Step::CANNOT_CREATE;
    }
    _fd = fd;
    _phase = Phase::DATA;
    std::memset(_group, '=', sizeof _group);
    _groupLength = 0;
    return Step::MORE;
}

void ConsoleUpload::writeGroup()
{
    unsigned char* decoded = nullptr;
    const int length =
        base64Decode(reinterpret_cast<const unsigned char*>(_group), sizeof _group, &decoded);
    if (decoded != nullptr && length > 0)
        writeAll(_fd, decoded, static_cast<std::size_t>(length));
    std::free(decoded);
    std::memset(_group, '=', sizeof _group);
    _groupLength = 0;
}

ConsoleUpload::Step ConsoleUpload::close()
{
    abandon();
    return Step::DONE;
}

} // namespace e2d
