#pragma once

#include <string>
#include <vector>

namespace e2d_test {

/** Collects the engine's log lines while it lives. */
class LogLines
{
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    /** How many lines contain `text`. */
    int countContaining(const std::string& text) const;
    /** Every line, one per row, for failure messages. */
    std::string joined() const;

private:
    std::vector<std::string> _lines;
};

} // namespace e2d_test
