/*
 * Tests the Linux file layer: how the resource root is chosen, how resolved names are dropped when
 * the root changes, where the writable folder goes, how property lists survive a write and a read,
 * and how failed writes leave the old file in place. Each test gets a fresh FileUtils singleton
 * pointed at its own temporary root, because SetUp sets the root before destroying the instance
 * and TearDown destroys it again. Tests that move the root, the environment or the current folder
 * put them back before they end, so later tests start from the fixture's root. Failure paths are
 * checked by capturing stderr and counting its lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/io/AtomicFile.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using e2d::FileUtils;
using e2d::FileUtilsLinux;
using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

using e2d_test::readFile;
using e2d_test::writeFile;

namespace {



// Counts newline characters, so a message counts as one line only if it ends with '\n'; text with
// no newline counts as zero.
size_t countLines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

/** Runs the body in another current folder and restores the old one. */
class ScopedCwd
{
public:
    // The old folder is read in the member initialiser, before the switch, so the destructor can
    // return to it; these std::filesystem overloads throw if a folder cannot be entered.
    explicit ScopedCwd(const std::string& path) : _old(fs::current_path()) { fs::current_path(path); }
    ~ScopedCwd() { fs::current_path(_old); }

private:
    fs::path _old;
};

// Gives every test a canonical temporary folder as its resource root, so expected paths compare as
// plain strings with no symlinks in them.
class FileUtilsLinuxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::canonical(rootDir.path()).string();
        FileUtilsLinux::setResourceRoot(root);
        // Destroying after setting the root means the next getInstance builds a fresh instance,
        // with no names resolved against an earlier test's root.
        FileUtils::destroyInstance();
    }

    void TearDown() override
    {
        // Turns off any injected write failure, so a test that stops midway cannot make later
        // writes fail.
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        FileUtils::destroyInstance();
    }

    e2d_test::TempDir rootDir;
    std::string root;
};

TEST_F(FileUtilsLinuxTest, ResourceRootIsChosenAndMadeAbsolute)
{
    e2d_test::TempDir cwdDir;
    const std::string cwd = fs::canonical(cwdDir.path()).string();
    fs::create_directories(cwd + "/pack/res");
    // The fallback root sits next to the running executable, which is found through the /proc
    // link.
    const std::string exeDir = fs::read_symlink("/proc/self/exe").parent_path().string();

    struct Case
    {
        const char* what;
        std::string given;
        const char* env; // E2D_RESOURCES, null for unset
        std::string expected;
    };
    // The cases show the order of choice: an explicit root first, then a non-empty E2D_RESOURCES,
    // then the resources folder beside the executable. A relative path is resolved against the
    // current folder and loses its trailing slash, so "pack/res/" run in cwd gives cwd +
    // "/pack/res". An empty variable counts as unset, and a missing folder is still taken as
    // given.
    const Case cases[] = {
        {"absolute", cwd + "/pack/res", nullptr, cwd + "/pack/res"},
        {"relative, trailing slash", "pack/res/", nullptr, cwd + "/pack/res"},
        {"environment", "", "pack/res", cwd + "/pack/res"},
        {"empty environment", "", "", exeDir + "/resources"},
        {"beside the executable", "", nullptr, exeDir + "/resources"},
        {"explicit root beats the environment", cwd + "/pack", "pack/res", cwd + "/pack"},
        {"missing", cwd + "/nowhere", nullptr, cwd + "/nowhere"},
    };
    // The value is copied because the loop changes the variable, and the pointer from getenv need
    // not stay valid after that.
    const char* oldEnv = std::getenv("E2D_RESOURCES");
    const std::string savedEnv = oldEnv ? oldEnv : "";
    const bool hadEnv = oldEnv != nullptr;
    // Relative cases resolve against cwd, so the folder is switched for the whole loop and
    // restored when the test ends.
    ScopedCwd inCwd(cwd);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case's variable is restored before the next case sets
        // or unsets it.
        std::unique_ptr<e2d_test::ScopedEnv> env;
        if (c.env)
            env = std::make_unique<e2d_test::ScopedEnv>("E2D_RESOURCES", c.env);
        else
            unsetenv("E2D_RESOURCES");
        ::testing::internal::CaptureStderr();
        FileUtilsLinux::setResourceRoot(c.given);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(FileUtilsLinux::getResourceRoot(), c.expected);
        // A root that is not a directory is still kept, but it prints exactly one stderr line that
        // names it; an existing root prints nothing.
        if (!fs::is_directory(c.expected))
        {
            EXPECT_EQ(countLines(err), 1u) << err;
            EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        }
        else
        {
            EXPECT_EQ(err, "");
        }
    }
    // Restores the caller's variable and then the fixture root, so later tests see the same setup
    // as before.
    if (hadEnv)
        setenv("E2D_RESOURCES", savedEnv.c_str(), 1);
    else
        unsetenv("E2D_RESOURCES");
    FileUtilsLinux::setResourceRoot(root);
}

