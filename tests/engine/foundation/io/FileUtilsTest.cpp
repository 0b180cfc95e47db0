/*
 * Tests the file layer's name resolution, its full-path cache, the filename lookup dictionary,
 * whole-file reads, the read limit, zip-member reads and the singleton. Each test gets a fixture
 * that writes a small tree into a temporary resource root and one file into a second temporary
 * folder. The fixture then sets that root on FileUtilsLinux and builds a ProbeFileUtils instance
 * apart from the singleton; TearDown drops the instance and destroys the singleton. ProbeFileUtils
 * can tell whether a name sits in the full-path cache, so tests can separate a cached answer from
 * a fresh search. Most tests run a table of cases in a loop, labelling each with SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <minizip/zip.h>

#include "foundation/io/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using e2d::FileUtils;
using e2d::FileUtilsLinux;
using e2d::Value;
using e2d::ValueMap;
using Strings = std::vector<std::string>;

using e2d_test::readFile;
using e2d_test::writeFile;
using e2d_test::kUnreadBytes;
using e2d_test::ReadMeter;
using e2d_test::ScopedReadLimit;
using e2d_test::writeSparseFile;

namespace {



/** A file layer of its own (not the singleton) that lets a test look into the full-path cache. */
class ProbeFileUtils : public FileUtilsLinux
{
public:
    // Construction calls init(); SetUp creates this object only after setResourceRoot, and every
    // test expects relative names to resolve under that root.
    ProbeFileUtils() { init(); }
    // True only when this exact name, as asked, is a key of _fullPathCache; the cache tests use it
    // to tell a remembered answer from one that will be searched again.
    bool isCached(const std::string& name) const { return _fullPathCache.count(name) != 0; }
    // Passes the instance's own dictionary member back to its setter; the test that uses this
    // checks that the entries survive while the cache is still emptied.
    void assignLookupDictionaryToItself() { setFilenameLookupDictionary(_filenameLookupDict); }
};

/** A resource root holding a small tree, plus a second folder used as an absolute search path. */
class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // canonical gives the real absolute path, so expected strings built from root compare
        // equal to the paths the layer returns even if the temporary folder's path runs through a
        // symlink.
        root = fs::canonical(rootDir.path()).string();
        other = fs::canonical(otherDir.path()).string();
        writeFile(root + "/a.txt", "root-a");
        writeFile(root + "/new.png", "new");
        // x.txt exists under sp1, sp2 and sp2/hd, so the order of search paths and resolutions
        // decides which copy wins; z.txt lies only under sp1/dir/hd.
        writeFile(root + "/sp1/x.txt", "sp1-x");
        writeFile(root + "/sp1/dir/hd/z.txt", "sp1-dir-hd-z");
        writeFile(root + "/sp2/x.txt", "sp2-x");
        writeFile(root + "/sp2/hd/x.txt", "sp2-hd-x");
        writeFile(root + "/sp2/y.txt", "sp2-y");
        writeFile(root + "/sp2/hd/y.txt", "sp2-hd-y");
        writeFile(root + "/images/main_back/bg.png", "bg");
        // An empty folder, used to show that a folder name resolves like a file while "sub/" does
        // not.
        fs::create_directories(root + "/sub");
        // The only file outside the root, reached either through an absolute search path or by its
        // absolute name.
        writeFile(other + "/x.txt", "other-x");
        FileUtilsLinux::setResourceRoot(root);
        fu = std::make_unique<ProbeFileUtils>();
    }

    void TearDown() override
    {
        // The probe goes first, then the singleton is destroyed, so the next test's getInstance()
        // builds a new object with default search paths.
        fu.reset();
        FileUtils::destroyInstance();
    }

    e2d_test::TempDir rootDir;
    e2d_test::TempDir otherDir;
    std::string root;
    std::string other;
    std::unique_ptr<ProbeFileUtils> fu;
};

