#pragma once

#include <string>
#include <sys/types.h>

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

/**
 * For its lifetime, a folder refuses the calling thread's writes as a read-only folder does:
 * mode 0555, and file modes holding for the thread even as root (`FileModesForRoot`). Its mode
 * comes back at the end. Where this host cannot make it refuse (modes do not stop this user),
 * `refuses()` is false and `why()` says why: the test skips.
 */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool refuses() const { return _refuses; }
    const std::string& why() const { return _why; }

private:
    std::string _folder;
    mode_t _mode = 0700;
    FileModesForRoot _modes;
    bool _refuses = false;
    std::string _why;
};

} // namespace e2d_test
