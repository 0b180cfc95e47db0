#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "platform/linux/FileUtilsLinux.h"
#include "foundation/io/XdgPaths.h"
#include "support/ChildProcess.h"
#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"
#include "support/LocaleGuard.h"
#include "support/RefusedWrites.h"
#include "support/TempDir.h"

using e2d::AtomicWriteStep;
using e2d_test::WriteRefusal;
using e2d::UserDefault;
using e2d::Value;
using e2d::ValueMap;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using e2d_test::readFile;
using e2d_test::runInChild;
using e2d_test::writeFile;

namespace {



bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

/** Identity of the file's current version: an atomic write always makes a new inode. */
struct FileVersion
{
    ino_t inode = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileVersion& o) const { return inode == o.inode && mtimeNs == o.mtimeNs; }
};

FileVersion versionOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string floatText(float f)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof(buf), f).ptr);
}

std::string doubleText(double d)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof(buf), d).ptr);
}

const char* kindName(Value::Type t)
{
    switch (t)
    {
    case Value::Type::BOOLEAN: return "BOOLEAN";
    case Value::Type::INTEGER: return "INTEGER";
    case Value::Type::DOUBLE: return "DOUBLE";
    case Value::Type::STRING: return "STRING";
    default: return "OTHER";
    }
}

/** "KIND:value" of a stored value; reals in their shortest text. */
std::string describe(const Value& v)
{
    const std::string text = v.getType() == Value::Type::DOUBLE ? doubleText(v.asDouble()) : v.asString();
    return std::string(kindName(v.getType())) + ":" + text;
}

int s_writesBegun = 0;
/** The writes begun, by the path written. */
std::map<std::string, int> s_writesBegunTo;

void countWritesBegun(AtomicWriteStep step, const std::string& path)
{
    if (step != AtomicWriteStep::Create)
        return;
    ++s_writesBegun;
    ++s_writesBegunTo[path];
}

class UserDefaultTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The file layer reports a missing resource folder once, on first use: not in a capture.
        e2d::FileUtilsLinux::getResourceRoot();
        e2d::FileUtils::getInstance();
    }

    void SetUp() override
    {
        UserDefault::destroyInstance();
        UserDefault::resetXMLFilePathForTesting();
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    }

    void TearDown() override
    {
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        e2d::setAtomicWriteObserverForTesting(nullptr);
        UserDefault::setSetAsideFailureForTesting(false);
        UserDefault::destroyInstance();
        UserDefault::resetXMLFilePathForTesting();
    }

    UserDefault* store() { return UserDefault::getInstance(); }

    UserDefault* reload()
    {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string storePath() { return e2d::xdg::dataDirectory() + "UserDefaults.plist"; }
    std::string legacyPath() { return e2d::xdg::cacheDirectory() + "UserDefault.xml"; }

    /** The store file as the next process would read it; NONE when it is not a map. */
    Value storeOnDisk()
    {
        const std::string bytes = readFile(storePath());
        return e2d::plist::read(bytes.data(), bytes.size());
    }

    /** "KIND:value" of a key in the store file, or "absent". */
    std::string storedOnDisk(const std::string& key)
    {
        const Value root = storeOnDisk();
        const ValueMap& map = root.asValueMap();
        const auto it = map.find(key);
        return it == map.end() ? "absent" : describe(it->second);
    }

    /** The files of the folder set aside from `name`, with their folder. */
    static std::vector<std::string> filesSetAside(const std::string& dir, const std::string& name)
    {
        std::vector<std::string> names;
        const std::string prefix = name + ".unreadable-";
        if (DIR* d = ::opendir(dir.c_str()))
        {
            while (dirent* e = ::readdir(d))
                if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                    names.push_back(dir + e->d_name);
            ::closedir(d);
        }
        return names;
    }

    std::vector<std::string> legacyAsideFiles()
    {
        return filesSetAside(e2d::xdg::cacheDirectory(), "UserDefault.xml");
    }

    std::vector<std::string> asideFiles()
    {
        return filesSetAside(e2d::xdg::dataDirectory(), "UserDefaults.plist");
    }

    e2d_test::TempDir dataHome;
    e2d_test::TempDir cacheHome;
    e2d_test::ScopedEnv dataEnv{"XDG_DATA_HOME", dataHome.path()};
    e2d_test::ScopedEnv cacheEnv{"XDG_CACHE_HOME", cacheHome.path()};
};

// ---- Round trips ----

enum class Kind { Bool, Int, Float, Double, String };

struct KindCase
{
    const char* key;
    Kind kind;
    bool b;
    int i;
    float f;
    double d;
    const char* s;
};

const KindCase kKindCases[] = {
    {"bool.true", Kind::Bool, true, 0, 0, 0, ""},
    {"bool.false", Kind::Bool, false, 0, 0, 0, ""},
    {"int.min", Kind::Int, false, INT_MIN, 0, 0, ""},
    {"int.max", Kind::Int, false, INT_MAX, 0, 0, ""},
    {"int.zero", Kind::Int, false, 0, 0, 0, ""},
    {"float.tenth", Kind::Float, false, 0, 0.1f, 0, ""},
    {"float.max", Kind::Float, false, 0, FLT_MAX, 0, ""},
    {"float.tiny", Kind::Float, false, 0, 1e-45f, 0, ""},
    {"double.tenth", Kind::Double, false, 0, 0, 0.1, ""},
    {"double.negzero", Kind::Double, false, 0, 0, -0.0, ""},
    {"double.max", Kind::Double, false, 0, 0, DBL_MAX, ""},
    {"double.denormal", Kind::Double, false, 0, 0, 5e-324, ""},
    {"double.inf", Kind::Double, false, 0, 0, -HUGE_VAL, ""},
    {"double.nan", Kind::Double, false, 0, 0, NAN, ""},
    {"string.empty", Kind::String, false, 0, 0, 0, ""},
    {"string.space", Kind::String, false, 0, 0, 0, " "},
    {"string.padded", Kind::String, false, 0, 0, 0, "  a  "},
    {"string.crlf", Kind::String, false, 0, 0, 0, "\r\n"},
    {"string.tab", Kind::String, false, 0, 0, 0, "\t"},
    {"string.markup", Kind::String, false, 0, 0, 0, "a<b&c>]]>"},
    {"string.cjk", Kind::String, false, 0, 0, 0, "中文"},
    {"string.emoji", Kind::String, false, 0, 0, 0, "\xF0\x9F\x98\x80"},
};

