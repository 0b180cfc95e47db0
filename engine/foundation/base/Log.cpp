#include "foundation/base/Log.h"

#include "foundation/base/CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <mutex>

namespace e2d {

namespace {

constexpr size_t kLogBufferSize = 16384;
// 16380 characters, then room for the newline and the NUL inside the same stack buffer.
constexpr size_t kMaxLogLength = 16381;

std::mutex& observerMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const char*)>& observer()
{
    static std::function<void(const char*)> f;
    return f;
}

std::function<void(const char*)>& forwarder()
{
    static std::function<void(const char*)> f;
    return f;
}

} // namespace

void setLogLineObserver(std::function<void(const char*)> f)
{
    std::lock_guard<std::mutex> lock(observerMutex());
    observer() = std::move(f);
}

void setLogLineForwarder(std::function<void(const char*)> f)
{
    // Under the same lock as the offer, so that once this returns no line is still on its way
    // to the old forwarder and its owner may go.
    std::lock_guard<std::mutex> lock(observerMutex());
    forwarder() = std::move(f);
}

void log(const char* format, ...)
{
    char buf[kLogBufferSize + 5];
    // "e2d: " is laid in front so the line goes out in one write and stays whole even when
    // several threads log at once.
    std::memcpy(buf, "e2d: ", 5);
    char* text = buf + 5;

    locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, kMaxLogLength, format, args);
    va_end(args);
    uselocale(previous);

    size_t len = 0;
    if (n > 0)
        len = static_cast<size_t>(n) < kMaxLogLength ? static_cast<size_t>(n) : kMaxLogLength - 1;
    text[len] = '\n';
    text[len + 1] = '\0';

    std::fwrite(buf, 1, len + 6, stdout);
    std::fflush(stdout);

    std::lock_guard<std::mutex> lock(observerMutex());
    if (observer())
        observer()(text);
    if (forwarder())
        forwarder()(text);
}

} // namespace e2d