TEST_F(FileUtilsTest, ResolvesThroughSearchPathsThenResolutions)
{
    struct Case
    {
        Strings searchPaths;
        Strings resolutions;
        std::string name;
        std::string expected; // "=" marks "the name comes back unchanged"
    };
    // An absolute folder used as a search path; the case that lists it before "sp1" shows it is
    // searched in its given place.
    const std::string otherPath = other + "/";
    const Case cases[] = {
        {{}, {}, "a.txt", root + "/a.txt"},
        // The search path is the outer loop: an earlier path wins over an earlier resolution.
        {{"sp1", "sp2"}, {"hd"}, "x.txt", root + "/sp1/x.txt"},
        {{"sp2", "sp1"}, {"hd"}, "x.txt", root + "/sp2/hd/x.txt"},
        {{"sp2"}, {"hd"}, "y.txt", root + "/sp2/hd/y.txt"},
        {{"sp2"}, {"", "hd"}, "y.txt", root + "/sp2/y.txt"},
        // Candidate folder: search path, then the name's folder, then the resolution.
        {{"sp1"}, {"hd"}, "dir/z.txt", root + "/sp1/dir/hd/z.txt"},
        {{}, {}, "images/main_back/bg.png", root + "/images/main_back/bg.png"},
        {{"images/main_back"}, {}, "bg.png", root + "/images/main_back/bg.png"},
        {{otherPath, "sp1"}, {}, "x.txt", other + "/x.txt"},
        // The resource root's top level is always searched last.
        {{otherPath}, {}, "a.txt", root + "/a.txt"},
        {{"sp1"}, {"hd"}, "missing.txt", "="},
        {{}, {}, "sub", root + "/sub"},
        {{}, {}, "sub/", "="},
        {{}, {}, "", "="},
        {{}, {}, "/no/such/file.txt", "="},
        {{}, {}, other + "/x.txt", "="},
    };
    // Every case replaces both lists, so no case inherits the previous order, and those setters
    // also empty the cache (shown in HitsStayCachedUntilAnEmptyingOperation).
    for (const Case& c : cases)
    {
        SCOPED_TRACE("name '" + c.name + "' paths " + std::to_string(c.searchPaths.size()));
        fu->setSearchPaths(c.searchPaths);
        fu->setSearchResolutionsOrder(c.resolutions);
        // For "=" cases the expected answer is the asked name itself, e.g. "missing.txt" or ""
        // come back exactly as given.
        const std::string expected = c.expected == "=" ? c.name : c.expected;
        EXPECT_EQ(fu->fullPathForFilename(c.name), expected);
        // A second call (answered from the cache for hits) agrees.
        EXPECT_EQ(fu->fullPathForFilename(c.name), expected);
        // A resolved name must exist; among "=" cases only absolute names of real files count, so
        // other + "/x.txt" exists while "/no/such/file.txt" and "missing.txt" do not.
        const bool found = c.expected != "=" || (fu->isAbsolutePath(c.name) && fs::exists(c.name));
        EXPECT_EQ(fu->isFileExist(c.name), found);
    }
}

// An absolute name is returned as given and never stored, so existence is read from the disk each
// time and a removed file is reported missing at once.
TEST_F(FileUtilsTest, AbsoluteNamesAreNeverCached)
{
    const std::string path = other + "/x.txt";
    EXPECT_TRUE(fu->isAbsolutePath(path));
    EXPECT_FALSE(fu->isAbsolutePath(""));
    EXPECT_FALSE(fu->isAbsolutePath("a/b"));

    EXPECT_EQ(fu->fullPathForFilename(path), path);
    EXPECT_TRUE(fu->isFileExist(path));
    EXPECT_FALSE(fu->isCached(path));

    fs::remove(path);
    EXPECT_EQ(fu->fullPathForFilename(path), path);
    EXPECT_FALSE(fu->isFileExist(path));
    EXPECT_FALSE(fu->isCached(path));
}

// A miss is not cached: "late.txt" is searched anew on each call, so once the file appears it is
// found, and only that hit is cached.
TEST_F(FileUtilsTest, MissesAreSearchedAgain)
{
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), "late.txt");
    EXPECT_FALSE(fu->isFileExist("late.txt"));
    EXPECT_FALSE(fu->isCached("late.txt"));

    writeFile(root + "/late.txt", "late");
    EXPECT_TRUE(fu->isFileExist("late.txt"));
    EXPECT_TRUE(fu->isCached("late.txt"));
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), root + "/late.txt");
}

