/*
 * Gives each benchmark a fresh folder under `base` and points XDG_DATA_HOME and XDG_CACHE_HOME at
 * it. The UserDefault singleton is dropped and reset on both sides, so the settings made in
 * between use the new folder. The destructor puts the old variables back and deletes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/io/UserDefault.h"

namespace e2d_bench {

/** Points the data and cache folders at a fresh folder under `base` (by default the temporary
 *  folder: TMPDIR picks the disk whose fsync is measured) and puts everything back afterwards. */
class BenchHome
{
public:
    // mkdtemp rewrites the XXXXXX of the string in place through data(). If it fails, _path stays
    // empty and ok() is false, yet both variables are still set to that empty path.
    explicit BenchHome(const std::string& base = std::filesystem::temp_directory_path().string())
    {
        std::string pattern = base + "/e2d-bench-XXXXXX";
        if (::mkdtemp(pattern.data()))
            _path = pattern;
        remember("XDG_DATA_HOME", _oldData, _hadData);
        remember("XDG_CACHE_HOME", _oldCache, _hadCache);
        ::setenv("XDG_DATA_HOME", _path.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", _path.c_str(), 1);
        e2d::UserDefault::destroyInstance();
        e2d::UserDefault::resetXMLFilePathForTesting();
    }

    ~BenchHome()
    {
        e2d::UserDefault::destroyInstance();
        e2d::UserDefault::resetXMLFilePathForTesting();
        restore("XDG_DATA_HOME", _oldData, _hadData);
        restore("XDG_CACHE_HOME", _oldCache, _hadCache);
        // The error_code overload of remove_all reports failure in ec instead of throwing, so the
        // destructor cannot throw.
        std::error_code ec;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ec);
    }

    bool ok() const { return !_path.empty(); }
    const std::string& path() const { return _path; }

private:
    // Whether the variable was set is kept apart from its value, so a variable that was unset is
    // unset again rather than set to an empty string.
    static void remember(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (v)
            value = v;
    }

    static void restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string _path;
    std::string _oldData, _oldCache;
    bool _hadData = false, _hadCache = false;
};

} // namespace e2d_bench