TEST_F(FileUtilsLinuxTest, ChangingTheRootForgetsResolvedNames)
{
    e2d_test::TempDir secondDir;
    const std::string second = fs::canonical(secondDir.path()).string();
    writeFile(root + "/a.txt", "first");
    writeFile(second + "/a.txt", "second");

    FileUtils* fu = FileUtils::getInstance();
    ASSERT_NE(fu, nullptr);
    // This first lookup stores the resolved path of a.txt under the first root.
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), root + "/a.txt");
    FileUtilsLinux::setResourceRoot(second);
    // The same name must now resolve under the second root, which shows the stored path was
    // dropped; the read confirms the contents come from there too.
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), second + "/a.txt");
    EXPECT_EQ(fu->getStringFromFile("a.txt"), "second");
    FileUtilsLinux::setResourceRoot(root);
}

TEST_F(FileUtilsLinuxTest, WritablePathFollowsXdg)
{
    e2d_test::TempDir data;
    e2d_test::TempDir home;
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_NE(fu, nullptr);
    {
        e2d_test::ScopedEnv xdg("XDG_DATA_HOME", data.path());
        const std::string path = fu->getWritablePath();
        // An absolute XDG_DATA_HOME gets "velmor/" appended, and the folder is created readable
        // only by its owner (mode 0700).
        EXPECT_EQ(path, data.path() + "/velmor/");
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Read on each call: a relative variable falls back to the home folder.
    e2d_test::ScopedEnv homeEnv("HOME", home.path());
    e2d_test::ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    // With HOME pointing at a temporary folder, the fallback is HOME/.local/share/velmor/, also
    // created on demand.
    EXPECT_EQ(fu->getWritablePath(), home.path() + "/.local/share/velmor/");
    EXPECT_TRUE(fs::is_directory(home.path() + "/.local/share/velmor"));
}

TEST_F(FileUtilsLinuxTest, PropertyListsRoundTripThroughFiles)
{
    e2d_test::TempDir data;
    e2d_test::ScopedEnv xdg("XDG_DATA_HOME", data.path());
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_NE(fu, nullptr);

    // "<&>" checks that XML special characters are escaped on write and restored on read.
    ValueMap inner{{"n", Value(-7)}, {"s", Value("<&>")}};
    ValueMap map{{"int", Value(42)},      {"yes", Value(true)},
                 {"real", Value(1.5)},    {"text", Value("中文")},
                 {"map", Value(inner)},   {"list", Value(ValueVector{Value(1), Value("two")})},
                 {"byte", Value(static_cast<unsigned char>(3))}};
    // Written under the writable folder, which XDG_DATA_HOME points at a temporary folder.
    const std::string path = fu->getWritablePath() + "state.plist";
    ASSERT_TRUE(fu->writeToFile(map, path));

    const ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), map.size() - 1) << "a BYTE value is left out";
    // The missing key is the byte entry itself, not some other entry.
    EXPECT_EQ(back.count("byte"), 0u);
    ASSERT_EQ(back.count("yes"), 1u);
    // true must come back as BOOLEAN and 42 as INTEGER, not as strings or another numeric type.
    EXPECT_EQ(back.at("yes").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(back.at("int").getType(), Value::Type::INTEGER);
    EXPECT_EQ(back.at("int").asInt(), 42);
    EXPECT_EQ(back.at("real").asDouble(), 1.5);
    EXPECT_EQ(back.at("text").asString(), "中文");
    EXPECT_EQ(back.at("map").asValueMap().at("s").asString(), "<&>");
    EXPECT_EQ(back.at("map").asValueMap().at("n").asInt(), -7);
    ASSERT_EQ(back.at("list").asValueVector().size(), 2u);
    EXPECT_EQ(back.at("list").asValueVector()[1].asString(), "two");

    // A root of the other kind reads as empty.
    EXPECT_TRUE(fu->getValueVectorFromFile(path).empty());
    // A hand-written array root holding an integer too large for 32 bits, a date and a boolean.
    writeFile(root + "/list.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
              "<integer>4294967297</integer><date>2020-01-01T00:00:00Z</date><true/></array></plist>\n");
    // Read by relative name, so the file is found under the fixture's resource root.
    const ValueVector list = fu->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 2u) << "the date is dropped";
    EXPECT_EQ(list[0].getType(), Value::Type::INTEGER);
    // 4294967297 is 2^32 + 1, and the expected 1 is what remains of it in the low 32 bits.
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].getType(), Value::Type::BOOLEAN);
    // An array root read as a map gives an empty map, and so does a file that does not exist.
    EXPECT_TRUE(fu->getValueMapFromFile("list.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
}

TEST_F(FileUtilsLinuxTest, FailedWritesReturnFalseAndKeepTheOldFile)
{
    e2d_test::TempDir data;
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_NE(fu, nullptr);
    const ValueMap map{{"k", Value("new")}};

    struct Case
    {
        const char* what;
        std::string path;
    };
    // A directory under the target's name, so a write there cannot replace it.
    const std::string folderInPlace = data.path() + "/folder.plist";
    fs::create_directories(folderInPlace);
    const Case cases[] = {
        {"missing folder", data.path() + "/no/such/folder/x.plist"},
        {"folder in the target's place", folderInPlace},
        {"empty path", ""},
    };
    // Every bad path must make writeToFile return false and print exactly one line to stderr.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(fu->writeToFile(map, c.path));
        EXPECT_EQ(countLines(::testing::internal::GetCapturedStderr()), 1u);
    }
    // The failed writes left the folder in place and empty, and created no parent folders for the
    // missing path.
    EXPECT_TRUE(fs::is_directory(folderInPlace));
    EXPECT_TRUE(fs::is_empty(folderInPlace));
    EXPECT_FALSE(fs::exists(data.path() + "/no"));

    const std::string target = data.path() + "/kept.plist";
    ASSERT_TRUE(fu->writeToFile(ValueMap{{"k", Value("old")}}, target));
    const std::string oldBytes = readFile(target);
    // Forces the final rename step of the atomic write to fail, after the new contents could
    // already have been written elsewhere.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Rename);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(fu->writeToFile(map, target));
    ::testing::internal::GetCapturedStderr();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    // The target still holds the bytes of the earlier successful write and still parses to the old
    // value.
    EXPECT_EQ(readFile(target), oldBytes);
    EXPECT_EQ(fu->getValueMapFromFile(target).at("k").asString(), "old");
}