// A cached hit keeps answering after its file is deleted; five of the operations empty the cache,
// so the next lookup searches again and finds sp2's copy, while adding a resolution keeps the old
// answer.
TEST_F(FileUtilsTest, HitsStayCachedUntilAnEmptyingOperation)
{
    const Strings paths = {"sp1", "sp2"};
    struct Case
    {
        const char* what;
        std::function<void(FileUtils&)> operation;
        bool empties;
    };
    const Case cases[] = {
        {"purgeCachedEntries", [](FileUtils& f) { f.purgeCachedEntries(); }, true},
        {"setSearchPaths", [&](FileUtils& f) { f.setSearchPaths(paths); }, true},
        {"setSearchResolutionsOrder", [](FileUtils& f) { f.setSearchResolutionsOrder({""}); }, true},
        {"setFilenameLookupDictionary",
         [](FileUtils& f) { f.setFilenameLookupDictionary(ValueMap{{"q", Value("r")}}); }, true},
        {"setFilenameLookupDictionary with an empty map",
         [](FileUtils& f) { f.setFilenameLookupDictionary(ValueMap()); }, true},
        {"addSearchResolutionsOrder at the front",
         [](FileUtils& f) { f.addSearchResolutionsOrder("hd", true); }, false},
        {"addSearchResolutionsOrder at the back",
         [](FileUtils& f) { f.addSearchResolutionsOrder("hd", false); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Restores sp1's copy, which the previous iteration deleted.
        writeFile(root + "/sp1/x.txt", "sp1-x");
        // Both setters empty the cache, so each iteration starts from a fresh search that finds
        // sp1 first.
        fu->setSearchPaths(paths);
        fu->setSearchResolutionsOrder({""});
        ASSERT_EQ(fu->fullPathForFilename("x.txt"), root + "/sp1/x.txt");

        fs::remove(root + "/sp1/x.txt");
        // The file is gone but both calls still answer from the cache, which proves they read it
        // rather than the disk.
        EXPECT_EQ(fu->fullPathForFilename("x.txt"), root + "/sp1/x.txt");
        EXPECT_TRUE(fu->isFileExist("x.txt"));

        c.operation(*fu);
        const std::string after = fu->fullPathForFilename("x.txt");
        // Search paths stay sp1 then sp2; with sp1's copy deleted a fresh search lands on
        // sp2/x.txt, even after setSearchPaths is given the same list.
        if (c.empties)
            EXPECT_EQ(after, root + "/sp2/x.txt");
        else
            EXPECT_EQ(after, root + "/sp1/x.txt");
    }
}

// The redirect to new.png first finds it at the root; after moving it into sp1 and setting that
// search path (which empties the cache) it finds sp1's copy.
TEST_F(FileUtilsTest, SelfAssignedLookupDictionaryOnlyEmptiesTheCache)
{
    fu->setFilenameLookupDictionary(ValueMap{{"old.png", Value("new.png")}});
    ASSERT_EQ(fu->fullPathForFilename("old.png"), root + "/new.png");
    fs::rename(root + "/new.png", root + "/sp1/new.png");
    fu->setSearchPaths({"sp1"});
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root + "/sp1/new.png");

    fs::rename(root + "/sp1/new.png", root + "/new.png");
    // The file is back at the root, but the cached answer still points into sp1.
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root + "/sp1/new.png");
    // A map assigned to itself keeps its content: the entry still redirects.
    fu->assignLookupDictionaryToItself();
    // After the self-assignment the cache is empty, sp1 no longer holds new.png, and the root's
    // top level is searched last, giving root + "/new.png".
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root + "/new.png");
}

// Each non-empty entry gains a trailing slash and "" is appended only when the list has none; an
// explicit "" keeps its position, as in {"a/", "", "b"} becoming {"a/", "", "b/"}.
TEST_F(FileUtilsTest, SearchPathsAndResolutionsAreNormalised)
{
    struct PathCase
    {
        Strings given;
        Strings expected;
    };
    const PathCase pathCases[] = {
        {{"fonts", "images/main_back"}, {"fonts/", "images/main_back/", ""}},
        {{"fonts", "particle", "sounds", "images"}, {"fonts/", "particle/", "sounds/", "images/", ""}},
        {{""}, {""}},
        {{}, {""}},
        {{"a/", "", "b"}, {"a/", "", "b/"}},
        {{"/abs/dir", "rel"}, {"/abs/dir/", "rel/", ""}},
    };
    for (const PathCase& c : pathCases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        fu->setSearchPaths(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.expected);
    }

    const PathCase resolutionCases[] = {
        {{"hd"}, {"hd/", ""}},
        {{"", "hd"}, {"", "hd/"}},
        {{"hd/", "sd"}, {"hd/", "sd/", ""}},
        {{}, {""}},
    };
    for (const PathCase& c : resolutionCases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        fu->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(fu->getSearchResolutionsOrder(), c.expected);
    }

    fu->setSearchResolutionsOrder({"hd"});
    // addSearchResolutionsOrder normalises too: "sd" put in front gives {"sd/", "hd/", ""}, and
    // "ld/" appended lands after "" with its slash not doubled.
    fu->addSearchResolutionsOrder("sd", true);
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"sd/", "hd/", ""}));
    fu->addSearchResolutionsOrder("ld/");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"sd/", "hd/", "", "ld/"}));
}

