#include "foundation/base/StringFormat.h"

#include <cstdio>
#include <locale.h>
#include <memory>
#include <new>

namespace e2d {
namespace StringUtils {

namespace {

// File names, keys, labels and lines of text fit here, so they cost no work buffer. It is this
// large because a text that overflows it is formatted twice, and glibc's counting pass past a
// full buffer is slow (several ns a character).
constexpr size_t kStackBufferSize = 16384;

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

/** Switches this thread to the C locale for its lifetime. */
class CLocaleScope
{
public:
    CLocaleScope() : _previous(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(0)) {}
    ~CLocaleScope()
    {
        if (_previous)
            uselocale(_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t _previous;
};

} // namespace

bool formatV(std::string& out, const char* format, va_list args)
{
    if (!format)
        return false;

    CLocaleScope cLocaleScope;

    char stackBuffer[kStackBufferSize];
    va_list first;
    va_copy(first, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, first);
    va_end(first);
    if (needed < 0)
        return false;
    if (static_cast<size_t>(needed) < sizeof stackBuffer)
    {
        out.assign(stackBuffer, static_cast<size_t>(needed));
        return true;
    }

    // Too long for the stack: the full work buffer, with the same cut as ever.
    std::unique_ptr<char[]> heapBuffer(new (std::nothrow) char[kMaxFormatLength]);
    if (!heapBuffer)
        return false;
    va_list second;
    va_copy(second, args);
    const int written = std::vsnprintf(heapBuffer.get(), kMaxFormatLength, format, second);
    va_end(second);
    if (written < 0)
        return false;
    const size_t length = static_cast<size_t>(written) < kMaxFormatLength
                              ? static_cast<size_t>(written)
                              : kMaxFormatLength - 1;
    out.assign(heapBuffer.get(), length);
    return true;
}

std::string format(const char* format, ...)
{
    std::string result;
    va_list args;
    va_start(args, format);
    formatV(result, format, args);
    va_end(args);
    return result;
}

} // namespace StringUtils
} // namespace e2d
