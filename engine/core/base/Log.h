#pragma once

#include <functional>

namespace e2d {

/** Prints one formatted line, "e2d: <text>\n", to standard output and flushes it. The text is
 *  cut at 16380 characters. Numbers format in the C locale whatever the process locale is. */
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** Where a finished line (with its newline) is offered after printing; the debug console plugs
 *  in here once a director exists. An empty function turns the offer off. */
void setLogLineObserver(std::function<void(const char* line)> observer);

} // namespace e2d