TEST_F(FileUtilsTest, LookupDictionaryRedirectsAndCachesUnderTheAskedName)
{
    fu->setFilenameLookupDictionary(ValueMap{{"old.png", Value("new.png")}});
    // The redirected answer is cached under the asked name "old.png", not under "new.png", and
    // reading "old.png" returns new.png's content.
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root + "/new.png");
    EXPECT_TRUE(fu->isCached("old.png"));
    EXPECT_FALSE(fu->isCached("new.png"));
    EXPECT_TRUE(fu->isFileExist("old.png"));
    EXPECT_EQ(fu->getStringFromFile("old.png"), "new");

    struct Case
    {
        std::string name;
        std::string relativeFile;
        std::string expected;
    };
    // The result is the relative file's text up to and including its last '/', followed by the
    // looked-up name: "sheets/a.plist" with "old.png" gives "sheets/new.png", and "a.plist" has no
    // folder so the bare name returns.
    const Case cases[] = {
        {"b.png", "/x/y/a.plist", "/x/y/b.png"},
        {"b.png", "a.plist", "b.png"},
        {"old.png", "sheets/a.plist", "sheets/new.png"},
        {"b.png", "dir/", "dir/b.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + " beside " + c.relativeFile);
        EXPECT_EQ(fu->fullPathFromRelativeFile(c.name, c.relativeFile), c.expected);
    }
}

// Builds a plist whose filenames dictionary maps old.png to new.png; the given metadata text is
// placed inside the outer dict after it.
std::string lookupFile(const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>"
           "<key>filenames</key><dict><key>old.png</key><string>new.png</string></dict>" +
           metadata + "</dict></plist>\n";
}

// Only a metadata version of integer 1 installs the dictionary; version 2, a missing version and
// missing metadata all leave names unredirected.
TEST_F(FileUtilsTest, LookupFileIsInstalledOnlyInVersionOne)
{
    struct Case
    {
        const char* what;
        std::string metadata;
        bool installed;
    };
    const Case cases[] = {
        {"version 1", "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", true},
        {"version 2", "<key>metadata</key><dict><key>version</key><integer>2</integer></dict>", false},
        {"no version", "<key>metadata</key><dict></dict>", false},
        {"no metadata", "", false},
    };
    // A real old.png at the root, so an uninstalled dictionary still gives a found path to compare
    // against.
    writeFile(root + "/old.png", "old");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears any dictionary the previous case installed, which also empties the cache.
        fu->setFilenameLookupDictionary(ValueMap());
        writeFile(root + "/lookup.plist", lookupFile(c.metadata));
        // Caches "old.png" at the root before the load, so a redirect afterwards shows the load
        // emptied the cache.
        ASSERT_EQ(fu->fullPathForFilename("old.png"), root + "/old.png");

        fu->loadFilenameLookupDictionaryFromFile("lookup.plist");
        // Installing empties the cache, so the cached "old.png" is looked up again.
        EXPECT_EQ(fu->fullPathForFilename("old.png"),
                  root + (c.installed ? "/new.png" : "/old.png"));
    }

    fu->setFilenameLookupDictionary(ValueMap());
    // A missing lookup file changes nothing: "old.png" still resolves to itself at the root.
    fu->loadFilenameLookupDictionaryFromFile("no-such-lookup.plist");
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root + "/old.png");
}

