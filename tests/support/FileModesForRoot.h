#pragma once

#include <string>

namespace e2d_test {

/**
 * For its lifetime, file modes hold for the calling thread even when it runs as root: the
 * capabilities that let root past them (override of read, write and search permissions, and
 * acting as any file's owner) leave the thread's effective set, and come back when it ends.
 * They stay permitted, so nothing is lost; other threads keep theirs. A test of a folder that
 * cannot be written thus runs as root too, instead of skipping.
 */
class FileModesForRoot
{
public:
    FileModesForRoot();
    ~FileModesForRoot();
    FileModesForRoot(const FileModesForRoot&) = delete;
    FileModesForRoot& operator=(const FileModesForRoot&) = delete;

    /** Whether modes hold now for this thread: it is no root, or its capabilities were
     *  lowered; `why` says why not otherwise. */
    bool holds() const { return _holds; }
    const std::string& why() const { return _why; }

private:
    bool _holds = false;
    bool _lowered = false;
    unsigned _saved[2] = {0, 0};
    std::string _why;
};

} // namespace e2d_test
