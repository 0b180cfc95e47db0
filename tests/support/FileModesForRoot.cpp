/*
 * Lowers a thread's root capabilities for file modes while a FileModesForRoot lives, and builds
 * ReadOnlyFolder on it. Only the effective set changes, through raw capget and capset calls, and
 * the permitted set stays, which lets the destructor raise them again. ReadOnlyFolder's member is
 * built before its constructor body and destroyed after its destructor body, so the folder's mode
 * is restored while capabilities are still lowered.
 */
#include "support/FileModesForRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace e2d_test {

namespace {

// The capabilities that pass file modes by, as bits of the first of the two words.
constexpr unsigned kPastModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                (1u << CAP_FOWNER);

// Version 3 uses two 32-bit data words, hence the two-element array; pid 0 names the calling
// thread.
bool readCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FileModesForRoot::FileModesForRoot()
{
    __user_cap_data_struct data[2] = {};
    if (!readCapabilities(data))
    {
        _why = std::string("the thread's capabilities cannot be read: ") + std::strerror(errno);
        return;
    }
    _saved[0] = data[0].effective;
    _saved[1] = data[1].effective;
    // None of the three bits is effective (not root, or already lowered): modes hold and there is
    // nothing to restore.
    if ((data[0].effective & kPastModes) == 0)
    {
        _holds = true;
        return;
    }
    data[0].effective &= ~kPastModes;
    if (!writeCapabilities(data))
    {
        _why = std::string("the thread's capabilities cannot be lowered: ") + std::strerror(errno);
        return;
    }
    _lowered = true;
    _holds = true;
}

FileModesForRoot::~FileModesForRoot()
{
    if (!_lowered)
        return;
    __user_cap_data_struct data[2] = {};
    if (!readCapabilities(data))
        return;
    // Only the effective words take the saved values; the other sets just read are written back
    // unchanged, and a failure is ignored.
    data[0].effective = _saved[0];
    data[1].effective = _saved[1];
    writeCapabilities(data);
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : _folder(folder)
{
    struct stat st;
    if (::stat(_folder.c_str(), &st) != 0)
    {
        _why = _folder + " cannot be looked at: " + std::strerror(errno);
        return;
    }
    _mode = st.st_mode & 07777;
    ::chmod(_folder.c_str(), 0555);
    if (!_modes.holds())
    {
        _why = _modes.why();
        return;
    }
    const std::string probe = _folder + "/.read-only-probe";
    // O_EXCL keeps an existing file from passing as a successful write; any failure to create the
    // probe counts as refusal.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::close(fd);
        ::unlink(probe.c_str());
        _why = "a read-only folder does not stop this user";
        return;
    }
    _refuses = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    ::chmod(_folder.c_str(), _mode);
}

} // namespace e2d_test
