/*
 * Replaces the URL opener's spawner with one that records each argument list and answers success
 * unless failing is set. `urls` keeps only the xdg-open starts, and the free function installs a
 * spawner that fails the test.
 */
#include "support/shell/RecordingUrlOpener.h"

#include <gtest/gtest.h>

#include "base/UrlOpener.h"

namespace e2d_test {

RecordingUrlOpener::RecordingUrlOpener()
{
    install();
}

void RecordingUrlOpener::install()
{
    // The spawner holds `this`, and the destructor swaps in the refusing spawner, so no call
    // reaches a destroyed recorder.
    UrlOpener::setSpawner([this](const std::vector<std::string>& arguments) {
        _starts.push_back(arguments);
        return !_fail;
    });
}

RecordingUrlOpener::~RecordingUrlOpener()
{
    refuseUrlOpenerStarts();
}

std::vector<std::string> RecordingUrlOpener::urls() const
{
    std::vector<std::string> urls;
    for (const std::vector<std::string>& start : _starts)
    {
        // Only {"xdg-open", address} starts count; other programs and longer argument lists are
        // skipped.
        if (start.size() == 2 && start[0] == "xdg-open")
            urls.push_back(start[1]);
    }
    return urls;
}

void refuseUrlOpenerStarts()
{
    // No test may open a browser on the machine it runs on.
    UrlOpener::setSpawner([](const std::vector<std::string>& arguments) {
        ADD_FAILURE() << "the URL opener would start " << arguments.front()
                      << " without a RecordingUrlOpener";
        return false;
    });
}

} // namespace e2d_test
