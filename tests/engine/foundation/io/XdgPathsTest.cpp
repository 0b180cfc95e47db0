/*
 * Checks the data and cache folder lookups, which build "<base>/velmor/" from an XDG variable or
 * from the home folder and create any missing levels. Each test swaps environment variables
 * through EnvOverride, whose destructors restore them in reverse order of declaration. The tests
 * work inside TempDir folders, except the last one, which uses the real home. The Kind table lets
 * one loop run the same expectations against both lookups. Results are checked through the
 * returned string and through stat, and error reporting by capturing stderr.
 */
#include "foundation/io/XdgPaths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/** Sets or unsets an environment variable for the life of the object. */
class EnvOverride
{
public:
    // Saves the variable's current value, if there is one, so the destructor can restore it, or
    // unset it again when it had none.
    EnvOverride(const char* name, std::optional<std::string> value) : _name(name)
    {
        if (const char* old = std::getenv(name))
            _old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvOverride()
    {
        if (_old)
            setenv(_name.c_str(), _old->c_str(), 1);
        else
            unsetenv(_name.c_str());
    }

private:
    std::string _name;
    std::optional<std::string> _old;
};

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

mode_t permissions(const std::string& path)
{
    struct stat info;
    // Masks to the permission bits, setuid, setgid and sticky included; a failed stat gives 0,
    // which never equals an expected mode.
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Pairs a variable name and its lookup with the suffix used below HOME when that variable is not
// usable.
struct Kind
{
    const char* variable;
    const char* belowHome;
    std::string (*directory)();
};

const Kind kKinds[] = {
    {"XDG_DATA_HOME", "/.local/share", e2d::xdg::dataDirectory},
    {"XDG_CACHE_HOME", "/.cache", e2d::xdg::cacheDirectory},
};

} // namespace

TEST(XdgPaths, VariableOrHomeFallback)
{
    for (const Kind& kind : kKinds)
    {
        e2d_test::TempDir home;
        e2d_test::TempDir xdg;
        EnvOverride homeVar("HOME", home.path());
        const std::string fallback = home.path() + kind.belowHome + "/velmor/";

        // An absolute value is used with repeated trailing slashes dropped. Unset, empty and
        // relative values, "./dot" included, all fall back to HOME plus the suffix, e.g.
        // HOME=/tmp/h gives "/tmp/h/.local/share/velmor/" for the data lookup.
        const struct
        {
            std::optional<std::string> value;
            std::string expected;
        } cases[] = {
            {xdg.path(), xdg.path() + "/velmor/"},
            {xdg.path() + "//", xdg.path() + "/velmor/"},
            {std::nullopt, fallback},
            {std::string(), fallback},
            {std::string("relative/dir"), fallback},
            {std::string("./dot"), fallback},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kind.variable) + "=" + c.value.value_or("(unset)"));
            EnvOverride variable(kind.variable, c.value);
            EXPECT_EQ(kind.directory(), c.expected);
            EXPECT_TRUE(isFolder(c.expected));
        }
    }
}

TEST(XdgPaths, VariableIsReadOnEveryCall)
{
    e2d_test::TempDir first;
    e2d_test::TempDir second;
    EnvOverride variable("XDG_DATA_HOME", first.path());
    EXPECT_EQ(e2d::xdg::dataDirectory(), first.path() + "/velmor/");
    // Changed directly, not through another EnvOverride; the override above still restores the
    // original value when the test ends.
    setenv("XDG_DATA_HOME", second.path().c_str(), 1);
    EXPECT_EQ(e2d::xdg::dataDirectory(), second.path() + "/velmor/");
}

TEST(XdgPaths, MissingFoldersAreCreatedPrivate)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.variable);
        e2d_test::TempDir root;
        const std::string base = root.file("a/b");
        EnvOverride variable(kind.variable, base);
        ASSERT_EQ(kind.directory(), base + "/velmor/");
        // Every level from the first missing one down is created with mode 0700, not only the last
        // folder.
        for (const std::string& folder : {root.file("a"), base, base + "/velmor"})
        {
            SCOPED_TRACE(folder);
            EXPECT_TRUE(isFolder(folder));
            EXPECT_EQ(permissions(folder), 0700u);
        }

        // An existing folder is left as it is.
        chmod((base + "/velmor").c_str(), 0750);
        EXPECT_EQ(kind.directory(), base + "/velmor/");
        EXPECT_EQ(permissions(base + "/velmor"), 0750u);
    }
}

TEST(XdgPaths, FileInTheFolderPlaceIsReportedOnceARunOfFailures)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.variable);
        e2d_test::TempDir root;
        const std::string folder = root.file("velmor");
        std::ofstream(folder) << "not a folder";
        EnvOverride variable(kind.variable, root.path());

        // Every file of the folder asks for its path: the log hears of the folder once.
        testing::internal::CaptureStderr();
        // Three calls with a regular file in the way: each still returns the folder path, but
        // stderr gets a single line naming it, checked below by counting newlines.
        std::string path;
        for (int call = 0; call < 3; ++call)
            path = kind.directory();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(path, folder + "/");
        EXPECT_FALSE(isFolder(path));
        EXPECT_NE(err.find(folder), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        // The file goes: the folder is made, silently; a file in its place again is said again.
        ASSERT_EQ(unlink(folder.c_str()), 0);
        // This capture covers both halves: the successful creation must print nothing, and the
        // next run of failures must print exactly one line again, so a success resets the
        // once-per-run reporting.
        testing::internal::CaptureStderr();
        EXPECT_EQ(kind.directory(), folder + "/");
        EXPECT_TRUE(isFolder(folder));
        ASSERT_EQ(rmdir(folder.c_str()), 0);
        std::ofstream(folder) << "not a folder";
        kind.directory();
        kind.directory();
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(XdgPaths, WithoutHomeThePasswordDatabaseDecides)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string home = entry->pw_dir;
    // Only the folders that this test creates in the real home are removed afterwards.
    const std::vector<std::string> chain = {home + "/.cache", home + "/.cache/velmor"};
    // Records which levels already existed, so that only folders made by this test are removed.
    std::vector<bool> existed;
    for (const auto& folder : chain)
        existed.push_back(isFolder(folder));

    // With HOME unset and the cache variable relative, the lookup must take the home folder from
    // the password database.
    EnvOverride homeVar("HOME", std::nullopt);
    EnvOverride cacheVar("XDG_CACHE_HOME", std::string("relative"));
    EXPECT_EQ(e2d::xdg::cacheDirectory(), home + "/.cache/velmor/");
    {
        // A relative HOME is ignored like an unset one; leaving this block unsets HOME again
        // before the outer override restores it.
        EnvOverride relativeHome("HOME", std::string("relative/home"));
        EXPECT_EQ(e2d::xdg::cacheDirectory(), home + "/.cache/velmor/");
    }

    // Walks the chain deepest first, since rmdir only removes empty folders.
    for (size_t i = chain.size(); i-- > 0;)
        if (!existed[i])
            rmdir(chain[i].c_str());
}
