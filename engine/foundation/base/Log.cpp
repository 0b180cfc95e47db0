#include "foundation/base/Log.h"

#include "foundation/base/CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <string>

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

/** A control character's length at `s` (a C0 byte, DEL, or U+0080 to U+009F in UTF-8), else 0. */
size_t controlLength(const unsigned char* s, size_t left)
{
    if (s[0] < 0x20 || s[0] == 0x7F)
        return 1;
    if (s[0] == 0xC2 && left > 1 && s[1] >= 0x80 && s[1] <= 0x9F)
        return 2;
    return 0;
}

/** Copies `text` into `out` (room for `limit` characters) with its control characters escaped,
 *  never cutting an escape; the length written. */
size_t escapeControls(const char* text, size_t length, char* out, size_t limit)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    for (size_t i = 0; i < length;)
    {
        const size_t control = controlLength(s + i, length - i);
        if (control == 0)
        {
            if (written == limit)
                break;
            out[written++] = text[i++];
            continue;
        }
        char escape[8];
        size_t size = 0;
        const char named = s[i] == '\n' ? 'n' : s[i] == '\r' ? 'r' : s[i] == '\t' ? 't' : 0;
        if (named != 0)
        {
            escape[size++] = '\\';
            escape[size++] = named;
        }
        else
        {
            for (size_t k = 0; k < control; ++k)
            {
                escape[size++] = '\\';
                escape[size++] = 'x';
                escape[size++] = digits[s[i + k] >> 4];
                escape[size++] = digits[s[i + k] & 0xF];
            }
        }
        if (written + size > limit)
            break;
        std::memcpy(out + written, escape, size);
        written += size;
        i += control;
    }
    return written;
}

/** Whether the text holds a control character. */
bool hasControls(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (controlLength(reinterpret_cast<const unsigned char*>(text) + i, length - i) != 0)
            return true;
    }
    return false;
}

} // namespace

std::string escapeControlCharacters(const std::string& text)
{
    if (!hasControls(text.data(), text.size()))
        return text;
    // An escape is at most four characters a byte.
    std::string escaped(text.size() * 4, '\0');
    escaped.resize(escapeControls(text.data(), text.size(), &escaped[0], escaped.size()));
    return escaped;
}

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

    // Text from outside (a remote answer, a file name) may hold line feeds or terminal escapes
    // that would forge lines of their own: they go out escaped, in a second buffer only then.
    char* line = buf;
    char escaped[kLogBufferSize + 5];
    if (hasControls(text, len))
    {
        std::memcpy(escaped, "e2d: ", 5);
        len = escapeControls(text, len, escaped + 5, kMaxLogLength - 1);
        line = escaped;
        text = escaped + 5;
    }
    text[len] = '\n';
    text[len + 1] = '\0';

    std::fwrite(line, 1, len + 6, stdout);
    std::fflush(stdout);

    std::lock_guard<std::mutex> lock(observerMutex());
    if (observer())
        observer()(text);
    if (forwarder())
        forwarder()(text);
}

} // namespace e2d
