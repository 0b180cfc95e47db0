#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2d_test {

/** The running process's environment with `env` applied (a null value removes the variable), as
 *  "NAME=value" entries for a child process. */
std::vector<std::string> childEnvironment(const std::map<std::string, const char*>& env);

/** The words' C strings, ended by a null pointer, as exec and posix_spawn take them (valid while
 *  the words live unchanged). */
std::vector<char*> execArguments(std::vector<std::string>& words);

} // namespace e2d_test