void writeKindCase(UserDefault* ud, const KindCase& c)
{
    switch (c.kind)
    {
    case Kind::Bool: ud->setBoolForKey(c.key, c.b); break;
    case Kind::Int: ud->setIntegerForKey(c.key, c.i); break;
    case Kind::Float: ud->setFloatForKey(c.key, c.f); break;
    case Kind::Double: ud->setDoubleForKey(c.key, c.d); break;
    case Kind::String: ud->setStringForKey(c.key, c.s); break;
    }
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

void expectKindCase(UserDefault* ud, const KindCase& c)
{
    SCOPED_TRACE(c.key);
    switch (c.kind)
    {
    case Kind::Bool:
        EXPECT_EQ(ud->getBoolForKey(c.key, !c.b), c.b);
        break;
    case Kind::Int:
        EXPECT_EQ(ud->getIntegerForKey(c.key, 42), c.i);
        break;
    case Kind::Float:
        EXPECT_EQ(floatText(ud->getFloatForKey(c.key, 42.0f)), floatText(c.f));
        break;
    case Kind::Double:
    {
        const double got = ud->getDoubleForKey(c.key, 42.0);
        if (std::isnan(c.d))
        {
            EXPECT_TRUE(std::isnan(got));
        }
        else
        {
            EXPECT_TRUE(sameBits(got, c.d)) << doubleText(got) << " vs " << doubleText(c.d);
        }
        break;
    }
    case Kind::String:
        EXPECT_EQ(ud->getStringForKey(c.key, "default"), c.s);
        break;
    }
}

TEST_F(UserDefaultTest, EveryKindSurvivesDestroyAndKeepsItsKindInTheFile)
{
    for (const KindCase& c : kKindCases)
        writeKindCase(store(), c);
    for (const KindCase& c : kKindCases)
        expectKindCase(store(), c);

    UserDefault* ud = reload();
    for (const KindCase& c : kKindCases)
        expectKindCase(ud, c);

    const char* expectedKinds[] = {"BOOLEAN", "INTEGER", "DOUBLE", "DOUBLE", "STRING"};
    for (const KindCase& c : kKindCases)
    {
        SCOPED_TRACE(c.key);
        const std::string stored = storedOnDisk(c.key);
        EXPECT_EQ(stored.substr(0, stored.find(':')), expectedKinds[static_cast<int>(c.kind)]);
    }
    EXPECT_EQ(storedOnDisk("never.written"), "absent");
    EXPECT_EQ(ud->getIntegerForKey("never.written", 7), 7);
    EXPECT_FALSE(ud->getBoolForKey("never.written"));
}

TEST_F(UserDefaultTest, EveryKindSurvivesIntoTheNextProcess)
{
    ASSERT_TRUE(runInChild([] {
        UserDefault* ud = UserDefault::getInstance();
        for (const KindCase& c : kKindCases)
            writeKindCase(ud, c);
        ud->flush();
    }));
    for (const KindCase& c : kKindCases)
        expectKindCase(store(), c);
}

TEST_F(UserDefaultTest, NameWithMarkupAndEmojiSurvivesReload)
{
    const std::string key = "name<&>\xF0\x9F\x98\x80";
    const std::string name = "A<&>b \xF0\x9F\x98\x80 ]]> &amp;";
    store()->setStringForKey(key.c_str(), name);
    store()->flush();

    EXPECT_EQ(storeOnDisk().getType(), Value::Type::MAP);
    EXPECT_EQ(reload()->getStringForKey(key.c_str(), ""), name);
}

TEST_F(UserDefaultTest, NumbersIgnoreACommaLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(guard);
    store()->setDoubleForKey("d", 1.5);
    store()->setStringForKey("s", "2.25");
    UserDefault* ud = reload();
    EXPECT_EQ(ud->getDoubleForKey("d", 0), 1.5);
    EXPECT_EQ(ud->getStringForKey("d", ""), "1.5");
    EXPECT_EQ(ud->getDoubleForKey("s", 0), 2.25);
}

// ---- Reading a value of another kind ----

enum class Get { Bool, Int, Float, Double, String };

struct CrossCase
{
    const char* name;
    std::function<void(UserDefault*)> store; // writes key "k", or nothing
    Get get;
    std::string expected;
};

std::string readAs(UserDefault* ud, Get get)
{
    switch (get)
    {
    case Get::Bool: return ud->getBoolForKey("k", true) ? "true" : "false";
    case Get::Int: return std::to_string(ud->getIntegerForKey("k", 7));
    case Get::Float: return floatText(ud->getFloatForKey("k", 7.5f));
    case Get::Double: return doubleText(ud->getDoubleForKey("k", 7.5));
    case Get::String: return ud->getStringForKey("k", "dflt");
    }
    return "";
}

std::function<void(UserDefault*)> text(const char* s)
{
    return [s](UserDefault* ud) { ud->setStringForKey("k", s); };
}
std::function<void(UserDefault*)> boolean(bool b)
{
    return [b](UserDefault* ud) { ud->setBoolForKey("k", b); };
}
std::function<void(UserDefault*)> integer(int i)
{
    return [i](UserDefault* ud) { ud->setIntegerForKey("k", i); };
}
std::function<void(UserDefault*)> real(double d)
{
    return [d](UserDefault* ud) { ud->setDoubleForKey("k", d); };
}

TEST_F(UserDefaultTest, ReadsOfAnotherKindFollowThePhone)
{
    const CrossCase cases[] = {
        {"absent bool", [](UserDefault*) {}, Get::Bool, "true"},
        {"absent int", [](UserDefault*) {}, Get::Int, "7"},
        {"absent double", [](UserDefault*) {}, Get::Double, "7.5"},
        {"absent string", [](UserDefault*) {}, Get::String, "dflt"},

        {"text yes", text("yes"), Get::Bool, "true"},
        {"text Yes", text("Yes"), Get::Bool, "true"},
        {"text TRUE", text("TRUE"), Get::Bool, "true"},
        {"text t", text("t"), Get::Bool, "true"},
        {"text no", text("no"), Get::Bool, "false"},
        {"text false", text("false"), Get::Bool, "false"},
        {"text N", text("N"), Get::Bool, "false"},
        {"text empty", text(""), Get::Bool, "false"},
        {"text 0", text("0"), Get::Bool, "false"},
        {"text 000", text("000"), Get::Bool, "false"},
        {"text 0.9", text("0.9"), Get::Bool, "false"},
        {"text blanks sign zeros", text(" \t\n-0009x"), Get::Bool, "true"},
        {"text +7", text("+7"), Get::Bool, "true"},
        {"text two signs", text("+-7"), Get::Bool, "false"},

        {"text 42abc", text(" \t42abc"), Get::Int, "42"},
        {"text abc", text("abc"), Get::Int, "0"},
        {"text -17", text("-17"), Get::Int, "-17"},
        {"text +5", text("+5"), Get::Int, "5"},
        {"text 1.9", text("1.9"), Get::Int, "1"},
        {"text int max", text("2147483647"), Get::Int, "2147483647"},
        {"text int min", text("-2147483648"), Get::Int, "-2147483648"},
        {"text too large", text("99999999999999999999"), Get::Int, "2147483647"},
        {"text too small", text("-99999999999"), Get::Int, "-2147483648"},

        {"text 2.5e3x", text(" 2.5e3x"), Get::Double, "2500"},
        {"text .5", text(".5"), Get::Double, "0.5"},
        {"text -1.25", text("-1.25"), Get::Double, "-1.25"},
        {"text no number", text("x1"), Get::Double, "0"},
        {"text overflow", text("1e400"), Get::Double, "inf"},
        {"text underflow", text("1e-400"), Get::Double, "0"},
        {"text 0.1 float", text("0.1"), Get::Float, "0.1"},

        {"true as int", boolean(true), Get::Int, "1"},
        {"true as text", boolean(true), Get::String, "1"},
        {"true as double", boolean(true), Get::Double, "1"},
        {"false as int", boolean(false), Get::Int, "0"},
        {"false as text", boolean(false), Get::String, "0"},

        {"0 as bool", integer(0), Get::Bool, "false"},
        {"-12 as bool", integer(-12), Get::Bool, "true"},
        {"-12 as text", integer(-12), Get::String, "-12"},
        {"int min as text", integer(INT_MIN), Get::String, "-2147483648"},
        {"-12 as double", integer(-12), Get::Double, "-12"},

        {"2.5 as int", real(2.5), Get::Int, "2"},
        {"-2.9 as int", real(-2.9), Get::Int, "-2"},
        {"1e20 as int", real(1e20), Get::Int, "2147483647"},
        {"-1e20 as int", real(-1e20), Get::Int, "-2147483648"},
        {"nan as int", real(NAN), Get::Int, "0"},
        {"2.5 as bool", real(2.5), Get::Bool, "true"},
        {"0.0 as bool", real(0.0), Get::Bool, "false"},
        {"0.1 as text", real(0.1), Get::String, "0.1"},
        {"float 1.5 as text", [](UserDefault* ud) { ud->setFloatForKey("k", 1.5f); }, Get::String, "1.5"},
    };
    for (const CrossCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.store(store());
        EXPECT_EQ(readAs(store(), c.get), c.expected);
        // The file keeps the kind, so the next run reads the same.
        EXPECT_EQ(readAs(reload(), c.get), c.expected) << "after reload";
        UserDefault::destroyInstance();
        ::unlink(storePath().c_str());
    }
}

// ---- Writing through ----

TEST_F(UserDefaultTest, FlushWritesOnlyAfterAChange)
{
    store()->flush();
    EXPECT_FALSE(exists(storePath())) << "nothing changed, nothing written";

    store()->setIntegerForKey("a", 1);
    EXPECT_FALSE(exists(storePath())) << "setters do not write";
    store()->flush();
    const FileVersion first = versionOf(storePath());
    ASSERT_NE(first.inode, 0u);

    store()->flush();
    store()->getIntegerForKey("a", 0);
    store()->setIntegerForKey("a", 1); // the same value is no change
    store()->flush();
    EXPECT_TRUE(versionOf(storePath()) == first);

    UserDefault::destroyInstance();
    EXPECT_TRUE(versionOf(storePath()) == first) << "destroy has nothing pending";

    store()->setIntegerForKey("a", 2);
    store()->flush();
    EXPECT_FALSE(versionOf(storePath()) == first);
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:2");
}

TEST_F(UserDefaultTest, DestroyWritesPendingChanges)
{
    store()->setStringForKey("s", "kept");
    store()->setBoolForKey("b", true);
    UserDefault::destroyInstance();
    EXPECT_EQ(storedOnDisk("s"), "STRING:kept");
    EXPECT_EQ(storedOnDisk("b"), "BOOLEAN:true");
}

TEST_F(UserDefaultTest, FailedWriteKeepsTheChangesForTheNextFlush)
{
    store()->setIntegerForKey("a", 1);
    store()->flush();
    store()->setIntegerForKey("a", 2);

    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Rename);
    CaptureStderr();
    store()->flush();
    const std::string err = GetCapturedStderr();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);

    EXPECT_EQ(err, "UserDefault: could not write " + storePath() + ": " + std::strerror(EIO) +
                       "; the changes stay for the next flush\n");
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");

    store()->flush(); // no new change: the earlier one is still pending
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:2");
}

