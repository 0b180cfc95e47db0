#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2d_test {

/** Writes the bytes to path, creating missing parent folders; a failure is a test failure. */
void writeFile(const std::string& path, const std::string& bytes);
/** The whole file, or "" when it cannot be read. */
std::string readFile(const std::string& path);

/** The descriptors of this process open on the file at `path` (as /proc/self/fd names it). */
std::vector<int> descriptorsOf(const std::string& path);

/** Sets the limit of the engine's file reads (`e2d::setReadLimitForTesting`) for the life of
 *  the object, so that a test shows what a file over the limit does with a small file. */
class ScopedReadLimit
{
public:
    explicit ScopedReadLimit(std::size_t bytes);
    ~ScopedReadLimit();
    ScopedReadLimit(const ScopedReadLimit&) = delete;
    ScopedReadLimit& operator=(const ScopedReadLimit&) = delete;
};

/** Makes `path` a sparse file of `bytes` zero bytes (no disk is used for them); a failure is a
 *  test failure. */
void writeSparseFile(const std::string& path, long long bytes);

/** The most memory this process has held so far (its peak resident set), in bytes. */
long long peakResidentBytes();

/** The bytes the calling thread has read so far, from any file (`rchar` of
 *  /proc/thread-self/io), or -1 where the kernel keeps no such count. */
long long bytesReadByThisThread();

/** Counts the bytes the calling thread reads from its making on: the proof that a file was
 *  refused by its size, not read up to the limit and then refused. */
class ReadMeter
{
public:
    ReadMeter() : _start(bytesReadByThisThread()) {}
    /** False where the kernel keeps no count: the test then skips with `kNoReadCount`. */
    bool available() const { return _start >= 0; }
    long long bytes() const { return bytesReadByThisThread() - _start; }
    static constexpr const char* kNoReadCount = "no /proc/thread-self/io on this host: the bytes "
                                                "a read takes cannot be counted";

private:
    long long _start;
};

/** Far below any oversized file of the tests (a gibibyte) and far above the few small files
 *  refusing one may read on the way (the store, /proc). */
constexpr long long kUnreadBytes = 1LL << 20;

} // namespace e2d_test
