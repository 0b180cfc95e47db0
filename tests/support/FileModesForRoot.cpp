#include "support/FileModesForRoot.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace e2d_test {

namespace {

// The capabilities that pass file modes by, as bits of the first of the two words.
constexpr unsigned kPastModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                (1u << CAP_FOWNER);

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
    data[0].effective = _saved[0];
    data[1].effective = _saved[1];
    writeCapabilities(data);
}

} // namespace e2d_test
