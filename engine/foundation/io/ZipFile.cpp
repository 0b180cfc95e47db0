#include "foundation/io/ZipFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <minizip/unzip.h>

namespace e2d {

namespace {

/** An archive in memory, seen through minizip's file functions. */
struct MemoryArchive
{
    const unsigned char* data;
    size_t size;
    size_t position;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void* /*filename*/, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return opaque;
}

uLong ZCALLBACK memoryRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong count)
{
    auto* archive = static_cast<MemoryArchive*>(stream);
    const size_t left = archive->position < archive->size ? archive->size - archive->position : 0;
    const size_t n = count < left ? static_cast<size_t>(count) : left;
    if (n > 0)
        std::memcpy(buffer, archive->data + archive->position, n);
    archive->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<MemoryArchive*>(stream)->position;
}

long ZCALLBACK memorySeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* archive = static_cast<MemoryArchive*>(stream);
    ZPOS64_T base = 0;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = archive->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = archive->size; break;
    default: return -1;
    }
    // Like a file, a seek may go past the end (reads there find nothing); only a position that
    // does not fit fails.
    if (base > static_cast<ZPOS64_T>(INT64_MAX) || offset > static_cast<ZPOS64_T>(INT64_MAX) - base)
        return -1;
    archive->position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

/** Reads the member from an opened archive and closes the archive. */
unsigned char* readMember(unzFile zip, const std::string& memberName, ssize_t* size)
{
    unsigned char* buffer = nullptr;
    do
    {
        if (unzLocateFile(zip, memberName.c_str(), 1) != UNZ_OK)
            break;
        char fileName[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, fileName, sizeof(fileName), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // One read reports its count as an int: a larger member cannot be read whole.
        if (info.uncompressed_size > static_cast<uLong>(INT_MAX))
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;

        const size_t length = static_cast<size_t>(info.uncompressed_size);
        buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        if (buffer == nullptr)
        {
            unzCloseCurrentFile(zip);
            break;
        }
        const int read = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(length));
        // The close checks the CRC once the whole member has been read.
        const int closed = unzCloseCurrentFile(zip);
        if (read < 0 || static_cast<size_t>(read) != length || closed != UNZ_OK)
        {
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        if (size)
            *size = static_cast<ssize_t>(length);
    } while (false);
    unzClose(zip);
    return buffer;
}

} // namespace

unsigned char* ZipFile::getFileData(const std::string& archivePath, const std::string& memberName,
                                    ssize_t* size)
{
    if (size)
        *size = 0;
    if (archivePath.empty())
        return nullptr;
    unzFile zip = unzOpen(archivePath.c_str());
    if (zip == nullptr)
        return nullptr;
    return readMember(zip, memberName, size);
}

unsigned char* ZipFile::getFileDataFromMemory(const void* archive, size_t archiveSize,
                                              const std::string& memberName, ssize_t* size)
{
    if (size)
        *size = 0;
    if (archive == nullptr)
        return nullptr;
    MemoryArchive memory{static_cast<const unsigned char*>(archive), archiveSize, 0};
    zlib_filefunc64_def functions;
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    functions.opaque = &memory;
    // minizip hands the "file name" to the open function only; any non-null value does.
    unzFile zip = unzOpen2_64(&memory, &functions);
    if (zip == nullptr)
        return nullptr;
    return readMember(zip, memberName, size);
}

} // namespace e2d
