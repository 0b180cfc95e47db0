#include "platform/linux/HugePageHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace e2d {

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define E2D_GLIBC_HEAP 1

constexpr std::uintptr_t kHugePage = 2u << 20;
constexpr std::size_t kPage = 4096;
// glibc raises its mmap threshold itself, to the size of a freed block that had been mapped
// alone, up to 32 MiB on 64-bit hosts (the size with its flag bits, whole pages with a header);
// its trim threshold follows at twice the size. The largest block that raises it so:
constexpr std::size_t kLargestRaisedBlock = (32u << 20) - 2 * kPage;
// Room for the block and as much again must stay below that trim threshold.
constexpr std::size_t kLargestScopeBlock = 28u << 20;

bool s_inScope = false;

std::uintptr_t roundUp(std::uintptr_t value)
{
    return (value + kHugePage - 1) & ~(kHugePage - 1);
}

std::uintptr_t roundDown(std::uintptr_t value)
{
    return value & ~(kHugePage - 1);
}

enum class HugePageMode
{
    Absent, // a kernel without transparent huge pages
    Never,
    Madvise,
    Always,
};

HugePageMode hugePageMode()
{
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return HugePageMode::Absent;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return HugePageMode::Absent;
    if (std::strstr(text, "[always]"))
        return HugePageMode::Always;
    if (std::strstr(text, "[madvise]"))
        return HugePageMode::Madvise;
    return HugePageMode::Never;
}

// The stretches this process advised and then took the advice back from. The kernel has no way
// back to "no advice": they are marked "no huge pages" instead, which is no refusal of anyone's.
struct Range
{
    std::uintptr_t from;
    std::uintptr_t to;
};
Range s_unadvised[16];
int s_unadvisedCount = 0;

void rememberUnadvised(std::uintptr_t from, std::uintptr_t to)
{
    int kept = 0;
    for (int i = 0; i < s_unadvisedCount; ++i)
    {
        const Range range = s_unadvised[i];
        if (range.to < from || to < range.from)
            s_unadvised[kept++] = range;
        else
        {
            from = std::min(from, range.from);
            to = std::max(to, range.to);
        }
    }
    s_unadvisedCount = kept;
    // Full: forgotten, the stretch counts as refused later and is left alone.
    if (s_unadvisedCount < static_cast<int>(sizeof s_unadvised / sizeof s_unadvised[0]))
        s_unadvised[s_unadvisedCount++] = {from, to};
}

bool wasUnadvisedHere(std::uintptr_t from, std::uintptr_t to)
{
    for (int i = 0; i < s_unadvisedCount; ++i)
        if (s_unadvised[i].from <= from && to <= s_unadvised[i].to)
            return true;
    return false;
}

enum class Advice
{
    None,   // no advice (or only the taken-back advice of an earlier scope)
    Huge,   // all of it advised to use huge pages already
    Other,  // refused huge pages somewhere, mixed, or not all mapped
};

/** Reads /proc/self/smaps (no allocation: the heap is being arranged) for the advice that the
 *  mappings over [from, to) carry. */
class AdviceReader
{
public:
    AdviceReader(std::uintptr_t from, std::uintptr_t to) : _from(from), _cursor(from), _to(to) {}

