/*
 * LogLines collects every log line for as long as it lives; TerminalLines also captures stderr
 * and, when stopped, returns the logged lines followed by the stderr lines.
 */
#include "support/LogLines.h"

#include "foundation/base/Log.h"

#include <gtest/gtest.h>

namespace e2d_test {

LogLines::LogLines()
{
    // The observer holds this, so the destructor must clear it.
    e2d::setLogLineObserver([this](const char* line) { _lines.emplace_back(line); });
}

LogLines::~LogLines()
{
    e2d::setLogLineObserver({});
}

int LogLines::countContaining(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : _lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::string LogLines::joined() const
{
    std::string text;
    for (const std::string& line : _lines)
        text += line;
    return text;
}

TerminalLines::TerminalLines()
{
    testing::internal::CaptureStderr();
}

TerminalLines::~TerminalLines()
{
    stop();
}

std::vector<std::string> TerminalLines::stop()
{
    // Runs at most once, so the destructor after an explicit stop does not ask for the captured
    // stderr a second time.
    if (!_capturing)
        return {};
    _capturing = false;
    std::vector<std::string> lines = _log.lines();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Splits on newlines and keeps each one; "a\nb" gives "a\n" and "b".
    for (size_t start = 0; start < errors.size();)
    {
        const size_t end = errors.find('\n', start);
        const size_t next = end == std::string::npos ? errors.size() : end + 1;
        lines.push_back(errors.substr(start, next - start));
        start = next;
    }
    return lines;
}

} // namespace e2d_test
