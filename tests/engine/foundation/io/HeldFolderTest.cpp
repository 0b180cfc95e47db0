// A claimed folder that moves while its process runs (removed, renamed, replaced by a copy, a
// link to it pointed elsewhere): nothing of the process changes the folder now at the path, the
// data folder is not made again, and once the folder is back, writes work again. And a folder
// its user may write but not read is claimed (by its lock file) and written, and a write there
// is reported as done.
#include "foundation/io/HeldFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/io/AtomicFile.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/XdgPaths.h"
#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"
#include "support/TempDir.h"

namespace {

using e2d::FolderClaim;
using e2d_test::TempDir;
namespace fs = std::filesystem;

/** Every regular file below the folder, by its path inside it, with its bytes. */
std::map<std::string, std::string> contentsOf(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = e2d_test::readFile(entry.path().string());
    }
    return files;
}

struct Move
{
    const char* name;
    bool linked;
    /** Moves `home`/velmor away; puts it back with `back`. */
    std::function<void(const std::string& home)> away;
    std::function<void(const std::string& home)> back;
};

void PrintTo(const Move& move, std::ostream* out)
{
    *out << move.name;
}

void repoint(const std::string& link, const std::string& target)
{
    fs::create_directory_symlink(target, link + ".new");
    fs::rename(link + ".new", link);
}

const Move kMoves[] = {
    {"renamed", false,
     [](const std::string& home) { fs::rename(home + "/velmor", home + "/velmor.moved"); },
     [](const std::string& home) {
         fs::remove_all(home + "/velmor");
         fs::rename(home + "/velmor.moved", home + "/velmor");
     }},
    {"replaced_by_a_copy", false,
     [](const std::string& home) {
         fs::copy(home + "/velmor", home + "/velmor.copy", fs::copy_options::recursive);
         fs::rename(home + "/velmor", home + "/velmor.moved");
         fs::rename(home + "/velmor.copy", home + "/velmor");
     },
     [](const std::string& home) {
         fs::remove_all(home + "/velmor");
         fs::rename(home + "/velmor.moved", home + "/velmor");
     }},
    {"link_repointed", true,
     [](const std::string& home) {
         fs::create_directory(home + "/other");
         repoint(home + "/velmor", home + "/other");
     },
     [](const std::string& home) { repoint(home + "/velmor", home + "/real"); }},
};

class HeldFolderMoveTest : public ::testing::TestWithParam<Move>
{
protected:
    void SetUp() override
    {
        if (GetParam().linked)
        {
            fs::create_directory(home.file("real"));
            fs::create_directory_symlink(home.file("real"), folder);
        }
        else
        {
            fs::create_directory(folder);
        }
        ASSERT_EQ(claim.claim(folder + "/"), FolderClaim::Result::Claimed);
        ASSERT_TRUE(e2d::writeFileAtomically(folder + "/records", std::string("mine")));
        ASSERT_TRUE(e2d::makeFolder(folder + "/shares"));
        ASSERT_TRUE(e2d::writeFileAtomically(folder + "/shares/a.txt", std::string("mine")));
    }

    TempDir home;
    const std::string folder = home.file("velmor");
    e2d_test::ScopedEnv data{"XDG_DATA_HOME", home.path()};
    FolderClaim claim;
};

TEST_P(HeldFolderMoveTest, NothingChangesTheFolderNowAtThePathUntilTheHeldOneIsBack)
{
    GetParam().away(home.path());
    // What another game would have there by now.
    fs::create_directories(folder + "/shares");
    e2d_test::writeFile(folder + "/records", "theirs");
    e2d_test::writeFile(folder + "/damaged", "theirs");
    e2d_test::writeFile(folder + "/shares/a.txt", "theirs");
    const auto theirs = contentsOf(folder);

    errno = 0;
    EXPECT_FALSE(e2d::writeFileAtomically(folder + "/records", std::string("mine again")));
    EXPECT_EQ(errno, e2d::kFolderMoved);
    EXPECT_FALSE(e2d::writeFileAtomically(folder + "/shares/b.txt", std::string("mine")));
    EXPECT_FALSE(e2d::removeFile(folder + "/shares/a.txt"));
    EXPECT_EQ(e2d::openToAppend(folder + "/events.jsonl"), -1);
    EXPECT_EQ(errno, e2d::kFolderMoved);
    EXPECT_FALSE(e2d::makeFolder(folder + "/more"));
    std::string aside;
    int err = 0;
    EXPECT_FALSE(e2d::setFileAside(folder + "/damaged", aside, err));
    EXPECT_EQ(err, e2d::kFolderMoved);
    EXPECT_EQ(e2d::removeLeftoverTemporaries(folder + "/"), 0);
    EXPECT_EQ(contentsOf(folder), theirs) << "the folder now at the path is another game's";
    EXPECT_NE(e2d::unwritableReason(e2d::kFolderMoved).find("no longer where"), std::string::npos);

    // Reads come from the folder that was claimed, wherever it went.
    std::string bytes;
    if (fs::exists(home.file("velmor.moved")) || GetParam().linked)
    {
        EXPECT_EQ(e2d::readRegularFile(folder + "/records", bytes), 0);
        EXPECT_EQ(bytes, "mine");
    }

    GetParam().back(home.path());
    EXPECT_TRUE(e2d::writeFileAtomically(folder + "/records", std::string("mine again")));
    EXPECT_EQ(e2d_test::readFile(folder + "/records"), "mine again");
}

