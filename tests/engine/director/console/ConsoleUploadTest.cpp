/*
 * Tests the console's upload command: a line starting with the word upload names a file in the
 * writable folder and carries data that is decoded in groups of four characters into that file's
 * bytes. Most tests talk to the console through the fixture's ask and peer socket and then read
 * the folder back. The rest drive e2d::ConsoleUpload directly, or hook the atomic writer's
 * observer to see what the target held and which writes began. The parameterised suite moves the
 * claimed data folder away mid-run, then checks that nothing is written at its old path or in the
 * moved folder.
 */
#include "ConsoleFixture.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "director/console/ConsoleUpload.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/FolderClaim.h"
#include "support/FileHelpers.h"
#include "support/FolderMoves.h"

namespace {

using e2d_test::prompt;
using e2d_test::readFile;
using e2d_test::readPrompted;
using e2d_test::readToEnd;
using e2d_test::writeAll;
using e2d_test::writeFile;

// The explicit length takes in the literal's closing NUL, so the expected answer ends with a zero
// byte before the prompt; the same holds for kCannotCreate.
const std::string kInvalidName = std::string("upload: invalid file name!\n", 28);
const std::string kCannotCreate = std::string("can't create file!\n", 20);

class ConsoleUploadTest : public e2d_test::ConsoleFixture
{
protected:
    // The base fixture is set up first so FileUtils exists. mkdir's result is ignored because the
    // folder may already be there.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        e2d::FileUtils* fileUtils = e2d::FileUtils::getInstance();
        ASSERT_NE(fileUtils, nullptr);
        folder = fileUtils->getWritablePath();
        ASSERT_FALSE(folder.empty());
        ::mkdir(folder.c_str(), 0700);
    }

    // Uses lstat so a symbolic link counts as present even when its target is missing, and the
    // link itself is never followed.
    bool exists(const std::string& name) const
    {
        struct stat info;
        return ::lstat((folder + name).c_str(), &info) == 0;
    }

    // The writable path, ending in a separator, so a bare file name can be appended to it.
    std::string folder;
};

TEST_F(ConsoleUploadTest, DecodesGroupsOfFourIntoTheWritableFolder)
{
    struct Case
    {
        const char* line;
        const char* name;
        std::string content;
    };
    // Each four-character group yields three bytes, so a lone trailing pair such as "RA" in
    // cut.bin completes no group and adds nothing.
    const Case cases[] = {
        {"upload abc.bin QUJD", "abc.bin", "ABC"},
        {"upload abcd.bin QUJDRA==", "abcd.bin", "ABCD"},
        // The last group is incomplete and lost.
        {"upload cut.bin QUJDRA", "cut.bin", "ABC"},
        {"upload empty.bin ", "empty.bin", ""},
        // A carriage return before the line's end starts a group that never completes.
        {"upload crlf.bin QUJD\r", "crlf.bin", "ABC"},
        {"upload zero.bin AAEC/w==", "zero.bin", std::string("\0\1\2\xff", 4)},
    };
    // The cases run in order on the same connection, and each one's file is checked right after
    // its line is answered.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ask(c.line), prompt());
        EXPECT_EQ(readFile(folder + c.name), c.content);
    }
    // An upload replaces an earlier file of its name.
    EXPECT_EQ(ask("upload abc.bin RA=="), prompt());
    EXPECT_EQ(readFile(folder + "abc.bin"), "D");
}

// One upload line is split over four writes and shares its last write with a second command. Each
// command yields its own prompted reply.
TEST_F(ConsoleUploadTest, ReadsTheBytesAfterItsWordWhateverTheReadsCarry)
{
    // The command and its data split across reads, and a command in the read after it.
    writeAll(peer, "upl");
    writeAll(peer, "oad spl");
    writeAll(peer, "it.bin QU");
    writeAll(peer, "JDRA==\nversion\n");
    EXPECT_EQ(readPrompted(peer), prompt());
    EXPECT_EQ(readPrompted(peer), "e2d 1.0\n" + prompt());
    EXPECT_EQ(readFile(folder + "split.bin"), "ABCD");

    // Far beyond the line limit: the upload is not a command line.
    const std::string data(48000, 'A');
    EXPECT_EQ(ask("upload big.bin " + data), prompt());
    // 48000 characters form 12000 groups of three bytes, giving the 36000 zero bytes expected
    // here.
    EXPECT_EQ(readFile(folder + "big.bin"), std::string(36000, '\0'));
}

