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

/** Every line a player's terminal shows while it lives: the engine's log and standard error,
 *  where the settings store and the data paths write theirs. Standard error is captured, so no
 *  other capture may run meanwhile. */
class TerminalLines
{
public:
    TerminalLines();
    ~TerminalLines();
    TerminalLines(const TerminalLines&) = delete;
    TerminalLines& operator=(const TerminalLines&) = delete;

    /** Stops collecting and answers every line, each with its newline: the log's, then
     *  standard error's. */
    std::vector<std::string> stop();

private:
    LogLines _log;
    bool _capturing = true;
};

} // namespace e2d_test
