#pragma once

#include <cstddef>
#include <string>

namespace e2d_test {

/** Writes the bytes to path, creating missing parent folders; a failure is a test failure. */
void writeFile(const std::string& path, const std::string& bytes);
/** The whole file, or "" when it cannot be read. */
std::string readFile(const std::string& path);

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

} // namespace e2d_test