INSTANTIATE_TEST_SUITE_P(EachMove, HeldFolderMoveTest, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<Move>& info) {
                             return std::string(info.param.name);
                         });

TEST(HeldFolder, ARemovedDataFolderIsNotMadeAgainWhileHeld)
{
    TempDir home;
    e2d_test::ScopedEnv data("XDG_DATA_HOME", home.path());
    const std::string folder = e2d::xdg::dataDirectory();
    {
        FolderClaim claim;
        ASSERT_EQ(claim.claim(folder), FolderClaim::Result::Claimed);
        ASSERT_TRUE(e2d::writeFileAtomically(folder + "records", std::string("mine")));
        fs::remove_all(folder);
        EXPECT_EQ(e2d::xdg::dataDirectory(), folder);
        EXPECT_FALSE(fs::exists(folder)) << "a new folder is for the next game to claim";
        EXPECT_FALSE(e2d::writeFileAtomically(folder + "records", std::string("mine")));
        EXPECT_FALSE(fs::exists(folder));
    }
    // Released, the path is an ordinary data folder again.
    EXPECT_EQ(e2d::xdg::dataDirectory(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(e2d::writeFileAtomically(folder + "records", std::string("new")));
}

TEST(HeldFolder, OnlyPathsBelowAHeldFolderAreReachedThroughIt)
{
    TempDir home;
    const std::string held = home.file("velmor");
    fs::create_directory(held);
    fs::create_directory(held + "-other");
    FolderClaim claim;
    ASSERT_EQ(claim.claim(held), FolderClaim::Result::Claimed);
    EXPECT_TRUE(e2d::isHeldFolder(held + "/"));
    EXPECT_FALSE(e2d::isHeldFolder(held + "-other"));
    EXPECT_TRUE(e2d::HeldPath(held + "/a").isHeld());
    EXPECT_EQ(e2d::HeldPath(held + "/a/b").name(), "a/b");
    EXPECT_EQ(e2d::HeldPath(held + "/").name(), ".");
    EXPECT_FALSE(e2d::HeldPath(held + "-other/a").isHeld()) << "a name that only starts alike";
    claim.release();
    EXPECT_FALSE(e2d::isHeldFolder(held));
    EXPECT_FALSE(e2d::HeldPath(held + "/a").isHeld());
}

/** A folder its user may write and search but not read (mode 0300), as that user. */
class UnreadableFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
        modes.emplace();
        if (!modes->holds())
            GTEST_SKIP() << modes->why();
        const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe >= 0)
        {
            ::close(probe);
            GTEST_SKIP() << "a folder's mode does not stop this user reading it";
        }
    }

    void TearDown() override
    {
        modes.reset();
        ::chmod(folder.c_str(), 0700);
    }

    TempDir home;
    const std::string folder = home.file("velmor");
    std::optional<e2d_test::FileModesForRoot> modes;
};

TEST_F(UnreadableFolderTest, ItIsClaimedByOneProcessAtATime)
{
    FolderClaim first;
    ASSERT_EQ(first.claim(folder), FolderClaim::Result::Claimed) << std::strerror(first.error());
    FolderClaim::Patience atOnce;
    atOnce.total = std::chrono::milliseconds(0);
    FolderClaim second;
    EXPECT_EQ(second.claim(folder, atOnce), FolderClaim::Result::HeldElsewhere);
    first.release();
    EXPECT_EQ(second.claim(folder, atOnce), FolderClaim::Result::Claimed);
}

TEST_F(UnreadableFolderTest, AWriteThatLandsIsDone)
{
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held ? "claimed" : "not claimed");
        FolderClaim claim;
        if (held)
        {
            ASSERT_EQ(claim.claim(folder), FolderClaim::Result::Claimed);
        }
        const std::string text = held ? "second" : "first";
        EXPECT_TRUE(e2d::writeFileAtomically(folder + "/records", text)) << std::strerror(errno);
        EXPECT_EQ(e2d_test::readFile(folder + "/records"), text);
    }
}

} // namespace