// On a full disk every flush tries again (the game flushes every frame): the log hears when
// writing starts to fail and when it works again, not every try.
TEST_F(UserDefaultTest, AWriteThatKeepsFailingIsLoggedWhenItStartsAndWhenItEnds)
{
    store()->setIntegerForKey("a", 1);
    store()->flush();
    const std::string failing =
        "UserDefault: could not write " + storePath() + ": " + std::strerror(EIO) +
        "; the changes stay for the next flush\n";
    const std::string again = "UserDefault: " + storePath() + " is written again\n";

    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Write);
    CaptureStderr();
    for (int frame = 0; frame < 100; ++frame)
    {
        store()->setIntegerForKey("a", 2 + frame);
        store()->flush();
    }
    EXPECT_EQ(GetCapturedStderr(), failing);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);

    CaptureStderr();
    store()->flush();
    store()->setIntegerForKey("a", 500);
    store()->flush();
    EXPECT_EQ(GetCapturedStderr(), again);
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:500");

    // A new run of failures is said again, once.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Rename);
    CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
    {
        store()->setIntegerForKey("a", frame);
        store()->flush();
    }
    EXPECT_EQ(GetCapturedStderr(), failing);
}

// A kill inside a write leaves its temporary file (".<name>.tmp-" and six letters or digits)
// in the data folder. The store removes those when it starts, and nothing else.
TEST_F(UserDefaultTest, LeftoverTemporaryFilesAreRemovedWhenTheStoreStarts)
{
    const std::string dir = e2d::xdg::dataDirectory();
    const std::vector<std::string> leftovers = {".UserDefaults.plist.tmp-a1B2c3",
                                                ".conversationLog_0.plist.tmp-ZZZZZZ", ".x.tmp-000000"};
    const std::vector<std::string> kept = {
        "UserDefaults.plist.tmp-a1B2c3",   // not hidden
        ".UserDefaults.plist.tmp-a1B2c",   // five
        ".UserDefaults.plist.tmp-a1B2c34", // seven
        ".UserDefaults.plist.tmp-a1B2c!",  // not a letter or digit
        ".tmp-abcdef",                     // no name
        ".UserDefaults.plist.TMP-abcdef",  // another word
        "notes.txt",
    };
    for (const std::string& name : leftovers)
        writeFile(dir + name, "half a write");
    for (const std::string& name : kept)
        writeFile(dir + name, "mine");
    ASSERT_EQ(::mkdir((dir + ".folder.tmp-abcdef").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "sub").c_str(), 0700), 0);
    writeFile(dir + "sub/.UserDefaults.plist.tmp-abcdef", "in a subfolder");
    ASSERT_EQ(::symlink((dir + "notes.txt").c_str(), (dir + ".link.tmp-abcdef").c_str()), 0);

    CaptureStderr();
    store()->getIntegerForKey("k", 0);
    const std::string err = GetCapturedStderr();

    for (const std::string& name : leftovers)
        EXPECT_FALSE(exists(dir + name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readFile(dir + name), "mine") << name;
    EXPECT_TRUE(exists(dir + ".folder.tmp-abcdef"));
    EXPECT_TRUE(exists(dir + "sub/.UserDefaults.plist.tmp-abcdef"));
    EXPECT_TRUE(exists(dir + ".link.tmp-abcdef"));
    EXPECT_EQ(readFile(dir + "notes.txt"), "mine") << "not through the link";
    EXPECT_EQ(err, "UserDefault: removed 3 temporary file(s) of interrupted writes from " + dir + "\n");
}

// ---- Batches ----

TEST_F(UserDefaultTest, NestedBatchesWriteOnceAtTheOuterCommit)
{
    store()->setIntegerForKey("a", 0);
    store()->flush();

    store()->beginBatch();
    store()->beginBatch();
    store()->setIntegerForKey("a", 1);
    store()->flush();
    EXPECT_TRUE(store()->commitBatch());
    store()->setIntegerForKey("b", 2);
    store()->flush();
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:0") << "nothing written before the outer commit";
    EXPECT_EQ(storedOnDisk("b"), "absent");

    EXPECT_TRUE(store()->commitBatch());
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");
    EXPECT_EQ(storedOnDisk("b"), "INTEGER:2");

    CaptureStderr();
    EXPECT_FALSE(store()->commitBatch());
    EXPECT_EQ(GetCapturedStderr(), "UserDefault: commitBatch without an open batch\n");
}

TEST_F(UserDefaultTest, BatchGuardCommitsAtScopeEndOrOnce)
{
    {
        UserDefault::Batch batch;
        store()->setIntegerForKey("a", 1);
        store()->flush();
        EXPECT_FALSE(exists(storePath()));
    }
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");

    UserDefault::Batch batch;
    store()->setIntegerForKey("a", 2);
    EXPECT_TRUE(batch.commit());
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:2");
    EXPECT_FALSE(batch.commit());
}

TEST_F(UserDefaultTest, FailedCommitKeepsTheBatchForTheNextFlush)
{
    UserDefault::Batch batch;
    store()->setIntegerForKey("a", 1);
    store()->setIntegerForKey("b", 1);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Sync);
    CaptureStderr();
    EXPECT_FALSE(batch.commit());
    GetCapturedStderr();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_FALSE(exists(storePath()));

    store()->flush();
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");
    EXPECT_EQ(storedOnDisk("b"), "INTEGER:1");
}

