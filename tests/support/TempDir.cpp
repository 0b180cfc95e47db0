/*
 * Creates a uniquely named folder in the system's temporary folder for the life of a TempDir and
 * removes it recursively afterwards. Also sets an environment variable for the life of a
 * ScopedEnv, then restores or unsets it.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace e2d_test {

TempDir::TempDir()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/e2d-test-XXXXXX";
    // mkdtemp rewrites the six X characters in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    _path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Errors go to ec so the destructor never throws; a folder that cannot be removed is simply
    // left behind.
    std::filesystem::remove_all(_path, ec);
}

std::string TempDir::file(const std::string& name) const
{
    return _path + "/" + name;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : _name(name)
{
    // Presence is tracked apart from the text, so a variable that was set but empty is restored as
    // empty rather than unset.
    const char* old = std::getenv(name);
    _hadValue = old != nullptr;
    if (old)
        _oldValue = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (_hadValue)
        setenv(_name.c_str(), _oldValue.c_str(), 1);
    else
        unsetenv(_name.c_str());
}

} // namespace e2d_test
