#pragma once

#include <string>
#include <vector>

namespace e2d_test {

/**
 * The "event" of each record of an analytics file as the desktop backend writes it (one JSON
 * object {"time", "event"} a line), in order. False with the reason at the first line that is
 * unfinished, not JSON, or not such a record; `events` then holds the lines before it. A missing
 * file is an empty one.
 */
bool readAnalyticsEvents(const std::string& path, std::vector<std::string>* events,
                         std::string* error);

/** A crash as the crash record meets it: a forked child of this process aborts (its signal
 *  handler writes the record's line) and is reaped. Whether it died by a signal. */
bool abortInAChild();

} // namespace e2d_test
