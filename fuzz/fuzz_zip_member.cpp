// Reads the first member of an arbitrary zip archive, from memory and through a file, and checks
// that both readers agree. A member's declared size is allocated before it is verified, so
// members declaring more than 32 MiB are skipped to stay within the fuzzer's memory limit.
#include "foundation/io/ZipFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <minizip/unzip.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uLong kMaxDeclaredLength = 32u << 20;

/** The archive as a file without touching the disk. */
class MemoryFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : _fd(memfd_create("zip", MFD_CLOEXEC))
    {
        if (_fd < 0 || (size > 0 && write(_fd, data, size) != static_cast<ssize_t>(size)))
            std::abort();
        _path = "/proc/self/fd/" + std::to_string(_fd);
    }
    ~MemoryFile() { close(_fd); }
    const std::string& path() const { return _path; }

private:
    int _fd;
    std::string _path;
};

/** Picks the first member's name and tells whether the member that the readers will find by
 *  that name is small enough to read. */
bool pickMember(const std::string& path, std::string* name)
{
    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        return true; // the readers must fail on it too
    char buffer[260] = {};
    unz_file_info info;
    if (unzGoToFirstFile(zip) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, buffer, sizeof(buffer) - 1, nullptr, 0, nullptr, 0) == UNZ_OK)
        *name = buffer;
    bool usable = true;
    if (unzLocateFile(zip, name->c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) == UNZ_OK)
        usable = info.uncompressed_size <= kMaxDeclaredLength;
    unzClose(zip);
    return usable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    std::string name = "a";
    if (!pickMember(file.path(), &name))
        return 0;

    ssize_t memorySize = -1;
    unsigned char* fromMemory = e2d::ZipFile::getFileDataFromMemory(data, size, name, &memorySize);
    ssize_t fileSize = -1;
    unsigned char* fromFile = e2d::ZipFile::getFileData(file.path(), name, &fileSize);

    if ((fromMemory == nullptr) != (fromFile == nullptr) || memorySize != fileSize)
        std::abort();
    if (fromMemory == nullptr ? memorySize != 0
                              : std::memcmp(fromMemory, fromFile, static_cast<size_t>(memorySize)) != 0)
        std::abort();
    std::free(fromMemory);
    std::free(fromFile);
    return 0;
}