// An undoing batch's writer says its failure itself, in its own words and once (a refused save
// said by five layers was five lines): the store logs nothing of it and tells why through
// `lastWriteFailure`. A write that failed before its rename left the file as it was, so it is not
// written again; one that failed after it is written back.
TEST_F(UserDefaultTest, AnUndoingBatchThatFailsTakesItsChangesBackAndLeavesTheWordsToItsWriter)
{
    struct Case
    {
        const char* name;
        AtomicWriteStep failing; // None: refused for its size
        std::string why;         // after the store's path and ": "
        int writes;              // writes begun by the commit
    };
    const std::string io = std::strerror(EIO);
    const Case cases[] = {
        {"create", AtomicWriteStep::Create, io, 1},
        {"write", AtomicWriteStep::Write, io, 1},
        {"sync", AtomicWriteStep::Sync, io, 1},
        {"rename", AtomicWriteStep::Rename, io, 1},
        {"too large", AtomicWriteStep::None, "", 1},
    };
    store()->setIntegerForKey("a", 0);
    store()->setStringForKey("kept", "old");
    store()->flush();
    const std::string before = readFile(storePath());
    const FileVersion version = versionOf(storePath());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<e2d_test::ScopedReadLimit> limit;
        std::string why = c.why;
        if (c.failing == AtomicWriteStep::None)
        {
            limit.emplace(before.size() + 10);
            why = e2d::unwritableReason(EFBIG);
        }
        s_writesBegun = 0;
        e2d::setAtomicWriteObserverForTesting(countWritesBegun);
        CaptureStderr();
        {
            UserDefault::Batch batch(UserDefault::Batch::OnFailure::Undo);
            store()->setIntegerForKey("a", 1);
            store()->setStringForKey("new", std::string(100, 'x'));
            e2d::setAtomicWriteFailureForTesting(c.failing);
            EXPECT_FALSE(batch.commit());
            e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        }
        store()->flush();
        EXPECT_EQ(GetCapturedStderr(), "") << "the writer says it";
        e2d::setAtomicWriteObserverForTesting(nullptr);
        limit.reset();
        EXPECT_EQ(store()->lastWriteFailure(), storePath() + ": " + why);
        EXPECT_EQ(s_writesBegun, c.writes) << "the file was not touched: nothing to write back";
        EXPECT_EQ(store()->getIntegerForKey("a", 9), 0);
        EXPECT_EQ(store()->getStringForKey("new", "absent"), "absent");
        EXPECT_TRUE(versionOf(storePath()) == version);
        EXPECT_EQ(reload()->getIntegerForKey("a", 9), 0);
    }
}

TEST_F(UserDefaultTest, OnlyTheOutermostBatchDecidesWhatAFailureUndoes)
{
    store()->setIntegerForKey("a", 0);
    store()->flush();
    CaptureStderr();
    {
        UserDefault::Batch outer;
        {
            UserDefault::Batch inner(UserDefault::Batch::OnFailure::Undo);
            store()->setIntegerForKey("a", 1);
            EXPECT_TRUE(inner.commit()) << "nested: only defers";
        }
        e2d::setAtomicWriteFailureForTesting(AtomicWriteStep::Rename);
        EXPECT_FALSE(outer.commit());
        e2d::setAtomicWriteFailureForTesting(AtomicWriteStep::None);
    }
    GetCapturedStderr();
    EXPECT_EQ(store()->getIntegerForKey("a", 9), 1) << "a keeping batch keeps its changes";
    store()->flush();
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");
}

TEST_F(UserDefaultTest, DestroyInsideABatchWritesNoHalfBatch)
{
    store()->setIntegerForKey("a", 0);
    store()->flush();
    CaptureStderr();
    {
        UserDefault::Batch batch;
        store()->setIntegerForKey("a", 1);
        UserDefault::destroyInstance();
    }
    EXPECT_EQ(GetCapturedStderr(),
              "UserDefault: destroyed inside an open batch; its changes are not written\n");
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:0");
    EXPECT_EQ(store()->getIntegerForKey("a", 9), 0);
}

TEST_F(UserDefaultTest, ChildKilledMidBatchLeavesTheOldRecords)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        UserDefault* ud = UserDefault::getInstance();
        ud->setStringForKey("k1", "old");
        ud->setStringForKey("k2", "old");
        ud->flush();
        ud->beginBatch();
        ud->setStringForKey("k1", "new");
        ud->flush();
        ud->setStringForKey("k2", "new");
        ud->flush();
        const char c = 'x';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ASSERT_GT(pid, 0);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(store()->getStringForKey("k1", ""), "old");
    EXPECT_EQ(store()->getStringForKey("k2", ""), "old");
}

TEST_F(UserDefaultTest, ChildKilledAtAnyMomentLeavesWholeBatches)
{
    const int keyCount = 30;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            UserDefault* ud = UserDefault::getInstance();
            for (int generation = 0;; ++generation)
            {
                {
                    UserDefault::Batch batch;
                    for (int k = 0; k < keyCount; ++k)
                    {
                        ud->setIntegerForKey(("key" + std::to_string(k)).c_str(), generation);
                        ud->flush();
                    }
                }
                if (generation == 0)
                {
                    const char c = 'x';
                    if (::write(ready[1], &c, 1) != 1)
                        ::_exit(2);
                }
            }
        }
        ASSERT_GT(pid, 0);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::usleep(static_cast<useconds_t>((round * 1777) % 15000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);

        const Value root = storeOnDisk();
        ASSERT_EQ(root.getType(), Value::Type::MAP);
        const ValueMap& map = root.asValueMap();
        ASSERT_EQ(map.count("key0"), 1u);
        const int generation = map.at("key0").asInt();
        for (int k = 1; k < keyCount; ++k)
            EXPECT_EQ(map.at("key" + std::to_string(k)).asInt(), generation) << "key" << k;
    }
}

// ---- An unreadable store ----

TEST_F(UserDefaultTest, UnreadableStoreIsSetAsideAndTheStoreStartsEmpty)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string keptBytes; // what the set-aside file holds; empty for the folder
    };
    const Case cases[] = {
        {"garbage", [](const std::string& p) { writeFile(p, "not a property list"); }, "not a property list"},
        {"truncated", [](const std::string& p) { writeFile(p, "<plist><dict><key>a</key>"); },
         "<plist><dict><key>a</key>"},
        {"array root", [](const std::string& p) { writeFile(p, "<plist><array/></plist>"); },
         "<plist><array/></plist>"},
        {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make(storePath());

        CaptureStderr();
        EXPECT_EQ(store()->getIntegerForKey("a", 5), 5);
        const std::string err = GetCapturedStderr();

        const std::vector<std::string> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(err, "UserDefault: " + storePath() + " is unreadable; set aside as " + aside[0] +
                           "; starting empty\n");
        if (!c.keptBytes.empty())
        {
            EXPECT_EQ(readFile(aside[0]), c.keptBytes);
        }
        EXPECT_FALSE(exists(storePath()));

        store()->setIntegerForKey("a", 1);
        store()->flush();
        EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");

        UserDefault::destroyInstance();
        ::unlink(storePath().c_str());
        ::unlink(aside[0].c_str());
        ::rmdir(aside[0].c_str());
    }
}

TEST_F(UserDefaultTest, SecondUnreadableStoreDoesNotReplaceTheFirst)
{
    writeFile(storePath(), "first");
    CaptureStderr();
    store()->getBoolForKey("a");
    UserDefault::destroyInstance();
    writeFile(storePath(), "second");
    store()->getBoolForKey("a");
    GetCapturedStderr();

    std::vector<std::string> contents;
    for (const std::string& p : asideFiles())
        contents.push_back(readFile(p));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(UserDefaultTest, UnreadableStoreThatCannotBeSetAsideIsNeverOverwritten)
{
    writeFile(storePath(), "garbage");
    UserDefault::setSetAsideFailureForTesting(true);

    CaptureStderr();
    EXPECT_EQ(store()->getStringForKey("a", "d"), "d");
    store()->setStringForKey("a", "v");
    store()->flush();
    UserDefault::destroyInstance();
    const std::string err = GetCapturedStderr();

    EXPECT_EQ(readFile(storePath()), "garbage");
    EXPECT_TRUE(asideFiles().empty());
    const std::string cannot = "UserDefault: " + storePath() +
                               " is unreadable and could not be set aside (" + std::strerror(EIO) +
                               "); starting empty, the file will not be overwritten\n";
    const std::string notWritten =
        "UserDefault: changes not written: " + storePath() + " is unreadable and was kept\n";
    // The flush and the destroy both try; the log hears it once.
    EXPECT_EQ(err, cannot + notWritten);
}

TEST_F(UserDefaultTest, AStoreOverTheReadLimitIsSetAsideUnreadAndTheStoreStartsEmpty)
{
    // A whole, readable store, only larger than the limit: its size alone makes it damaged.
    ValueMap records;
    records["a"] = Value(7);
    records["long"] = Value(std::string(2000, 'x'));
    const std::string bytes = e2d::plist::writeXml(Value(records));
    writeFile(storePath(), bytes);
    e2d_test::ScopedReadLimit limit(1024);

    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey("a", 5), 5);
    const std::string err = GetCapturedStderr();

    const std::vector<std::string> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(err, "UserDefault: " + storePath() +
                       " is larger than the read limit (1024 bytes); set aside as " + aside[0] +
                       "; starting empty\n");
    EXPECT_EQ(readFile(aside[0]), bytes) << "nothing is deleted";
    store()->setIntegerForKey("a", 1);
    store()->flush();
    EXPECT_EQ(storedOnDisk("a"), "INTEGER:1");
}