TEST_F(ConsoleUploadTest, OnlyTheLinesFirstWordStartsAnUpload)
{
    // Blanks before the word are allowed.
    EXPECT_EQ(ask("  upload lead.bin QUJD"), prompt());
    EXPECT_EQ(readFile(folder + "lead.bin"), "ABC");

    // The reply the console gives for a first word it does not know, quoting that word.
    const auto unknown = [](const std::string& word) {
        return "Unknown command '" + word + "'. Type 'help' for the list of commands.\n";
    };
    struct Case
    {
        const char* line;
        std::string answer;
    };
    // An upload starts only when upload is the whole first word. A prefix, a suffix or a later
    // position does not count, and "version" ignores the words after it.
    const Case cases[] = {
        {"reupload re.bin QUJD", unknown("reupload")},
        {"uploads s.bin QUJD", unknown("uploads")},
        {"version upload v.bin QUJD", "e2d 1.0\n"},
        {"a a a upload w.bin QUJD", unknown("a")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ask(c.line), c.answer + prompt());
    }
    // None of the lines above may leave a file behind, whatever the command that answered them.
    for (const char* name : {"re.bin", "s.bin", "v.bin", "w.bin"})
        EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ConsoleUploadTest, ForbiddenNamesMakeNoFile)
{
    struct Case
    {
        const char* line;
        std::string answer;
    };
    // Names with a separator, colon, star or tab, a line without a blank after the name, and a
    // bare "upload" are invalid names. Names that pass that check but denote the folder itself
    // fail later, at creation.
    const Case cases[] = {
        {"upload a/b QUJD", kInvalidName},
        {"upload ..\\b QUJD", kInvalidName},
        {"upload a:b QUJD", kInvalidName},
        {"upload a*b QUJD", kInvalidName},
        {"upload a\tb QUJD", kInvalidName},
        {"upload noblank", kInvalidName},
        {"upload", kInvalidName},
        // Names that are the folder itself or its parent are no file.
        {"upload .. QUJD", kCannotCreate},
        {"upload . QUJD", kCannotCreate},
        {"upload  QUJD", kCannotCreate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The rest of the refused line is not read as commands.
        EXPECT_EQ(ask(c.line), c.answer + prompt());
        // A version reply right after each refusal shows the connection still parses commands
        // normally.
        EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
    }
    EXPECT_FALSE(exists("a"));
    EXPECT_FALSE(exists("b"));
    EXPECT_FALSE(exists("noblank"));
}

// A link placed in the folder and pointing outside it must not be written through. The target
// outside keeps its text.
TEST_F(ConsoleUploadTest, StaysInsideTheWritableFolder)
{
    e2d_test::TempDir outside;
    const std::string target = outside.file("target.txt");
    writeFile(target, "kept");
    ASSERT_EQ(::symlink(target.c_str(), (folder + "link.txt").c_str()), 0);
    EXPECT_EQ(ask("upload link.txt QUJD"), kCannotCreate + prompt());
    EXPECT_EQ(readFile(target), "kept");

    // A name of 511 bytes or more ends after its 511th byte, and is too long for a file.
    EXPECT_EQ(ask("upload " + std::string(600, 'n') + " QUJD"), kCannotCreate + prompt());
}

// A second client sends an incomplete upload and then closes its write side. The console answers
// nothing more and drops that client, leaving only the fixture's own connection.
TEST_F(ConsoleUploadTest, AClientLeavingMidUploadEndsItsData)
{
    const int other = connect();
    ASSERT_EQ(readPrompted(other), prompt());
    writeAll(other, "upload part.bin QUJDRA==QU");
    ::shutdown(other, SHUT_WR);
    EXPECT_EQ(readToEnd(other), "");
    ASSERT_TRUE(e2d_test::eventually([this]() { return console->getClientCount() == 1; }));
    // The complete group yields ABCD and the trailing "QU" is dropped, as in cut.bin above.
    EXPECT_EQ(readFile(folder + "part.bin"), "ABCD");

    // The name ends with the connection too: an empty file is made.
    const int third = connect();
    ASSERT_EQ(readPrompted(third), prompt());
    writeAll(third, "upload named.bin");
    ::shutdown(third, SHUT_WR);
    EXPECT_EQ(readToEnd(third), "");
    // The file appears asynchronously after the connection closes, so its existence is polled
    // before reading.
    ASSERT_TRUE(e2d_test::eventually([this]() { return exists("named.bin"); }));
    EXPECT_EQ(readFile(folder + "named.bin"), "");
}

/** What the target held at each rename of an upload's write. */
std::mutex s_beforeRenameMutex;
// Guarded by the mutex because the observer may run on the console's thread while the test thread
// reads the vector.
std::vector<std::string> s_beforeRename;

TEST_F(ConsoleUploadTest, AnEarlierFileStaysWholeUntilTheUploadReplacesIt)
{
    writeFile(folder + "store.plist", "the old store");
    {
        std::lock_guard<std::mutex> lock(s_beforeRenameMutex);
        s_beforeRename.clear();
    }
    // At the Rename step the observer reads the file at the path it is given. Expecting the old
    // text shows the target still held the old store just before the replacement.
    e2d::setAtomicWriteObserverForTesting([](e2d::AtomicWriteStep step, const std::string& path) {
        if (step != e2d::AtomicWriteStep::Rename)
            return;
        std::lock_guard<std::mutex> lock(s_beforeRenameMutex);
        s_beforeRename.push_back(readFile(path));
    });
    EXPECT_EQ(ask("upload store.plist QUJDRA=="), prompt());
    // The observer is cleared before any check, so later writes in this process are not recorded.
    e2d::setAtomicWriteObserverForTesting(nullptr);
    EXPECT_EQ(readFile(folder + "store.plist"), "ABCD");
    std::lock_guard<std::mutex> lock(s_beforeRenameMutex);
    EXPECT_EQ(s_beforeRename, std::vector<std::string>{"the old store"})
        << "written as every file of the data folder is: the old one whole until the new one is";
}

TEST_F(ConsoleUploadTest, AnUploadOverTheReadLimitIsNotWritten)
{
    writeFile(folder + "big.bin", "kept");
    // With a limit of 6, "QUJDRA==QUJD" decodes to 7 bytes and is refused, while the 4 bytes of
    // "QUJDRA==" are written. The limit is set back to 0 before the files are checked.
    e2d::setReadLimitForTesting(6);
    EXPECT_EQ(ask("upload big.bin QUJDRA==QUJD"), kCannotCreate + prompt());
    EXPECT_EQ(ask("upload small.bin QUJDRA=="), prompt());
    e2d::setReadLimitForTesting(0);
    EXPECT_EQ(readFile(folder + "big.bin"), "kept");
    EXPECT_EQ(readFile(folder + "small.bin"), "ABCD");
}

/** The paths of the atomic writes begun while the observer below is set. */
std::mutex s_writesBegunMutex;
std::vector<std::string> s_writesBegun;

// Drives ConsoleUpload directly: begin takes the folder and each feed takes one byte after the
// command word. Feeding stops at the first step other than MORE, so "a/b QUJD" stops at the slash.
TEST_F(ConsoleUploadTest, AnUploadThatHasEndedWritesNothingMore)
{
    using Step = e2d::ConsoleUpload::Step;
    // Each way an upload ends: its data's line ends, its connection ends, or it is refused.
    struct Case
    {
        const char* bytes;
        bool connectionEnds;
        Step end;
    };
    // The big.bin case decodes to 7 bytes, over the limit of 6 set below, so the earlier file
    // written just below stays.
    const Case cases[] = {
        {"done.bin QUJD\n", false, Step::DONE},
        {"cut.bin QUJDRA==", true, Step::DONE},
        {"a/b QUJD", false, Step::INVALID_NAME},
        {". QUJD", false, Step::CANNOT_CREATE},
        // More than a file may hold: the earlier file is kept.
        {"big.bin QUJDRA==QUJD\n", false, Step::CANNOT_CREATE},
    };
    writeFile(folder + "big.bin", "kept");
    e2d::setReadLimitForTesting(6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        e2d::ConsoleUpload upload;
        upload.begin(folder);
        Step step = Step::MORE;
        for (const char* byte = c.bytes; *byte != '\0' && step == Step::MORE; ++byte)
            step = upload.feed(*byte);
        if (c.connectionEnds)
            step = upload.finish();
        EXPECT_EQ(step, c.end);
        // Snapshot taken after the upload ended. The calls that follow must leave the tree as it
        // is and begin no atomic write.
        const auto written = e2d_test::treeOf(folder);
        {
            std::lock_guard<std::mutex> lock(s_writesBegunMutex);
            s_writesBegun.clear();
        }
        e2d::setAtomicWriteObserverForTesting(
            [](e2d::AtomicWriteStep at, const std::string& path) {
                if (at != e2d::AtomicWriteStep::Create)
                    return;
                std::lock_guard<std::mutex> lock(s_writesBegunMutex);
                s_writesBegun.push_back(path);
            });
        // The connection ending after the upload did, and bytes fed to it after its end.
        EXPECT_EQ(upload.finish(), Step::DONE);
        EXPECT_EQ(upload.feed('Q'), Step::DONE);
        EXPECT_EQ(upload.feed('\n'), Step::DONE);
        EXPECT_EQ(upload.finish(), Step::DONE);
        e2d::setAtomicWriteObserverForTesting(nullptr);
        EXPECT_EQ(e2d_test::treeOf(folder), written);
        std::lock_guard<std::mutex> lock(s_writesBegunMutex);
        EXPECT_EQ(s_writesBegun, std::vector<std::string>());
    }
    e2d::setReadLimitForTesting(0);
    // Checked after the limit is reset; only the two successful uploads changed the folder.
    EXPECT_EQ(readFile(folder + "done.bin"), "ABC");
    EXPECT_EQ(readFile(folder + "cut.bin"), "ABCD");
    EXPECT_EQ(readFile(folder + "big.bin"), "kept");
}

/** The console's data folder claimed, then moved away while the console runs. */
class ConsoleUploadMovedFolderTest : public ConsoleUploadTest,
                                     public ::testing::WithParamInterface<e2d_test::FolderMove>
{
};

// The writable path must end in the folder name checked here, and its parent serves as home for
// the move. The folder is rebuilt by the move's setup, claimed, given a store, and moved away. A
// new folder with another store is then made at the same path.
TEST_P(ConsoleUploadMovedFolderTest, NothingIsWrittenAtThePath)
{
    const e2d_test::FolderMove& move = GetParam();
    ASSERT_EQ(folder.substr(folder.size() - 8), "/velmor/");
    const std::string home = folder.substr(0, folder.size() - 8);
    std::filesystem::remove_all(folder);
    e2d_test::makeDataFolder(move, home);
    e2d::FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), e2d::FolderClaim::Result::Claimed);
    writeFile(folder + "UserDefaults.plist", "mine");
    move.away(home);
    // A second game's folder at the path, with its store.
    std::filesystem::create_directories(folder);
    writeFile(folder + "UserDefaults.plist", "theirs");
    const auto there = e2d_test::treeOf(folder);
    const auto movedAway = e2d_test::treeOf(home + "/velmor.moved");

    for (const char* name : {"UserDefaults.plist", "new.bin"})
    {
        SCOPED_TRACE(name);
        // Both an existing name and a new one are refused, and neither the folder at the path nor
        // the moved-away folder changes.
        EXPECT_EQ(ask(std::string("upload ") + name + " QUJDRA=="), kCannotCreate + prompt());
        EXPECT_EQ(e2d_test::treeOf(folder), there) << "the folder at the path is another game's";
        EXPECT_EQ(e2d_test::treeOf(home + "/velmor.moved"), movedAway);
    }
}

// One instance per entry of folderMoves, named by folderMoveName.
INSTANTIATE_TEST_SUITE_P(EachMove, ConsoleUploadMovedFolderTest,
                         ::testing::ValuesIn(e2d_test::folderMoves()), e2d_test::folderMoveName);

} // namespace
