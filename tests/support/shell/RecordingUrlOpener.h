#pragma once

#include <string>
#include <vector>

namespace e2d_test {

/**
 * While it lives (from its making, or from `install` after a reset of the shell's state), the
 * URL opener starts nothing: each program it would start is written down (program and
 * arguments), and the start succeeds unless `failStarts` is set.
 */
class RecordingUrlOpener
{
public:
    RecordingUrlOpener();
    ~RecordingUrlOpener();
    /** Becomes the opener's starter again. */
    void install();
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    const std::vector<std::vector<std::string>>& starts() const { return _starts; }
    /** The addresses handed to xdg-open, in order. */
    std::vector<std::string> urls() const;
    void setFailStarts(bool fail) { _fail = fail; }

private:
    std::vector<std::vector<std::string>> _starts;
    bool _fail = false;
};

/** What the shell's test state installs: a starter that starts nothing and fails the test. */
void refuseUrlOpenerStarts();

} // namespace e2d_test