TEST_F(UserDefaultTest, AGibibyteStoreIsSetAsideWithoutBeingHeldInMemory)
{
    const long long size = 1LL << 30;
    e2d_test::writeSparseFile(storePath(), size);
    const long long before = e2d_test::peakResidentBytes();

    CaptureStderr();
    EXPECT_EQ(store()->getStringForKey("a", "d"), "d");
    const std::string err = GetCapturedStderr();

    // Read whole, the file alone would add a gibibyte to the peak.
    EXPECT_LT(e2d_test::peakResidentBytes() - before, size / 4);
    const std::vector<std::string> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    struct stat st;
    ASSERT_EQ(::stat(aside[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(err, "UserDefault: " + storePath() + " is larger than the read limit (" +
                       std::to_string(e2d::kReadLimit) + " bytes); set aside as " + aside[0] +
                       "; starting empty\n");
    EXPECT_FALSE(exists(storePath()));
}

// Refused by their size: not even the limit's worth of either file is read.
TEST_F(UserDefaultTest, AGibibyteStoreOrLegacyFileIsSetAsideWithoutReadingIt)
{
    const long long size = 1LL << 30;
    const struct
    {
        const char* name;
        std::function<std::string()> path;
        std::function<std::vector<std::string>()> aside;
    } cases[] = {
        {"store", [this] { return storePath(); }, [this] { return asideFiles(); }},
        {"legacy file", [this] { return legacyPath(); }, [this] { return legacyAsideFiles(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UserDefault::initXMLFilePath();
        e2d_test::writeSparseFile(c.path(), size);
        e2d_test::ReadMeter meter;
        if (!meter.available())
            GTEST_SKIP() << e2d_test::ReadMeter::kNoReadCount;
        CaptureStderr();
        EXPECT_EQ(store()->getIntegerForKey("a", 3), 3);
        GetCapturedStderr();
        EXPECT_LT(meter.bytes(), e2d_test::kUnreadBytes);
        EXPECT_EQ(c.aside().size(), 1u);
        EXPECT_FALSE(exists(c.path()));
        UserDefault::destroyInstance();
    }
}

// A store that grows past the read limit would be set aside, with every record, at the next
// start: the write that would take it there is refused, the file keeps its last records and
// the log hears it once, however many flushes follow.
TEST_F(UserDefaultTest, AStoreThatWouldGrowPastTheReadLimitKeepsItsLastRecords)
{
    UserDefault* ud = store();
    ud->setIntegerForKey("slot1", 11);
    ud->setStringForKey("name", "荷鲁斯");
    ud->setStringForKey("padding", std::string(3000, 'p'));
    ud->flush();
    const std::string before = readFile(storePath());
    e2d_test::ScopedReadLimit limit(before.size() + 40);

    CaptureStderr();
    s_writesBegun = 0;
    e2d::setAtomicWriteObserverForTesting(countWritesBegun);
    ud->setStringForKey("grown", std::string(100, 'g'));
    ud->flush();
    EXPECT_EQ(s_writesBegun, 1);
    // The game flushes after every setter, changed or not: unchanged contents are not written
    // out again (each try would cost a serialisation of the whole store, every frame).
    for (int frame = 0; frame < 50; ++frame)
    {
        ud->setStringForKey("grown", std::string(100, 'g'));
        ud->flush();
    }
    EXPECT_EQ(s_writesBegun, 1);
    for (int frame = 0; frame < 50; ++frame)
    {
        ud->setIntegerForKey("frame", frame);
        ud->flush();
    }
    EXPECT_EQ(s_writesBegun, 51) << "a change is tried";
    e2d::setAtomicWriteObserverForTesting(nullptr);
    ud->beginBatch();
    ud->setIntegerForKey("slot2", 22);
    EXPECT_FALSE(ud->commitBatch()) << "the caller hears the write failed";
    UserDefault::destroyInstance();
    const std::string err = GetCapturedStderr();

    EXPECT_EQ(readFile(storePath()), before) << "the old bytes, whole";
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(err, "UserDefault: could not write " + storePath() +
                       ": it would be larger than the read limit (" +
                       std::to_string(before.size() + 40) +
                       " bytes); the file keeps its last records; the changes stay for the next "
                       "flush\n");
    // The next start reads every record the file kept.
    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey("slot1", 0), 11);
    EXPECT_EQ(store()->getStringForKey("name", ""), "荷鲁斯");
    EXPECT_EQ(store()->getStringForKey("padding", "").size(), 3000u);
    EXPECT_EQ(store()->getIntegerForKey("slot2", 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");

    // Back within the limit, the store is written as ever.
    CaptureStderr();
    store()->setStringForKey("grown", "");
    store()->setStringForKey("padding", "");
    store()->setIntegerForKey("slot2", 22);
    store()->flush();
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(storedOnDisk("slot2"), "INTEGER:22");
}

// ---- Null keys ----

TEST_F(UserDefaultTest, NullKeyReadsTheDefaultAndIsNotWritten)
{
    UserDefault* ud = store();
    CaptureStderr();
    EXPECT_TRUE(ud->getBoolForKey(nullptr, true));
    EXPECT_FALSE(ud->getBoolForKey(nullptr));
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 3), 3);
    EXPECT_EQ(ud->getFloatForKey(nullptr, 1.5f), 1.5f);
    EXPECT_EQ(ud->getDoubleForKey(nullptr, 2.5), 2.5);
    EXPECT_EQ(ud->getStringForKey(nullptr, "d"), "d");
    ud->setBoolForKey(nullptr, true);
    ud->setIntegerForKey(nullptr, 1);
    ud->setFloatForKey(nullptr, 1);
    ud->setDoubleForKey(nullptr, 1);
    ud->setStringForKey(nullptr, "x");
    ud->flush();
    const std::string err = GetCapturedStderr();

    EXPECT_FALSE(exists(storePath()));
    std::string expected;
    for (const char* op : {"getBoolForKey", "getBoolForKey", "getIntegerForKey", "getFloatForKey",
                           "getDoubleForKey", "getStringForKey", "setBoolForKey", "setIntegerForKey",
                           "setFloatForKey", "setDoubleForKey", "setStringForKey"})
        expected += std::string("UserDefault: ") + op + " with a null key; ignored\n";
    EXPECT_EQ(err, expected);
}

// ---- The legacy XML file ----

/** Element names under the legacy file's root, or nullopt when the file is gone. */
std::optional<std::vector<std::string>> legacyElements(const std::string& path)
{
    if (!exists(path))
        return std::nullopt;
    tinyxml2::XMLDocument doc;
    const std::string text = readFile(path);
    doc.Parse(text.c_str(), text.size());
    std::vector<std::string> names;
    if (const tinyxml2::XMLElement* root = doc.RootElement())
        for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
            names.push_back(e->Name());
    return names;
}

using Names = std::vector<std::string>;

TEST_F(UserDefaultTest, LegacyFileMigratesKeyByKey)
{
    struct Case
    {
        const char* name;
        const char* legacy;                        // null: no legacy file
        std::function<void(UserDefault*)> preset;  // runs before the legacy file appears
        std::function<std::string(UserDefault*)> op;
        std::string result;
        std::optional<Names> remaining;            // nullopt: the legacy file is gone
        bool setAside;                             // the file was moved aside, bytes kept
        std::string stored;                        // key "k" in the store file afterwards
        std::string err;                           // before the set-aside line, if any
    };
    const auto none = [](UserDefault*) {};
    const auto getInt = [](int d) {
        return [d](UserDefault* ud) { return std::to_string(ud->getIntegerForKey("k", d)); };
    };
    const auto getBool = [](UserDefault* ud) { return std::string(ud->getBoolForKey("k", false) ? "true" : "false"); };
    const auto getString = [](UserDefault* ud) { return ud->getStringForKey("k", "dflt"); };
    const auto presetInt = [](int v) {
        return [v](UserDefault* ud) { ud->setIntegerForKey("k", v); ud->flush(); };
    };

    const Case cases[] = {
        {"no legacy file", nullptr, none, getInt(7), "7", std::nullopt, false, "absent", ""},
        {"true migrates", "<r><k>true</k></r>", none, getBool, "true", Names{}, false, "BOOLEAN:true", ""},
        {"True is false", "<r><k>True</k></r>", none, getBool, "false", Names{}, false, "BOOLEAN:false", ""},
        {"1 is false", "<r><k>1</k></r>", none, getBool, "false", Names{}, false, "BOOLEAN:false", ""},
        {"leading integer", "<r><k>12abc</k></r>", none, getInt(1), "12", Names{}, false, "INTEGER:12", ""},
        {"no digits", "<r><k>abc</k></r>", none, getInt(1), "0", Names{}, false, "INTEGER:0", ""},
        {"real", "<r><k>1.5</k></r>", none,
         [](UserDefault* ud) { return doubleText(ud->getDoubleForKey("k", 0)); }, "1.5", Names{}, false,
         "DOUBLE:1.5", ""},
        {"entities and blanks", "<r><k> a &lt;&amp;&gt; b </k></r>", none, getString, " a <&> b ", Names{},
         false, "STRING: a <&> b ", ""},
        {"first child only", "<r><k>5<x/>6</k></r>", none, getInt(1), "5", Names{}, false, "INTEGER:5", ""},
        // Only a take-over whose rewrite of the legacy file failed, or was cut short by a kill,
        // leaves a key in both: the store's value is the later one, and the file lets it go.
        {"the store wins over the legacy file", "<r><k>9</k></r>", presetInt(5), getInt(1), "5",
         std::nullopt, false, "INTEGER:5", ""},
        {"others stay in order", "<r><a>1</a><k>x</k><b>2</b></r>", none, getString, "x", Names{"a", "b"},
         false, "STRING:x", ""},
        {"names are case-sensitive", "<r><K>5</K></r>", none, getInt(1), "1", Names{"K"}, false, "absent", ""},
        {"write removes the legacy value", "<r><a>1</a><k>old</k></r>", none,
         [](UserDefault* ud) {
             ud->setStringForKey("k", "new");
             ud->flush();
             return ud->getStringForKey("k", "");
         },
         "new", Names{"a"}, false, "STRING:new", ""},
        {"empty element with a stored value", "<r><k/><a>1</a></r>", presetInt(4), getInt(1), "4", Names{"a"},
         false, "INTEGER:4", ""},
        {"empty element without one", "<r><k></k></r>", none, getInt(1), "1", Names{}, false, "absent", ""},
        {"empty root is deleted", "<r/>", none, getInt(3), "3", std::nullopt, false, "absent", ""},
        {"next lookup after the last key deletes", "<r><k>7</k></r>", none,
         [](UserDefault* ud) {
             const int k = ud->getIntegerForKey("k", 0);
             return std::to_string(k) + "," + std::to_string(ud->getIntegerForKey("other", 0));
         },
         "7,0", std::nullopt, false, "INTEGER:7", ""},
        {"empty file is set aside and said once", "", none,
         [](UserDefault* ud) {
             const int before = ud->getIntegerForKey("k", 1);
             ud->setIntegerForKey("k", 2);
             ud->flush();
             return std::to_string(before) + "," + std::to_string(ud->getIntegerForKey("k", 0));
         },
         "1,2", std::nullopt, true, "INTEGER:2", "can not read xml file\n"},
        {"comment only", "<!-- nothing -->", none, getInt(1), "1", std::nullopt, true, "absent",
         "read root node error\n"},
        {"malformed, read many times", "<r><k>1</r>", none,
         [](UserDefault* ud) {
             int sum = 0;
             for (int i = 0; i < 50; ++i)
                 sum += ud->getIntegerForKey("k", 1) + ud->getIntegerForKey("other", 1);
             return std::to_string(sum);
         },
         "100", std::nullopt, true, "absent", "read root node error\n"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.preset(store());
        // The legacy file is there when the store starts, as it is left from an older version.
        UserDefault::destroyInstance();
        if (c.legacy)
            writeFile(legacyPath(), c.legacy);

        CaptureStderr();
        EXPECT_EQ(c.op(store()), c.result);
        const std::string err = GetCapturedStderr();

        EXPECT_EQ(legacyElements(legacyPath()), c.remaining);
        const std::vector<std::string> aside = legacyAsideFiles();
        if (c.setAside)
        {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), c.legacy) << "the bytes are kept";
            EXPECT_EQ(err, c.err + "UserDefault: " + legacyPath() + " is unreadable; set aside as " +
                               aside[0] + "\n");
        }
        else
        {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(err, c.err);
        }
        EXPECT_EQ(storedOnDisk("k"), c.stored) << "a migrated value is flushed at once";

        UserDefault::destroyInstance();
        ::unlink(storePath().c_str());
        ::unlink(legacyPath().c_str());
        for (const std::string& path : aside)
            ::unlink(path.c_str());
    }
}

// A legacy file over the read limit is not read: it goes aside whole, as an empty one does.
TEST_F(UserDefaultTest, ALegacyFileOverTheReadLimitIsSetAsideUnread)
{
    const std::string legacy = "<r><k>5</k><padding>" + std::string(200, 'x') + "</padding></r>";
    writeFile(legacyPath(), legacy);
    e2d_test::ScopedReadLimit limit(legacy.size() - 1);
    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey("k", 1), 1) << "nothing of it is migrated";
    const std::string err = GetCapturedStderr();
    const std::vector<std::string> aside = legacyAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), legacy) << "the bytes are kept";
    EXPECT_EQ(err, "can not read xml file\nUserDefault: " + legacyPath() + " is larger than the read limit (" +
                       std::to_string(legacy.size() - 1) + " bytes); set aside as " + aside[0] + "\n");
    EXPECT_EQ(legacyElements(legacyPath()), std::nullopt);
}

// The legacy file is read once: a change to it afterwards is not seen by this store, and
// however many reads follow, it is not read again (a large file parsed on every read cost most
// of a frame).
TEST_F(UserDefaultTest, TheLegacyFileIsReadOnce)
{
    writeFile(legacyPath(), "<r><a>1</a><b>2</b></r>");
    EXPECT_EQ(store()->getIntegerForKey("a", 0), 1);
    writeFile(legacyPath(), "<r><b>20</b><c>30</c></r>");
    EXPECT_EQ(store()->getIntegerForKey("c", 0), 0) << "not in the file as it was read";
    EXPECT_EQ(store()->getIntegerForKey("b", 0), 2);
    EXPECT_EQ(legacyElements(legacyPath()), Names{}) << "written from what was read";
    for (int frame = 0; frame < 100; ++frame)
        EXPECT_EQ(store()->getIntegerForKey("b", 0), 2);
    EXPECT_EQ(legacyElements(legacyPath()), std::nullopt) << "emptied, it goes at the next look";

    // The next store reads the file again.
    writeFile(legacyPath(), "<r><c>30</c></r>");
    EXPECT_EQ(reload()->getIntegerForKey("c", 0), 30);
}

TEST_F(UserDefaultTest, ALaterElementOfTheSameNameMovesOverAfterTheFirst)
{
    writeFile(legacyPath(), "<r><k>1</k><a>5</a><k>2</k></r>");
    EXPECT_EQ(store()->getIntegerForKey("k", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("k", 0), 2) << "the legacy value wins, as it always has";
    EXPECT_EQ(store()->getIntegerForKey("k", 0), 2);
    EXPECT_EQ(legacyElements(legacyPath()), Names{"a"});
}

// The store's write fails as a player's does (`RefusedWrites`): refused for its size (the store
// grown to the read limit), every write failing at its start, or a read-only data folder. A
// plain file in the data folder's place is left out: the store could not be read back either.
const std::vector<e2d_test::WriteRefusalCase> kStoreRefusals = e2d_test::writeRefusals(
    {WriteRefusal::TooLarge, WriteRefusal::EveryWriteFails, WriteRefusal::ReadOnlyFolder});

/** Makes the store's writes fail as `refusal` says while `refused` lives, a store grown by a key
 *  past its size now included; false, with the reason in `skip`, where this host cannot. */
bool refuseTheStore(e2d_test::RefusedWrites& refused, WriteRefusal refusal, size_t storeBytes,
                    std::string& skip)
{
    std::string why;
    return refused.refuse(refusal, e2d::xdg::dataDirectory(), storeBytes, why, skip);
}

class UserDefaultRefusedTest : public UserDefaultTest, public testing::WithParamInterface<e2d_test::WriteRefusalCase>
{
};

// A key taken over from the legacy file while the store cannot write lives on in memory and in
// the legacy file: a restart (a kill, or a destroy whose write fails too) takes it over again
// (before, the legacy file let it go at once: 5 became 0). Reading it again does not try the
// write again. Once the store holds them on disk, the legacy file lets every such key go in one
// rewrite; it is deleted only then, when every key has left it.
TEST_P(UserDefaultRefusedTest, AKeyTakenOverStaysInTheLegacyFileUntilTheStoreHoldsIt)
{
    const std::string level = "Sunmir1_SettingTextSpeedOfTheConversation";
    const std::string volume = "Sunmir1_SettingVolumeStepOfTheMusic";
    store()->setStringForKey("name", "荷鲁斯");
    // Larger than the legacy file, which a limit just above the store's size lets be read.
    store()->setStringForKey("padding", std::string(1000, 'p'));
    store()->flush();
    UserDefault::destroyInstance();
    const std::string legacy = "<userDefaultRoot><" + level + ">5</" + level + "><kept>1</kept><" +
                               volume + ">2</" + volume + "></userDefaultRoot>";
    writeFile(legacyPath(), legacy);
    e2d_test::RefusedWrites refused;
    std::string skip;
    if (!refuseTheStore(refused, GetParam().refusal, readFile(storePath()).size(), skip))
        GTEST_SKIP() << skip;

    s_writesBegun = 0;
    s_writesBegunTo.clear();
    e2d::setAtomicWriteObserverForTesting(countWritesBegun);
    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey(level.c_str(), 0), 5);
    EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1);
    store()->setIntegerForKey(volume.c_str(), 3);
    store()->flush();
    for (int frame = 0; frame < 100; ++frame)
    {
        EXPECT_EQ(store()->getIntegerForKey(level.c_str(), 0), 5);
        EXPECT_EQ(store()->getIntegerForKey(volume.c_str(), 0), 3);
        EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1);
    }
    EXPECT_EQ(s_writesBegun, 3) << "one try a key taken over, none a read";
    EXPECT_EQ(readFile(legacyPath()), legacy) << "the legacy file keeps them while the store cannot";

    // A restart while the store still cannot write: the legacy file's values come back.
    UserDefault::destroyInstance();
    EXPECT_EQ(store()->getIntegerForKey(level.c_str(), 0), 5) << "after a restart";
    EXPECT_EQ(store()->getIntegerForKey(volume.c_str(), 0), 2) << "the set value was never written";
    EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1);
    EXPECT_EQ(store()->getStringForKey("name", ""), "荷鲁斯");
    EXPECT_EQ(readFile(legacyPath()), legacy);

    // The store writes again at the player's next change: every key leaves the legacy file in
    // one rewrite, and the store holds them.
    refused.allow();
    s_writesBegunTo.clear();
    store()->setIntegerForKey(volume.c_str(), 3);
    store()->flush();
    GetCapturedStderr();
    e2d::setAtomicWriteObserverForTesting(nullptr);
    EXPECT_EQ(storedOnDisk(level), "INTEGER:5");
    EXPECT_EQ(storedOnDisk(volume), "INTEGER:3");
    EXPECT_EQ(storedOnDisk("kept"), "INTEGER:1");
    EXPECT_EQ(legacyElements(legacyPath()), Names{});
    EXPECT_EQ(s_writesBegunTo[legacyPath()], 1);

    EXPECT_EQ(reload()->getIntegerForKey(level.c_str(), 0), 5) << "from the store";
    EXPECT_EQ(store()->getIntegerForKey(volume.c_str(), 0), 3);
    EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1);
    EXPECT_EQ(legacyElements(legacyPath()), std::nullopt) << "every key has left it";
}

