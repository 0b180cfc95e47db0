#pragma once

#include <functional>
#include <sys/types.h>

namespace e2d_test {

/** Runs `body` in a forked child that ends with _exit(0); true when it did. */
bool runInChild(const std::function<void()>& body);

/** Starts `body` in a forked child (which should run until it is killed), lets it run for the
 *  given microseconds, then kills it with SIGKILL; true when the child died of that signal. */
bool killChildAfter(useconds_t microseconds, const std::function<void()>& body);

/** Like killChildAfter, but the wait starts once the child has called `mark` for the first
 *  time (the child calls it after each whole piece of work), so that a loaded machine, slow to
 *  start the child, still sees the kill land after some work is done. False also when no mark
 *  came within a minute. */
bool killChildAfterFirstMark(useconds_t microseconds,
                             const std::function<void(const std::function<void()>& mark)>& body);

} // namespace e2d_test
