#include "base/PackCheck.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <xxhash.h>

#include "core/io/AtomicFile.h"

const char* const PackCheck::kIndexName = "pack-index.txt";

namespace {

/** One line of the index: "<name> <size> <16 hex digits>" (the name may hold spaces). */
bool parseLine(const std::string& line, std::string* name, std::uint64_t* size,
               std::uint64_t* hash)
{
    const std::size_t hashStart = line.rfind(' ');
    if (hashStart == std::string::npos || hashStart == 0)
        return false;
    const std::size_t sizeStart = line.rfind(' ', hashStart - 1);
    if (sizeStart == std::string::npos || sizeStart == 0)
        return false;
    const char* sizeText = line.data() + sizeStart + 1;
    const char* sizeEnd = line.data() + hashStart;
    const char* hashText = line.data() + hashStart + 1;
    const char* hashEnd = line.data() + line.size();
    if (hashEnd - hashText != 16)
        return false;
    const std::from_chars_result s = std::from_chars(sizeText, sizeEnd, *size);
    const std::from_chars_result h = std::from_chars(hashText, hashEnd, *hash, 16);
    if (s.ec != std::errc() || s.ptr != sizeEnd || h.ec != std::errc() || h.ptr != hashEnd)
        return false;
    name->assign(line, 0, sizeStart);
    // Names are the pack's own: relative, and never leaving the root.
    return !name->empty() && (*name)[0] != '/' && name->find("..") == std::string::npos;
}

std::string fault(const std::string& name, const std::string& why)
{
    return name + " " + why;
}

} // namespace

std::string PackCheck::verify(const std::string& root)
{
    std::string index;
    if (const int err = e2d::readRegularFile(root + "/" + kIndexName, index))
        return fault(kIndexName, std::string("cannot be read (") + std::strerror(err) + ")");
    if (index.empty())
        return fault(kIndexName, "is empty");

    std::string bytes;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < index.size())
    {
        std::size_t end = index.find('\n', start);
        if (end == std::string::npos)
            end = index.size();
        const std::string line = index.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        std::string name;
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        if (!parseLine(line, &name, &size, &hash))
            return fault(kIndexName, "is damaged at line " + std::to_string(lineNumber));
        if (const int err = e2d::readRegularFile(root + "/" + name, bytes))
        {
            if (err == ENOENT || err == ENOTDIR)
                return fault(name, "is missing");
            if (err == EISDIR || err == EINVAL)
                return fault(name, "is not a regular file");
            return fault(name, std::string("cannot be read (") + std::strerror(err) + ")");
        }
        if (bytes.size() != size)
            return fault(name, "has " + std::to_string(bytes.size()) + " bytes instead of " +
                                   std::to_string(size));
        if (XXH64(bytes.data(), bytes.size(), 0) != hash)
            return fault(name, "is damaged (its bytes differ from the pack's index)");
    }
    return std::string();
}