INSTANTIATE_TEST_SUITE_P(Refusals, UserDefaultRefusedTest, testing::ValuesIn(kStoreRefusals),
                         e2d_test::writeRefusalName);

/** The path at whose rewrite `dieAtTheLegacyRewrite` ends the process. */
std::string s_dieAt;

/** An observer of atomic writes that ends the (child) process as a kill would, just before the
 *  file at `s_dieAt` is rewritten: nothing after it runs. */
void dieAtTheLegacyRewrite(AtomicWriteStep step, const std::string& path)
{
    if (step == AtomicWriteStep::Create && path == s_dieAt)
        ::_exit(0);
}

// A game in progress (act 2, conversation 10) in the legacy file, and a first game that takes it
// over and plays on, in each way the legacy file can keep keys the store took over: its folder
// is read-only; a kill came between the store's write and the legacy file's rewrite, with a key
// changed in between; the store refused an undoing batch that took keys over. Every later start,
// with the way still in force, reads the progress the store holds and never the legacy file's
// older value (before: conversation 10 again at every start, and the store went back with it);
// keys the store does not hold are the legacy file's still. Once the way is lifted, the legacy
// file lets go of every key the store holds.
TEST_F(UserDefaultTest, TheLegacyFileNeverTakesProgressBack)
{
    /** What a first game leaves in force for the starts after it, until the test lifts it. */
    struct Hold
    {
        std::optional<e2d_test::ReadOnlyFolder> cache;
        e2d_test::RefusedWrites store;
    };
    struct Case
    {
        std::string name;
        /** Plays the first game; the reason to skip where this host cannot, else empty. */
        std::function<std::string(Hold&)> play;
        int conversation; // what every later start reads
    };
    const std::string legacy = "<userDefaultRoot><act>2</act><conversation>10</conversation>"
                               "<kept>1</kept></userDefaultRoot>";
    const auto readProgress = [this] {
        return std::to_string(store()->getIntegerForKey("act", 0)) + "." +
               std::to_string(store()->getIntegerForKey("conversation", 0));
    };

    std::vector<Case> cases = {
        {"cache folder read-only",
         [&](Hold& hold) -> std::string {
             hold.cache.emplace(e2d::xdg::cacheDirectory());
             if (!hold.cache->refuses())
                 return hold.cache->why();
             CaptureStderr();
             EXPECT_EQ(readProgress(), "2.10");
             // The game flushes after every write: each is a try to let the legacy file go.
             for (int conversation = 11; conversation <= 20; ++conversation)
             {
                 store()->setIntegerForKey("conversation", conversation);
                 store()->flush();
             }
             EXPECT_EQ(GetCapturedStderr(), "UserDefault: could not rewrite " + legacyPath() + ": " +
                                                std::strerror(EACCES) +
                                                "; the keys the store took over stay in it, and the "
                                                "store's values win over them; the rewrite is tried "
                                                "again at the store's writes\n")
                 << "said once, with its reason";
             EXPECT_EQ(readProgress(), "2.20");
             EXPECT_EQ(storedOnDisk("conversation"), "INTEGER:20");
             EXPECT_EQ(readFile(legacyPath()), legacy);
             return "";
         },
         20},
        {"killed before the legacy file's rewrite",
         [&](Hold&) -> std::string {
             s_dieAt = legacyPath();
             UserDefault::destroyInstance();
             EXPECT_TRUE(runInChild([&] {
                 e2d::setAtomicWriteObserverForTesting(dieAtTheLegacyRewrite);
                 UserDefault::Batch batch;
                 readProgress();
                 store()->setIntegerForKey("conversation", 20);
             }));
             EXPECT_EQ(storedOnDisk("conversation"), "INTEGER:20") << "the store's write is done";
             EXPECT_EQ(readFile(legacyPath()), legacy) << "the kill came before the rewrite";
             return "";
         },
         20},
    };
    for (const e2d_test::WriteRefusalCase& refusal : kStoreRefusals)
        cases.push_back(
            {std::string("undoing batch refused: ") + refusal.name,
             [&, refusal](Hold& hold) -> std::string {
                 EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1) << "read before the refusal";
                 std::string skip;
                 if (!refuseTheStore(hold.store, refusal.refusal, readFile(storePath()).size(), skip))
                     return skip;
                 CaptureStderr();
                 {
                     UserDefault::Batch batch(UserDefault::Batch::OnFailure::Undo);
                     EXPECT_EQ(readProgress(), "2.10");
                     store()->setIntegerForKey("conversation", 20);
                     EXPECT_FALSE(batch.commit());
                 }
                 EXPECT_EQ(GetCapturedStderr(), "") << "the writer says it";
                 // Given back while the store still cannot write (before: 0.0, until a later write
                 // of the store gave them back); taken over again, the store says its failure.
                 CaptureStderr();
                 EXPECT_EQ(readProgress(), "2.10");
                 GetCapturedStderr();
                 return "";
             },
             10});

    std::string skipped;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        store()->setStringForKey("padding", std::string(1000, 'p'));
        store()->flush();
        UserDefault::destroyInstance();
        writeFile(legacyPath(), legacy);

        Hold hold;
        const std::string skip = c.play(hold);
        if (!skip.empty())
        {
            skipped += c.name + ": " + skip + "; ";
        }
        else
        {
            const std::string expected = "2." + std::to_string(c.conversation);
            CaptureStderr();
            for (int start = 0; start < 2; ++start)
            {
                UserDefault::destroyInstance();
                EXPECT_EQ(readProgress(), expected) << "start " << start;
                EXPECT_EQ(store()->getIntegerForKey("kept", 0), 1) << "start " << start;
            }
            UserDefault::destroyInstance();
            GetCapturedStderr();

            hold.cache.reset();
            hold.store.allow();
            EXPECT_EQ(readProgress(), expected) << "once the way is lifted";
            store()->flush();
            EXPECT_EQ(storedOnDisk("conversation"), "INTEGER:" + std::to_string(c.conversation));
            const Names left = legacyElements(legacyPath()).value_or(Names{});
            EXPECT_EQ(std::count(left.begin(), left.end(), "act"), 0) << "the store holds it";
            EXPECT_EQ(std::count(left.begin(), left.end(), "conversation"), 0) << "the store holds it";
        }

        hold.cache.reset();
        hold.store.allow();
        UserDefault::destroyInstance();
        ::unlink(storePath().c_str());
        ::unlink(legacyPath().c_str());
    }
    // The other rows ran; a failure among them fails the test all the same.
    if (!skipped.empty())
        GTEST_SKIP() << "rows this host cannot run: " << skipped;
}