TEST_F(FileUtilsTest, WholeReads)
{
    writeFile(root + "/nul.txt", std::string("ab\0cd", 5));
    writeFile(root + "/empty.txt", "");

    // The string read stops at the first NUL and gives "ab", while the Data read keeps all five
    // bytes.
    EXPECT_EQ(fu->getStringFromFile("nul.txt"), "ab");
    const e2d::Data data = fu->getDataFromFile("nul.txt");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);

    EXPECT_EQ(fu->getStringFromFile("a.txt"), "root-a");
    // An empty file gives null Data but an empty string, the same results as a missing file or an
    // empty name.
    EXPECT_TRUE(fu->getDataFromFile("empty.txt").isNull());
    EXPECT_EQ(fu->getStringFromFile("empty.txt"), "");
    EXPECT_TRUE(fu->getDataFromFile("missing.txt").isNull());
    EXPECT_TRUE(fu->getDataFromFile("").isNull());
    EXPECT_EQ(fu->getStringFromFile("missing.txt"), "");

    // Size starts at -1 so the test can see the call overwrite it; the buffer is released with
    // std::free.
    ssize_t size = -1;
    unsigned char* bytes = fu->getFileData("a.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "root-a");
    std::free(bytes);

    size = -1;
    EXPECT_EQ(fu->getFileData("missing.txt", "rb", &size), nullptr);
    // A failed read sets the size to 0 as well as returning null.
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, FolderFoundThroughASearchPathReadsAsEmpty)
{
    // "dir" exists only as a folder under sp1; every reader below treats it as nothing to read.
    fu->setSearchPaths({"sp1"});
    ASSERT_EQ(fu->fullPathForFilename("dir"), root + "/sp1/dir");
    EXPECT_TRUE(fu->getDataFromFile("dir").isNull());
    EXPECT_EQ(fu->getStringFromFile("dir"), "");
    EXPECT_TRUE(fu->getValueMapFromFile("dir").empty());
    ssize_t size = -1;
    EXPECT_EQ(fu->getFileData("dir", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// A pack's file is read as the saved data is: whole up to the read limit, and one over it is
// refused by its size, without reading any of it (a planted gigabyte costs neither time nor
// memory), by every whole read the layer has.
TEST_F(FileUtilsTest, AFileOverTheReadLimitIsRefusedUnread)
{
    // A one-gibibyte file (1 << 30 bytes) written as a sparse file, so it takes little disk space
    // while its size is far past the limit.
    writeSparseFile(root + "/huge.png", 1LL << 30);
    {
        // One byte over a small limit, and at it.
        ScopedReadLimit limit(6);
        // Seven bytes against a limit of six is refused, while a.txt's six bytes ("root-a") are
        // exactly at the limit and read in full.
        writeFile(root + "/seven.txt", "1234567");
        EXPECT_TRUE(fu->getDataFromFile("seven.txt").isNull());
        EXPECT_EQ(fu->getStringFromFile("a.txt"), "root-a") << "six bytes: at the limit";
    }
    const struct
    {
        const char* name;
        std::function<bool()> refused;
    } readers[] = {
        {"getDataFromFile", [this] { return fu->getDataFromFile("huge.png").isNull(); }},
        {"getStringFromFile", [this] { return fu->getStringFromFile("huge.png").empty(); }},
        {"getFileData",
         [this] {
             ssize_t size = -1;
             unsigned char* bytes = fu->getFileData("huge.png", "rb", &size);
             // std::free on a null pointer does nothing, so this is fine on refusal; refused means
             // null with size 0.
             std::free(bytes);
             return bytes == nullptr && size == 0;
         }},
        {"getValueMapFromFile", [this] { return fu->getValueMapFromFile("huge.png").empty(); }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        // The meter counts bytes read while it lives; with no count available the test is skipped,
        // and a refused read must stay under kUnreadBytes.
        ReadMeter meter;
        if (!meter.available())
            GTEST_SKIP() << ReadMeter::kNoReadCount;
        EXPECT_TRUE(reader.refused());
        EXPECT_LT(meter.bytes(), kUnreadBytes);
    }
}

/** Builds a one-member archive with minizip's writer and returns its bytes. */
std::string makeZip(const std::string& path, const std::string& member, const std::string& content,
                    int method)
{
    // Method 0 writes the member stored at level 0; any other method uses the default compression
    // level. A failed open returns an empty string.
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zf, nullptr);
    if (!zf)
        return std::string();
    zip_fileinfo info{};
    EXPECT_EQ(zipOpenNewFileInZip(zf, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  method ? Z_DEFAULT_COMPRESSION : 0),
              ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    EXPECT_EQ(zipClose(zf, nullptr), ZIP_OK);
    // Returns the archive's bytes so a case can damage them and write them back.
    return readFile(path);
}

/** Sets the uncompressed size in the local and the central header of the first member. */
void setDeclaredSize(std::string& zip, uint32_t size)
{
    // Writes size as four little-endian bytes, e.g. 56 becomes 38 00 00 00.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // The first local and central header signatures belong to the only member makeZip writes.
    const size_t local = zip.find(std::string("PK\x03\x04", 4));
    const size_t central = zip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // By the zip format, the uncompressed size sits 22 bytes into the local header and 24 bytes
    // into the central header.
    put(local + 22);
    put(central + 24);
}

// Every case rebuilds the archive; damaged bytes are written back over it, and a member must come
// back with exactly its content or as null with size 0.
TEST_F(FileUtilsTest, ZipMembersAreReadWholeOrNotAtAll)
{
    const std::string content = "member content, member content, member content";
    struct Case
    {
        const char* what;
        int method;
        std::function<void(std::string&)> damage;
        std::string member;
        bool readable;
    };
    const Case cases[] = {
        {"stored", 0, nullptr, "dir/m.txt", true},
        {"deflated", Z_DEFLATED, nullptr, "dir/m.txt", true},
        {"member names are case-sensitive", Z_DEFLATED, nullptr, "dir/M.txt", false},
        {"missing member", Z_DEFLATED, nullptr, "dir/n.txt", false},
        {"truncated archive", Z_DEFLATED, [](std::string& z) { z.resize(z.size() / 2); }, "dir/m.txt",
         false},
        {"flipped byte in a stored member", 0,
         [&](std::string& z) { z[z.find("member content") + 3] ^= 0x20; }, "dir/m.txt", false},
        {"declared size larger than the stored data", 0,
         [&](std::string& z) { setDeclaredSize(z, static_cast<uint32_t>(content.size() + 10)); },
         "dir/m.txt", false},
        {"declared size larger than the deflated data", Z_DEFLATED,
         [&](std::string& z) { setDeclaredSize(z, static_cast<uint32_t>(content.size() + 10)); },
         "dir/m.txt", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = other + "/a.zip";
        // Removes the previous case's archive so makeZip starts from nothing.
        fs::remove(path);
        std::string zip = makeZip(path, "dir/m.txt", content, c.method);
        // Undamaged cases read the file exactly as minizip wrote it.
        if (c.damage)
        {
            c.damage(zip);
            writeFile(path, zip);
        }
        ssize_t size = -1;
        unsigned char* bytes = fu->getFileDataFromZip(path, c.member, &size);
        if (c.readable)
        {
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), content);
        }
        else
        {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
        }
        std::free(bytes);
    }

    ssize_t size = -1;
    // An empty archive path, a missing archive and a folder given as the archive all give null
    // with size 0.
    EXPECT_EQ(fu->getFileDataFromZip("", "dir/m.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(fu->getFileDataFromZip(other + "/none.zip", "dir/m.txt", &size), nullptr);
    EXPECT_EQ(fu->getFileDataFromZip(other, "dir/m.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// getInstance returns one FileUtilsLinux object until destroyInstance; the next one starts with
// default search paths and finds root files.
TEST_F(FileUtilsTest, SingletonStartsFreshAfterDestroy)
{
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<FileUtilsLinux*>(first), nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    EXPECT_EQ(first->getSearchPaths(), Strings{""});
    EXPECT_EQ(first->getSearchResolutionsOrder(), Strings{""});
    EXPECT_EQ(first->fullPathForFilename("a.txt"), root + "/a.txt");

    first->setSearchPaths({"sp1"});
    first->setPopupNotify(false);
    // Search paths belong to the destroyed object, while the popup flag set above survives into
    // the new one.
    FileUtils::destroyInstance();
    FileUtils* second = FileUtils::getInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getSearchPaths(), Strings{""});
    // The flag belongs to the class, not to the instance.
    EXPECT_FALSE(second->isPopupNotify());
    // The flag outlives instances, so the test sets it back to true before it ends.
    second->setPopupNotify(true);
    EXPECT_TRUE(second->isPopupNotify());
}

} // namespace