    Advice read()
    {
        const int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Advice::Other;
        char buffer[8192];
        std::size_t held = 0;
        bool skipping = false; // the rest of a line longer than the buffer
        while (!_done)
        {
            const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
            if (got <= 0)
                break;
            held += static_cast<std::size_t>(got);
            std::size_t start = 0;
            for (;;)
            {
                const void* feed = std::memchr(buffer + start, '\n', held - start);
                if (feed == nullptr)
                    break;
                const std::size_t length = static_cast<const char*>(feed) - (buffer + start);
                if (!skipping)
                    line(buffer + start, length);
                skipping = false;
                start += length + 1;
            }
            if (start == 0 && held == sizeof buffer)
            {
                // A header names its range first: what fits of the line is enough.
                if (!skipping)
                    line(buffer, held);
                skipping = true;
                held = 0;
                continue;
            }
            std::memmove(buffer, buffer + start, held - start);
            held -= start;
        }
        ::close(fd);
        if (!_done || _gap)
            return Advice::Other;
        if (_refused || (_advised && _plain))
            return Advice::Other;
        return _advised ? Advice::Huge : Advice::None;
    }

private:
    static bool hexDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }

    static std::uintptr_t hexAt(const char*& at, const char* end)
    {
        std::uintptr_t value = 0;
        for (; at < end && hexDigit(*at); ++at)
            value = value * 16 + static_cast<std::uintptr_t>(*at <= '9' ? *at - '0' : *at - 'a' + 10);
        return value;
    }

    static bool hasWord(const char* text, std::size_t length, const char* word)
    {
        const std::size_t wordLength = std::strlen(word);
        for (std::size_t i = 0; i + wordLength <= length; ++i)
            if (std::memcmp(text + i, word, wordLength) == 0 && (i == 0 || text[i - 1] == ' ') &&
                (i + wordLength == length || text[i + wordLength] == ' '))
                return true;
        return false;
    }

    void line(const char* text, std::size_t length)
    {
        if (_done)
            return;
        const char* end = text + length;
        const char* at = text;
        if (at < end && hexDigit(*at))
        {
            const std::uintptr_t low = hexAt(at, end);
            if (at < end && *at == '-')
            {
                ++at;
                const std::uintptr_t high = hexAt(at, end);
                if (at < end && *at == ' ')
                {
                    header(low, high);
                    return;
                }
            }
        }
        if (_inside && length >= 8 && std::memcmp(text, "VmFlags:", 8) == 0)
            flags(text + 8, length - 8);
    }

    void header(std::uintptr_t low, std::uintptr_t high)
    {
        _inside = false;
        if (high <= _cursor)
            return;
        if (low > _cursor)
        {
            // Part of the stretch is not mapped.
            _gap = true;
            _done = true;
            return;
        }
        _inside = true;
        _low = low;
        _high = high;
    }

    void flags(const char* text, std::size_t length)
    {
        _inside = false;
        const std::uintptr_t from = std::max(_low, _from);
        const std::uintptr_t to = std::min(_high, _to);
        if (hasWord(text, length, "hg"))
            _advised = true;
        else if (hasWord(text, length, "nh") && !wasUnadvisedHere(from, to))
            _refused = true;
        else
            _plain = true;
        _cursor = _high;
        if (_cursor >= _to)
            _done = true;
    }

    const std::uintptr_t _from;
    std::uintptr_t _cursor;
    const std::uintptr_t _to;
    std::uintptr_t _low = 0;
    std::uintptr_t _high = 0;
    bool _inside = false;
    bool _done = false;
    bool _gap = false;
    bool _advised = false;
    bool _refused = false;
    bool _plain = false;
};

/** The size of the heap's free top. */
std::size_t freeTop()
{
    return mallinfo2().keepcost;
}

/**
 * Makes the heap's free top at least `want` bytes with nothing but blocks allocated and freed,
 * as any program's are: glibc serves a block from the heap's end only below its mmap threshold
 * and keeps a free top only below its trim threshold. Where glibc adjusts both itself (no user
 * set one), a block mapped alone and freed raises them; where a user set them they stay, and
 * so does the heap when they leave no room. True when the free top is large enough.
 */
