// A claimed folder that moves while its process runs (removed, renamed, replaced by a copy, a
// link to it pointed elsewhere): nothing of the process changes the folder now at the path, the
// data folder is not made again, and once the folder is back, writes work again. And a folder
// its user may write but not read is claimed (by its lock file) and written, and a write there
// is reported as done.
#include "foundation/io/HeldFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/io/AtomicFile.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/XdgPaths.h"
#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"
#include "support/FolderMoves.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

namespace {

using e2d::FolderClaim;
using e2d_test::FolderMove;
using e2d_test::TempDir;
using e2d_test::treeOf;
namespace fs = std::filesystem;

class HeldFolderMoveTest : public ::testing::TestWithParam<FolderMove>
{
protected:
    void SetUp() override
    {
        e2d_test::makeDataFolder(GetParam(), home.path());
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
    const auto theirs = treeOf(folder);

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
    EXPECT_EQ(treeOf(folder), theirs) << "the folder now at the path is another game's";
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

INSTANTIATE_TEST_SUITE_P(EachMove, HeldFolderMoveTest,
                         ::testing::ValuesIn(e2d_test::folderMovesThatComeBack()),
                         e2d_test::folderMoveName);

/** While it lives, no descriptor is free in this process: the soft limit of descriptors is
 *  lowered to just above the highest open one, and every free one below it is taken. Nothing
 *  is asserted meanwhile (a failure's report may want a descriptor). */
class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spare < 0 || ::getrlimit(RLIMIT_NOFILE, &_old) != 0)
            return;
        _taken.push_back(spare);
        int highest = spare;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        struct rlimit lower = _old;
        lower.rlim_cur = static_cast<rlim_t>(highest) + 1;
        if (error || lower.rlim_cur > _old.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lower) != 0)
            return;
        _lowered = true;
        for (;;)
        {
            const int fd = ::fcntl(spare, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
            {
                _full = errno == EMFILE;
                break;
            }
            _taken.push_back(fd);
        }
    }

    ~NoFreeDescriptors() { free(); }

    /** Gives every descriptor back; answers whether none was free until then. */
    bool free()
    {
        for (const int fd : _taken)
            ::close(fd);
        _taken.clear();
        if (_lowered)
            ::setrlimit(RLIMIT_NOFILE, &_old);
        _lowered = false;
        return _full;
    }

private:
    struct rlimit _old = {};
    std::vector<int> _taken;
    bool _lowered = false;
    bool _full = false;
};

/** What a file call answered: its result and errno. */
struct Answer
{
    bool done;
    int err;
};

class NoDescriptorTest : public ::testing::TestWithParam<FolderMove>
{
protected:
    TempDir home;
    const std::string folder = home.file("velmor");
    e2d_test::ScopedEnv data{"XDG_DATA_HOME", home.path()};
};

