#include "director/console/ConsoleUpload.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/base/Base64.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/HeldFolder.h"

namespace e2d {

namespace {

bool isForbiddenInName(char c)
{
    static const char kForbidden[] = ":/\\?%*<>\"|\r\n\t";
    // The terminating NUL of the table is not one of them.
    return std::memchr(kForbidden, c, sizeof kForbidden - 1) != nullptr;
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
    _bytes.clear();
    _bytes.shrink_to_fit();
    _phase = Phase::IDLE;
}

ConsoleUpload::Step ConsoleUpload::openFile()
{
    _phase = Phase::IDLE;
    if (_directory.empty())
        return Step::CANNOT_CREATE;
    _path = _directory + _name;
    // Only a plain file is replaced: not a link, a pipe or a folder ("." and ".." among them).
    // Looked at through the claimed folder, as the write will reach it.
    const HeldPath at(_path);
    struct stat info;
    if (at.changeable() != 0 ||
        (::fstatat(at.dir(), at.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(info.st_mode)
                                                                                : errno != ENOENT))
        return Step::CANNOT_CREATE;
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
    // Kept to one byte past the read limit: that is enough for the write to refuse it.
    if (decoded != nullptr && length > 0 && _bytes.size() <= readLimit())
        _bytes.append(reinterpret_cast<const char*>(decoded), static_cast<std::size_t>(length));
    std::free(decoded);
    std::memset(_group, '=', sizeof _group);
    _groupLength = 0;
}

ConsoleUpload::Step ConsoleUpload::close()
{
    const bool writing = _phase == Phase::DATA;
    std::string bytes;
    bytes.swap(_bytes);
    _phase = Phase::IDLE;
    // As every file of the data folder: whole or not at all, through the folder the game
    // claimed, never into one now at its path.
    if (writing && !writeFileAtomically(_path, bytes))
        return Step::CANNOT_CREATE;
    return Step::DONE;
}

} // namespace e2d