// A key taken over inside an undoing batch whose write fails goes back with the batch: it is the
// legacy file's again, read from there, and leaves it only once the store holds it.
TEST_F(UserDefaultTest, AKeyTakenOverInAnUndoneBatchIsTheLegacyFilesAgain)
{
    writeFile(legacyPath(), "<r><k>5</k><a>1</a></r>");
    CaptureStderr();
    {
        UserDefault::Batch batch(UserDefault::Batch::OnFailure::Undo);
        EXPECT_EQ(store()->getIntegerForKey("k", 0), 5);
        store()->setIntegerForKey("b", 2);
        e2d::setAtomicWriteFailureForTesting(AtomicWriteStep::Rename);
        EXPECT_FALSE(batch.commit());
        e2d::setAtomicWriteFailureForTesting(AtomicWriteStep::None);
    }
    store()->setIntegerForKey("c", 3);
    store()->flush();
    GetCapturedStderr();
    EXPECT_EQ(storedOnDisk("k"), "absent");
    EXPECT_EQ(legacyElements(legacyPath()), (Names{"k", "a"})) << "the store never held it";
    EXPECT_EQ(store()->getIntegerForKey("k", 0), 5) << "read from the legacy file again";
    EXPECT_EQ(storedOnDisk("k"), "INTEGER:5");
    EXPECT_EQ(legacyElements(legacyPath()), Names{"a"});
}