TEST_P(NoDescriptorTest, WithoutOneTheFolderAtThePathIsNeverReached)
{
    e2d_test::makeDataFolder(GetParam(), home.path());
    FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), FolderClaim::Result::Claimed);
    ASSERT_TRUE(e2d::writeFileAtomically(folder + "/records", std::string("mine")));
    GetParam().away(home.path());
    // A second game's files, where it has a folder at the path; a removed one is left missing.
    if (fs::exists(folder))
    {
        fs::create_directories(folder + "/shares");
        e2d_test::writeFile(folder + "/records", "theirs");
        e2d_test::writeFile(folder + "/damaged", "theirs");
    }
    const bool wasThere = fs::exists(folder);
    const auto theirs = treeOf(folder);

    std::map<std::string, Answer> answers;
    const auto note = [&answers](const char* call, bool done) { answers[call] = {done, errno}; };
    NoFreeDescriptors none;
    errno = 0;
    note("makeFolder of the folder", e2d::makeFolder(folder));
    note("makeFolder below it", e2d::makeFolder(folder + "/more"));
    note("removeFile", e2d::removeFile(folder + "/records"));
    note("removeFile below", e2d::removeFile(folder + "/shares"));
    std::string aside;
    int asideErr = 0;
    note("setFileAside", e2d::setFileAside(folder + "/damaged", aside, asideErr));
    answers["setFileAside"].err = asideErr;
    note("writeFileAtomically", e2d::writeFileAtomically(folder + "/records", std::string("mine")));
    note("openToAppend", e2d::openToAppend(folder + "/events.jsonl") >= 0);
    const int reread = e2d::removeLeftoverTemporaries(folder);
    std::string bytes;
    const int readErr = e2d::readRegularFile(folder + "/records", bytes);
    if (!none.free())
        GTEST_SKIP() << "the descriptors of this process could not all be taken";

    EXPECT_EQ(fs::exists(folder), wasThere) << "a removed data folder is not made again";
    EXPECT_EQ(treeOf(folder), theirs) << "the folder now at the path is another game's";
    for (const auto& [call, answer] : answers)
    {
        EXPECT_FALSE(answer.done) << call;
        EXPECT_EQ(answer.err, EMFILE) << call << ": " << std::strerror(answer.err);
    }
    EXPECT_EQ(reread, 0);
    EXPECT_EQ(readErr, EMFILE) << "not read from the folder at the path";
}

INSTANTIATE_TEST_SUITE_P(EachMove, NoDescriptorTest, ::testing::ValuesIn(e2d_test::folderMoves()),
                         e2d_test::folderMoveName);

/** Whether every descriptor of this process that leads to the folder is closed on exec, and how
 *  many there are. */
std::pair<bool, int> folderDescriptorsCloseOnExec(const struct stat& folder)
{
    bool all = true;
    int count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error))
    {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != folder.st_dev || st.st_ino != folder.st_ino)
            continue;
        ++count;
        const int flags = ::fcntl(fd, F_GETFD);
        all = all && flags >= 0 && (flags & FD_CLOEXEC) != 0;
    }
    return {all, count};
}

struct stat s_claimedFolder;
std::vector<std::pair<bool, int>> s_seenAtSteps;

TEST(HeldFolder, ItsDescriptorsAreClosedOnExec)
{
    // A program the game starts (a browser for a link) must not keep the claimed folder open:
    // it could write there after the game is gone, and a second game's claim would wait on it.
    TempDir home;
    const std::string folder = home.file("velmor");
    fs::create_directory(folder);
    FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), FolderClaim::Result::Claimed);
    ASSERT_EQ(::stat(folder.c_str(), &s_claimedFolder), 0);
    {
        const e2d::HeldPath at(folder + "/records");
        ASSERT_TRUE(at.isHeld());
        const int flags = ::fcntl(at.dir(), F_GETFD);
        ASSERT_GE(flags, 0);
        EXPECT_NE(flags & FD_CLOEXEC, 0) << "the held folder's copy";
    }
    // And every copy a write holds while it runs.
    s_seenAtSteps.clear();
    e2d::setAtomicWriteObserverForTesting(
        [](e2d::AtomicWriteStep, const std::string&) {
            s_seenAtSteps.push_back(folderDescriptorsCloseOnExec(s_claimedFolder));
        });
    const bool written = e2d::writeFileAtomically(folder + "/records", std::string("mine"));
    e2d::setAtomicWriteObserverForTesting(nullptr);
    EXPECT_TRUE(written);
    int most = 0;
    for (const auto& [all, count] : s_seenAtSteps)
    {
        EXPECT_TRUE(all);
        most = std::max(most, count);
    }
    EXPECT_GE(most, 2) << "the claim's, and the write's own while it writes";
}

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
        e2d_test::LogLines log;
        EXPECT_TRUE(e2d::writeFileAtomically(folder + "/records", text)) << std::strerror(errno);
        EXPECT_EQ(log.countContaining("could not be synced"), 0)
            << "a folder that cannot be read cannot be opened to sync: no fault";
        EXPECT_EQ(e2d_test::readFile(folder + "/records"), text);
    }
}

} // namespace
