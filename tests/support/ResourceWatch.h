#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace e2d_test {

/**
 * Watches what a test asks of the resources: every relative name the file layer could not
 * resolve, and every loader's could-not-load log line. Screen and chapter tests on the real pack
 * assert that both stay empty. It takes the file layer's miss observer and the log's observer slot
 * while it lives (so it does not nest with LogCapture).
 */
class ResourceWatch
{
public:
    ResourceWatch();
    ~ResourceWatch();
    ResourceWatch(const ResourceWatch&) = delete;
    ResourceWatch& operator=(const ResourceWatch&) = delete;

    std::vector<std::string> misses() const;
    std::vector<std::string> loadFailures() const;
    bool clean() const;
    /** Both lists, one entry a line, for a failure message. */
    std::string describe() const;

    /** Whether a log line is a loader's could-not-load line. */
    static bool isLoadFailure(const std::string& line);

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _misses;
    std::vector<std::string> _failures;
};

} // namespace e2d_test
