#pragma once

#include <functional>
#include <string>

namespace e2d {

/** Prints one formatted line, "e2d: <text>\n", to standard output and flushes it. The text is
 *  cut at 16380 characters. Numbers format in the C locale whatever the process locale is.
 *  Control characters in the text (C0, DEL and U+0080 to U+009F) are written escaped, "\n",
 *  "\r", "\t" or "\xNN" per byte, so that one call is one line whatever text it carries. */
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** The text with its control characters escaped as the log writes them ("\n", "\r", "\t" or
 *  "\xNN" per byte), for text from outside that goes into one line of another report. */
std::string escapeControlCharacters(const std::string& text);

/** Where a finished line (with its newline) is offered after printing, for code that watches the
 *  log (tests among them). An empty function turns the offer off. */
void setLogLineObserver(std::function<void(const char* line)> observer);

/** Where each finished line (with its newline) also goes for the debug console: a slot of its own,
 *  so that code watching the lines does not unplug the console. An empty function turns it off. */
void setLogLineForwarder(std::function<void(const char* line)> forwarder);

} // namespace e2d
