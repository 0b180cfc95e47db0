/*
 * Builds the string arrays a child process is started with, from the current environment and from
 * a list of words.
 */
#include "support/ChildArguments.h"

extern char** environ;

namespace e2d_test {

std::vector<std::string> childEnvironment(const std::map<std::string, const char*>& env)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        // The name is the text before the first '='. Any variable named in `env` is dropped here,
        // so a null value removes it and a non-null one replaces it without a duplicate.
        if (env.count(entry.substr(0, entry.find('='))) == 0)
            environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
    {
        if (value)
            environment.push_back(name + "=" + value);
    }
    return environment;
}

std::vector<char*> execArguments(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace e2d_test
