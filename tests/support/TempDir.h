#pragma once

#include <string>

namespace e2d_test {

/** A fresh folder under the system's temporary folder, removed with everything in it when the
 *  object goes away. Tests that write user data point XDG_DATA_HOME at one of these. */
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    /** path() + "/" + name */
    std::string file(const std::string& name) const;

private:
    std::string _path;
};

/** Sets an environment variable for the life of the object and restores the old value after. */
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    std::string _oldValue;
    bool _hadValue;
};

} // namespace e2d_test
