#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace e2d {

/** Reads one member of a zip archive (minizip). The member name is compared case-sensitively.
 *  The result is a malloc'd buffer that the caller frees, holding the member's declared
 *  uncompressed size, which *size receives. A member that reads back short, fails to inflate or
 *  fails its checksum gives null; so does every other failure, always with *size 0. */
class ZipFile
{
public:
    ZipFile() = delete;

    /** The archive path is used exactly as passed; an empty one gives null. */
    static unsigned char* getFileData(const std::string& archivePath, const std::string& memberName,
                                      ssize_t* size);

    /** The same over an archive held in memory. */
    static unsigned char* getFileDataFromMemory(const void* archive, size_t archiveSize,
                                                const std::string& memberName, ssize_t* size);
};

} // namespace e2d