// A rewrite of the legacy file that failed is not forgotten: while its folder stays read-only the
// store's writes try it again without a word (said once, when it started failing), and once the
// folder can be written the next write of the store lets the keys go, and says so. Emptied so, the
// file is deleted only once its rewrite worked (before, every key taken over was dropped from
// memory at the failed rewrite, and the file kept them until some later start).
TEST_F(UserDefaultTest, AFailedRewriteOfTheLegacyFileIsTriedAgain)
{
    writeFile(legacyPath(), "<r><k>5</k><a>1</a></r>");
    std::optional<e2d_test::ReadOnlyFolder> cache;
    cache.emplace(e2d::xdg::cacheDirectory());
    if (!cache->refuses())
        GTEST_SKIP() << cache->why();
    s_writesBegunTo.clear();
    e2d::setAtomicWriteObserverForTesting(countWritesBegun);
    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey("k", 0), 5);
    EXPECT_EQ(store()->getIntegerForKey("a", 0), 1);
    for (int i = 0; i < 3; ++i)
    {
        store()->setIntegerForKey("k", 6 + i);
        store()->flush();
    }
    const std::string failing = GetCapturedStderr();
    EXPECT_EQ(failing.find("could not rewrite " + legacyPath() + ": "), 13u) << failing;
    EXPECT_EQ(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;
    EXPECT_EQ(s_writesBegunTo[legacyPath()], 5) << "one try a store write";
    EXPECT_EQ(legacyElements(legacyPath()), (Names{"k", "a"}));

    cache.reset();
    CaptureStderr();
    EXPECT_EQ(store()->getIntegerForKey("other", 0), 0);
    EXPECT_EQ(legacyElements(legacyPath()), (Names{"k", "a"})) << "not deleted before its rewrite";
    store()->setIntegerForKey("k", 10);
    store()->flush();
    EXPECT_EQ(GetCapturedStderr(), "UserDefault: " + legacyPath() + " is rewritten again\n");
    EXPECT_EQ(legacyElements(legacyPath()), Names{});
    EXPECT_EQ(store()->getIntegerForKey("other", 0), 0);
    EXPECT_EQ(legacyElements(legacyPath()), std::nullopt) << "emptied, it goes at the next look";
    EXPECT_EQ(reload()->getIntegerForKey("k", 0), 10);
}

TEST_F(UserDefaultTest, LegacyPathIsFixedAtFirstUse)
{
    const std::string fixedPath = legacyPath();
    store();
    EXPECT_EQ(UserDefault::getXMLFilePath(), fixedPath);

    e2d_test::TempDir otherCache;
    e2d_test::ScopedEnv env("XDG_CACHE_HOME", otherCache.path());
    writeFile(legacyPath(), "<r><k>8</k></r>");
    UserDefault* ud = reload();
    EXPECT_EQ(UserDefault::getXMLFilePath(), fixedPath);
    EXPECT_EQ(ud->getIntegerForKey("k", 1), 1) << "the file under the new cache folder is not looked at";
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

} // namespace