bool growFreeTop(std::size_t want)
{
    if (freeTop() >= want)
        return true;
    // Each piece stays below the threshold that the first, mapped alone and freed, raises; all of
    // them, freed into one free top, below twice that: the trim threshold. One piece where it
    // can: where one piece ends and the next begins, a page is written before any advice and
    // keeps its huge page to small ones; at the end of the stretch, that is in the spare part.
    const std::size_t piece = std::min(kLargestRaisedBlock, (want + kPage - 1) & ~(kPage - 1));
    if (want + (2u << 20) > 2 * piece)
        return false;
    // Taken from the top (grown or not), the pieces follow one another from its start; freed,
    // they are the top again.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(::sbrk(0)) - freeTop();
    const auto fromTheTop = [start](const void* block) {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        return at >= start && at < reinterpret_cast<std::uintptr_t>(::sbrk(0));
    };
    void* pieces[4] = {};
    int count = 0;
    std::size_t grown = 0;
    bool raised = false;
    bool failed = false;
    while (!failed && grown + freeTop() < want && count < 4)
    {
        const std::size_t bytes = std::min(piece, want - grown);
        void* block = std::malloc(bytes);
        if (block != nullptr && fromTheTop(block))
        {
            pieces[count++] = block;
            grown += bytes;
            continue;
        }
        // Mapped alone, above the threshold: freed, it raises the thresholds to its size where
        // glibc adjusts them. Once; then the settings leave no room.
        std::free(block);
        failed = block == nullptr || raised || count > 0;
        raised = true;
    }
    for (int i = 0; i < count; ++i)
        std::free(pieces[i]);
    return !failed && freeTop() >= want;
}
#endif

} // namespace

HugePageHeap::HugePageHeap(std::size_t bytes)
{
#if defined(E2D_GLIBC_HEAP)
    // Only the first thread allocates from the main heap; other threads have arenas of their own.
    // Less than a huge page gains nothing.
    if (bytes < kHugePage || bytes > kLargestScopeBlock ||
        static_cast<pid_t>(::syscall(SYS_gettid)) != ::getpid() || s_inScope)
        return;
    const HugePageMode mode = hugePageMode();
    if (mode == HugePageMode::Absent || mode == HugePageMode::Never)
        return;
    // Room for the block and as much again, in whole huge pages.
    const std::size_t want = 2 * roundUp(bytes) + kHugePage;
    if (!growFreeTop(want))
        return;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t from = roundUp(end - freeTop());
    const std::uintptr_t to = roundDown(end);
    if (to <= from || to - from < bytes)
        return;
    if (mode == HugePageMode::Madvise)
    {
        const Advice found = AdviceReader(from, to).read();
        if (found == Advice::Other)
            return;
        if (found == Advice::None)
        {
            if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
                return;
            _advised = true;
        }
    }
    s_inScope = true;
    _active = true;
    _begin = reinterpret_cast<void*>(from);
    _end = reinterpret_cast<void*>(to);
#else
    (void)bytes;
#endif
}

HugePageHeap::~HugePageHeap()
{
#if defined(E2D_GLIBC_HEAP)
    if (!_active)
        return;
    if (_advised)
    {
        const auto from = reinterpret_cast<std::uintptr_t>(_begin);
        const auto to = reinterpret_cast<std::uintptr_t>(_end);
        ::madvise(_begin, to - from, MADV_NOHUGEPAGE);
        rememberUnadvised(from, to);
    }
    s_inScope = false;
#endif
}

void* allocateOnHugePages(std::size_t bytes)
{
#if defined(E2D_GLIBC_HEAP)
    if (bytes >= kHugePage && bytes <= SIZE_MAX - 2 * kHugePage)
    {
        // A mapping of its own, in whole huge pages from a huge-page boundary: over-mapped by one
        // huge page and the ends given back. Nothing of it stays in an allocator's free lists
        // once freed, and its advice goes with it.
        const std::size_t whole = roundUp(bytes);
        void* mapped = ::mmap(nullptr, whole + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t from = roundUp(start);
        const std::uintptr_t to = from + whole;
        if (from > start)
            ::munmap(mapped, from - start);
        // Less than a huge page was cut at the start: the end always has some left over.
        ::munmap(reinterpret_cast<void*>(to), start + whole + kHugePage - to);
        ::madvise(reinterpret_cast<void*>(from), whole, MADV_HUGEPAGE); // small pages if refused
        return reinterpret_cast<void*>(from);
    }
#endif
    return std::malloc(bytes);
}

void freeOnHugePages(void* block, std::size_t bytes)
{
#if defined(E2D_GLIBC_HEAP)
    if (block != nullptr && bytes >= kHugePage && bytes <= SIZE_MAX - 2 * kHugePage)
    {
        ::munmap(block, roundUp(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}

} // namespace e2d
