#pragma once

#include <functional>
#include <sys/types.h>

namespace e2d_test {

/** Runs `body` in a forked child that ends with _exit(0); true when it did. */
bool runInChild(const std::function<void()>& body);

/** Starts `body` in a forked child (which should run until it is killed), lets it run for the
 *  given microseconds, then kills it with SIGKILL; true when the child died of that signal. */
bool killChildAfter(useconds_t microseconds, const std::function<void()>& body);

} // namespace e2d_test
