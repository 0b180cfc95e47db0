#include "support/ProcessMemory.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2d_test {

std::vector<std::string> flagsOver(const void* from, const void* to)
{
    const auto low = reinterpret_cast<std::uintptr_t>(from);
    const auto high = reinterpret_cast<std::uintptr_t>(to);
    std::vector<std::string> flags;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line))
    {
        unsigned long start = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-' &&
            line.find(':') > line.find(' '))
        {
            inside = start < high && low < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            flags.push_back(line.substr(8) + " ");
    }
    return flags;
}

std::string flagsOfMappingAt(const void* address)
{
    const std::vector<std::string> flags =
        flagsOver(address, static_cast<const char*>(address) + 1);
    return flags.empty() ? std::string() : flags.front();
}

bool hasFlag(const std::string& flags, const char* word)
{
    return flags.find(std::string(" ") + word + " ") != std::string::npos;
}

bool glibcAllocator()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

void letGlibcKeepLargeBlocks()
{
    if (!glibcAllocator())
        return;
    void* volatile block = std::malloc(std::size_t(30) << 20);
    std::free(block);
}

} // namespace e2d_test
