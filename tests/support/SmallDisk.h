#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace e2d_test {

/** How a body run on a small file system ended. */
enum class SmallDiskRun
{
    Passed,
    Failed,
    /** No process here may mount a file system (neither privileged nor in a user namespace). */
    Unavailable,
};

/**
 * Runs `body` in a forked child in which the existing folder `folder` is an empty tmpfs of
 * `bytes` (whole pages of 4096 bytes), mounted in a mount namespace of the child's own, so that
 * nothing outside the child ever sees it. The body's test failures (EXPECT and ASSERT) fail the
 * run. The child must not draw: it shares the parent's GL context.
 */
SmallDiskRun runOnSmallDisk(const std::string& folder, std::size_t bytes,
                            const std::function<void()>& body);

/** Fills the file system that holds `folder` to its last page with the file "filler" in it. */
void fillDisk(const std::string& folder);
/** Shortens that file by `pages` pages of 4096 bytes: exactly that much room again. */
void freeDiskPages(const std::string& folder, int pages);

} // namespace e2d_test
