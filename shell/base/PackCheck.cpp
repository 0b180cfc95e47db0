/*
 * Checks the content pack against its index. verify reads pack-index.txt, parses each line with
 * parseLine and hashes the named file with hashRegularFile. It stops at the first difference and
 * answers it as a message. One XXH64 state and one 64 KiB buffer serve every file of a call. A map
 * from device and inode keeps files already matched, so links to them are not read again.
 */
#include "base/PackCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include <xxhash.h>

#include "core/io/AtomicFile.h"

const char* const PackCheck::kIndexName = "pack-index.txt";

namespace {

/** One line of the index: "<name> <size> <16 hex digits>" (the name may hold spaces). */
bool parseLine(const std::string& line, std::string* name, std::uint64_t* size,
               std::uint64_t* hash)
{
    // Fields are split from the right, so spaces stay part of the name: in "a b.png 12 <16 hex>",
    // hashStart is the last space and sizeStart the one before it.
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
    // The hash text must be exactly 16 characters, and from_chars below must consume all of it and
    // all of the size text, so an empty size (two spaces in a row), a sign or a stray letter
    // refuses the line.
    if (hashEnd - hashText != 16)
        return false;
    const std::from_chars_result s = std::from_chars(sizeText, sizeEnd, *size);
    const std::from_chars_result h = std::from_chars(hashText, hashEnd, *hash, 16);
    if (s.ec != std::errc() || s.ptr != sizeEnd || h.ec != std::errc() || h.ptr != hashEnd)
        return false;
    // The name is everything before sizeStart; a ".." anywhere in it refuses the line, even inside
    // a file name such as "a..b".
    name->assign(line, 0, sizeStart);
    // Names are the pack's own: relative, and never leaving the root.
    return !name->empty() && (*name)[0] != '/' && name->find("..") == std::string::npos;
}

struct Checked
{
    std::uint64_t size;
    std::uint64_t hash;
};

/** Reads the file in pieces into the hash (no buffer the size of a font), after its size
 *  matched; errno of a failure, EFBIG when the bytes end elsewhere than the size said, or 0
 *  with `*hash` set. Opened without waiting, so a FIFO is refused, never read. */
int hashRegularFile(const std::string& path, std::uint64_t size, std::uint64_t* hash,
                    struct stat* st, XXH64_state_t* state, char* buffer, std::size_t capacity)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int err = 0;
    // fstat on the open descriptor checks the very file that will be read, and a size mismatch is
    // found before any byte is hashed.
    if (::fstat(fd, st) != 0)
        err = errno;
    else if (!S_ISREG(st->st_mode))
        err = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    else if (static_cast<std::uint64_t>(st->st_size) != size)
        err = EFBIG;
    std::uint64_t done = 0;
    if (err == 0)
    {
        XXH64_reset(state, 0);
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, capacity);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                err = errno;
                break;
            }
            if (n == 0)
                break;
            XXH64_update(state, buffer, static_cast<std::size_t>(n));
            done += static_cast<std::uint64_t>(n);
        }
        if (err == 0 && done != size)
        {
            // Changed while it was read: what was read is what counts.
            st->st_size = static_cast<off_t>(done);
            err = EFBIG;
        }
        *hash = XXH64_digest(state);
    }
    ::close(fd);
    return err;
}

} // namespace

std::string PackCheck::verify(const std::string& root)
{
    std::string index;
    if (const int err = e2d::readRegularFile(root + "/" + kIndexName, index))
        return std::string(kIndexName) + " cannot be read (" + std::strerror(err) + ")";
    if (index.empty())
        return std::string(kIndexName) + " is empty";

    XXH64_state_t* state = XXH64_createState();
    if (!state)
        return std::string(kIndexName) + " cannot be checked (no memory)";
    constexpr std::size_t kPiece = 1 << 16;
    std::string buffer(kPiece, '\0');
    // Links of the pack name the same bytes as their target: each file is read once.
    std::map<std::pair<dev_t, ino_t>, Checked> seen;
    std::string fault;
    std::size_t start = 0;
    int lineNumber = 0;
    // Lines end at '\n'. A final newline ends the loop without an empty last line, but an empty
    // line inside the index fails to parse and is reported with its 1-based number.
    while (fault.empty() && start < index.size())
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
        {
            fault = std::string(kIndexName) + " is damaged at line " + std::to_string(lineNumber);
            break;
        }
        const std::string path = root + "/" + name;
        struct stat st;
        // A failed stat is ignored here; hashRegularFile meets the same failure and reports it.
        if (::stat(path.c_str(), &st) == 0)
        {
            auto known = seen.find({st.st_dev, st.st_ino});
            // A known file is skipped only when this line claims the size and hash it already
            // matched and its size is still that; otherwise it is hashed again and judged on its
            // own.
            if (known != seen.end() && known->second.size == size && known->second.hash == hash &&
                static_cast<std::uint64_t>(st.st_size) == size)
                continue;
        }
        std::uint64_t actual = 0;
        const int err = hashRegularFile(path, size, &actual, &st, state, &buffer[0], kPiece);
        // ENOTDIR, a path through something that is not a folder, reads as missing. EFBIG's count
        // is the size fstat saw, or the bytes actually read when the file changed while it was
        // read.
        if (err == ENOENT || err == ENOTDIR)
            fault = name + " is missing";
        else if (err == EISDIR || err == EINVAL)
            fault = name + " is not a regular file";
        else if (err == EFBIG)
            fault = name + " has " + std::to_string(static_cast<std::uint64_t>(st.st_size)) +
                    " bytes instead of " + std::to_string(size);
        else if (err != 0)
            fault = name + " cannot be read (" + std::strerror(err) + ")";
        else if (actual != hash)
            fault = name + " is damaged (its bytes differ from the pack's index)";
        else
            seen[{st.st_dev, st.st_ino}] = Checked{size, hash};
    }
    // Every exit from the loop comes here, so the state is freed on each path once it was made.
    XXH64_freeState(state);
    return fault;
}
