#include "support/LogLines.h"

#include "foundation/base/Log.h"

namespace e2d_test {

LogLines::LogLines()
{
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

} // namespace e2d_test