TEST_F(FileUtilsLinuxTest, ATreeTooDeepToWriteFailsAndKeepsTheOldFile)
{
    e2d_test::TempDir data;
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_NE(fu, nullptr);
    const std::string target = data.path() + "/backlog.plist";
    ASSERT_TRUE(fu->writeToFile(ValueMap{{"line", Value("older")}}, target));
    const std::string oldBytes = readFile(target);
    ASSERT_EQ(oldBytes.size(), 229u);

    // One map more than the writer nests.
    ValueMap deep{{"leaf", Value(1)}};
    // Wraps the leaf map kMaxNesting times, giving kMaxNesting + 1 nested maps.
    for (int depth = 1; depth <= e2d::plist::kMaxNesting; ++depth)
        deep = ValueMap{{"d", Value(deep)}};
    ::testing::internal::CaptureStderr();
    // The tree is refused with one stderr line, and the old bytes stay, so nothing partial reached
    // the target.
    EXPECT_FALSE(fu->writeToFile(deep, target));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1u) << err;
    EXPECT_EQ(readFile(target), oldBytes);

    // Its own depth is still written.
    const ValueMap atTheLimit = deep.at("d").asValueMap();
    EXPECT_TRUE(fu->writeToFile(atTheLimit, target));
    EXPECT_NE(readFile(target), oldBytes);
}

} // namespace
