/*
 * Reads the analytics file line by line, parsing each line as one JSON object with jansson and
 * keeping its "event" string, and stops at the first bad line with a message that names the path
 * and the line number. The second function forks a child that aborts at once, so a test can see
 * what the crash handling writes.
 */
#include "support/shell/AnalyticsEvents.h"

#include <cstdlib>
#include <jansson.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileHelpers.h"

namespace e2d_test {

bool readAnalyticsEvents(const std::string& path, std::vector<std::string>* events,
                         std::string* error)
{
    events->clear();
    const std::string contents = readFile(path);
    size_t start = 0;
    // Line numbers count from 1, and the loop ends once `start` passes the last byte, so empty
    // contents give no events and true.
    for (int number = 1; start < contents.size(); ++number)
    {
        const std::string where = path + " line " + std::to_string(number) + ": ";
        const size_t end = contents.find('\n', start);
        // A last line without its line feed counts as unfinished, even when it holds a whole JSON
        // object.
        if (end == std::string::npos)
        {
            *error = where + "unfinished";
            return false;
        }
        json_error_t parseError;
        json_t* line = json_loadb(contents.data() + start, end - start, 0, &parseError);
        if (line == nullptr)
        {
            *error = where + parseError.text;
            return false;
        }
        const json_t* event = json_object_get(line, "event");
        // There must be exactly two keys and both values must be strings:
        // {"time":"t","event":"open"} passes, while an extra key or a numeric time fails.
        const bool record = json_object_size(line) == 2 &&
                            json_is_string(json_object_get(line, "time")) && json_is_string(event);
        if (record)
            events->push_back(json_string_value(event));
        // The event text was already copied into the vector as a std::string, so releasing the
        // object here leaves it intact.
        json_decref(line);
        if (!record)
        {
            *error = where + "not a {\"time\", \"event\"} record: " +
                     contents.substr(start, end - start);
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool abortInAChild()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        std::abort();
    int status = 0;
    // The parent waits for that child only, and answers true only when the child ended by a signal
    // rather than by exiting.
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

} // namespace e2d_test
