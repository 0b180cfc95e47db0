/*
 * Exercises atomic writing, where new bytes go to a temporary file beside the target, are synced,
 * renamed over it, and the folder is synced. It also covers the bounded readers, moving unreadable
 * files aside, and the once-per-run failure messages. Failures are injected at a chosen step
 * through a process-wide seam, and an observer records each step and path. The file defines fsync
 * and fdatasync itself, records each flush while a target is set, and then calls the next
 * definition. Forked children that are killed mid-write show that the target always holds one
 * whole version.
 */
#include "foundation/io/AtomicFile.h"

#include "support/FileHelpers.h"
#include "support/HangGuard.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

using e2d::AtomicWriteStep;
using e2d::readRegularFile;
using e2d::setFileAside;
using e2d::setAtomicWriteFailureForTesting;
using e2d::writeFileAtomically;

namespace {

// Returns nullopt when the file cannot be opened, so a missing file is distinct from an empty one.
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips the "." and ".." entries and gives an empty list if the folder cannot be opened. The order
// is readdir's, so tests compare only against single-entry lists or pick entries by name.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Keeps the permission and special bits of st_mode and drops the file-type bits; returns 0 if stat
// fails.
mode_t permissions(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

/** Clears the failure seam however the test ends. */
struct SeamReset
{
    // The failure step is process-wide; without this, a failed ASSERT that returns early would
    // leave it set for later tests.
    ~SeamReset() { setAtomicWriteFailureForTesting(AtomicWriteStep::None); }
};

// Every flush this program asks of the system passes through the two functions below before
// the C library's own: a test can see which file was flushed and what the disk held then.
struct Flush
{
    // Resolved from /proc/self/fd; empty if readlink fails.
    std::string path;
    // True when the flushed descriptor is a directory, in which case no bytes are read for it.
    bool folder = false;
    // What the flushed file held when the flush was requested.
    std::optional<std::string> flushedBytes;
    // What the target path held at the same moment; nullopt if it could not be opened.
    std::optional<std::string> targetBytes;
};

std::mutex s_flushMutex;
// The mutex guards these, since a flush may come from any thread while the test is setting or
// collecting them.
std::string s_flushTarget; // empty: not recording
std::vector<Flush> s_flushes;

// Snapshots the flushed file and the target before the real flush runs, so a record shows the
// state just as the flush was asked for. readlink does not add a terminator, so the returned
// length bounds the string.
void recordFlush(int fd)
{
    std::lock_guard<std::mutex> lock(s_flushMutex);
    if (s_flushTarget.empty())
        return;
    Flush flush;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    flush.path = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    struct stat info;
    flush.folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (!flush.folder)
        flush.flushedBytes = readFile(flush.path);
    flush.targetBytes = readFile(s_flushTarget);
    s_flushes.push_back(flush);
}

// RTLD_NEXT finds the next definition of the name after this object in lookup order, which skips
// the wrappers below.
template <typename Call>
Call realCall(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The static local resolves the next fsync once, on first use. Recording comes before the real
// call, and the result is passed back unchanged.
extern "C" int fsync(int fd)
{
    static const auto real = realCall<int (*)(int)>("fsync");
    recordFlush(fd);
    return real(fd);
}

// Same as fsync above, for fdatasync.
extern "C" int fdatasync(int fd)
{
    static const auto real = realCall<int (*)(int)>("fdatasync");
    recordFlush(fd);
    return real(fd);
}

// A new file gets 0644, while an existing file keeps the 0600 it was given. Embedded NULs, high
// bytes and an empty write all arrive intact, and only the target is left in the folder.
TEST(AtomicFile, WritesAndReplacesWithoutLeavingTemporaryFiles)
{
    e2d_test::TempDir dir;
    const std::string target = dir.file("save.plist");

    ASSERT_TRUE(writeFileAtomically(target, std::string("first")));
    EXPECT_EQ(readFile(target), std::string("first"));
    EXPECT_EQ(permissions(target), 0644u);

    chmod(target.c_str(), 0600);
    // The length-taking constructor keeps the embedded NUL, which a C-string literal would cut
    // short.
    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(writeFileAtomically(target, binary.data(), binary.size()));
    EXPECT_EQ(readFile(target), binary);
    EXPECT_EQ(permissions(target), 0600u) << "an existing file keeps its permissions";

    ASSERT_TRUE(writeFileAtomically(target, std::string()));
    EXPECT_EQ(readFile(target), std::string());

    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"save.plist"});
}

TEST(AtomicFile, TheNewBytesReachTheDiskBeforeTheyReplaceTheOldFile)
{
    e2d_test::TempDir dir;
    const std::string target = dir.file("save.plist");
    ASSERT_TRUE(writeFileAtomically(target, std::string("old bytes")));
    const std::string newBytes(70000, 'n');
    {
        std::lock_guard<std::mutex> lock(s_flushMutex);
        s_flushTarget = target;
        s_flushes.clear();
    }
    const bool written = writeFileAtomically(target, newBytes);
    std::vector<Flush> flushes;
    {
        std::lock_guard<std::mutex> lock(s_flushMutex);
        s_flushTarget.clear();
        // Swapping takes the records out under the lock and leaves the shared list empty.
        flushes.swap(s_flushes);
    }
    ASSERT_TRUE(written);

    // The temporary file, whole, while the target still held the old bytes; then the folder,
    // once the rename had happened. The folder's flush alone would not make the bytes durable.
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_FALSE(flushes[0].folder);
    EXPECT_NE(flushes[0].path, target);
    // rfind with position 0 is a starts-with check: the temporary lives in the target's folder.
    EXPECT_EQ(flushes[0].path.rfind(dir.path() + "/", 0), 0u) << flushes[0].path;
    EXPECT_EQ(flushes[0].flushedBytes, newBytes);
    EXPECT_EQ(flushes[0].targetBytes, std::string("old bytes"));
    EXPECT_TRUE(flushes[1].folder);
    EXPECT_EQ(flushes[1].targetBytes, newBytes);
}

// For each injected step the write fails, keeps failing while the seam is set, and never creates a
// file that did not exist. The old bytes stay and no temporary is left behind. Once the seam is
// reset, the same write succeeds. Each case uses a new folder.
TEST(AtomicFile, FailureAtEachStepKeepsTheOldFile)
{
    SeamReset reset;
    const struct
    {
        AtomicWriteStep step;
        const char* name;
    } cases[] = {
        {AtomicWriteStep::Create, "create"},
        {AtomicWriteStep::Write, "write"},
        {AtomicWriteStep::Sync, "sync"},
        {AtomicWriteStep::Rename, "rename"},
    };
    const std::string newBytes(100000, 'n');
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        e2d_test::TempDir dir;
        const std::string target = dir.file("records.plist");
        const std::string fresh = dir.file("fresh.plist");
        ASSERT_TRUE(writeFileAtomically(target, std::string("old bytes")));

        setAtomicWriteFailureForTesting(c.step);
        EXPECT_FALSE(writeFileAtomically(target, newBytes));
        // The injected failure is not used up by one write.
        EXPECT_FALSE(writeFileAtomically(target, newBytes)) << "the seam holds until reset";
        EXPECT_FALSE(writeFileAtomically(fresh, newBytes));
        EXPECT_EQ(readFile(target), std::string("old bytes"));
        EXPECT_FALSE(readFile(fresh).has_value()) << "a failed first write creates nothing";
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"records.plist"})
            << "the temporary file is removed";

        setAtomicWriteFailureForTesting(AtomicWriteStep::None);
        EXPECT_TRUE(writeFileAtomically(target, newBytes));
        EXPECT_EQ(readFile(target), newBytes);
    }
}

// A failed folder sync after the rename still counts as a success. Its message is logged once at
// the start of the run of failures, and once more on the first success after it, so there are two
// lines in all.
TEST(AtomicFile, AFolderThatCannotBeSyncedLeavesTheWriteDone)
{
    SeamReset reset;
    e2d_test::TempDir dir;
    const std::string target = dir.file("records.plist");
    ASSERT_TRUE(writeFileAtomically(target, std::string("old bytes")));

    e2d_test::LogLines log;
    setAtomicWriteFailureForTesting(AtomicWriteStep::SyncDir);
    // The rename has happened by then: the file is in place, whole, so the write is done and
    // no caller may take it for one that failed (and undo it, or say so).
    EXPECT_TRUE(writeFileAtomically(target, std::string("new bytes")));
    EXPECT_EQ(readFile(target), std::string("new bytes"));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"records.plist"});
    // But the rename may not outlast a crash of the system: said once for the run of failures.
    EXPECT_TRUE(writeFileAtomically(target, std::string("newer bytes")));
    const std::string folder = dir.path() + "/";
    // The injected failure reports EIO, so the message ends with that error's text.
    EXPECT_EQ(log.countContaining("the folder " + folder + " could not be synced after " + target +
                                  " was written (" + std::strerror(EIO) + ")"),
              1)
        << log.joined();
    setAtomicWriteFailureForTesting(AtomicWriteStep::None);
    EXPECT_TRUE(writeFileAtomically(target, std::string("newest bytes")));
    // A second success does not repeat the "synced again" line.
    EXPECT_TRUE(writeFileAtomically(target, std::string("newest bytes")));
    EXPECT_EQ(log.countContaining("the folder " + folder + " is synced again"), 1) << log.joined();
    EXPECT_EQ(log.lines().size(), 2u) << log.joined();
}

// A missing parent folder, a folder in the target's place, a trailing slash and an empty path all
// fail. None of them leaves anything in the folder or inside "taken".
TEST(AtomicFile, UnwritableTargetsGiveFalse)
{
    e2d_test::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0755), 0);

    const struct
    {
        std::string path;
        const char* name;
    } cases[] = {
        {dir.file("missing/file.plist"), "missing folder"},
        {dir.file("taken"), "folder in the target's place"},
        {dir.file("taken/"), "trailing slash"},
        {"", "empty path"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(writeFileAtomically(c.path, std::string("bytes")));
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"taken"});
        EXPECT_TRUE(folderEntries(dir.file("taken")).empty());
    }
    // Null data with a nonzero length is refused.
    EXPECT_FALSE(writeFileAtomically(dir.file("null.plist"), nullptr, 3));
}

// A child loops over atomic writes, alternating two contents of different lengths and fillers, and
// is killed after a delay that grows each round. Whatever moment the kill hits, the target must
// equal one of the two exactly.
TEST(AtomicFile, KilledWriterAlwaysLeavesOneWholeVersion)
{
    e2d_test::TempDir dir;
    const std::string target = dir.file("store.plist");
    // Different lengths and fillers: a torn or mixed file matches neither.
    const std::string first = "first:" + std::string(200000, 'a');
    const std::string second = "second:" + std::string(70000, 'b');
    ASSERT_TRUE(writeFileAtomically(target, first));

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Never outlive a parent that failed to kill.
            alarm(static_cast<unsigned>(e2d_test::kHangGuardSeconds));
            for (unsigned i = 0;; ++i)
                writeFileAtomically(target, i % 2 ? first : second);
        }
        // The delay runs from 500 µs in round 0 to 500 + 19·350 = 7150 µs in round 19, so the kill
        // lands at varied points in a write.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + round * 350));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const auto contents = readFile(target);
        ASSERT_TRUE(contents.has_value());
        EXPECT_TRUE(*contents == first || *contents == second)
            << "file of " << contents->size() << " bytes is neither version";
    }
}

// A global because the observer is a plain function pointer and cannot capture.
std::vector<std::pair<AtomicWriteStep, std::string>> s_observed;

void observeStep(AtomicWriteStep step, const std::string& path)
{
    s_observed.emplace_back(step, path);
}

// Dies on the spot when the rename step is reported. The test below finds the target still old, so
// the observer runs before the rename takes effect.
void killAtRename(AtomicWriteStep step, const std::string&)
{
    if (step == AtomicWriteStep::Rename)
        ::raise(SIGKILL);
}

// A successful write reports Create, Write, Sync, Rename and SyncDir. A write failed at Sync
// reports Create, Write and Sync, so the failing step itself is seen and nothing after it. Each
// entry carries the target's path, not the temporary's. With the observer reset to null, the third
// write adds nothing.
TEST(AtomicFile, ObserverSeesEveryStepInOrderUntilOneFails)
{
    SeamReset reset;
    e2d_test::TempDir dir;
    const std::string target = dir.file("records.plist");
    s_observed.clear();
    e2d::setAtomicWriteObserverForTesting(observeStep);
    ASSERT_TRUE(writeFileAtomically(target, std::string("bytes")));
    setAtomicWriteFailureForTesting(AtomicWriteStep::Sync);
    EXPECT_FALSE(writeFileAtomically(target, std::string("more bytes")));
    setAtomicWriteFailureForTesting(AtomicWriteStep::None);
    e2d::setAtomicWriteObserverForTesting(nullptr);
    EXPECT_TRUE(writeFileAtomically(target, std::string("unseen")));

    const std::vector<std::pair<AtomicWriteStep, std::string>> expected = {
        {AtomicWriteStep::Create, target}, {AtomicWriteStep::Write, target},
        {AtomicWriteStep::Sync, target},   {AtomicWriteStep::Rename, target},
        {AtomicWriteStep::SyncDir, target}, {AtomicWriteStep::Create, target},
        {AtomicWriteStep::Write, target},  {AtomicWriteStep::Sync, target},
    };
    EXPECT_EQ(s_observed, expected);
}

TEST(AtomicFile, KillBetweenSyncAndRenameKeepsTheOldFileAndTheWholeNewTemporary)
{
    e2d_test::TempDir dir;
    const std::string target = dir.file("store.plist");
    const std::string newBytes = "new:" + std::string(50000, 'n');
    ASSERT_TRUE(writeFileAtomically(target, std::string("old bytes")));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        alarm(static_cast<unsigned>(e2d_test::kHangGuardSeconds));
        e2d::setAtomicWriteObserverForTesting(killAtRename);
        writeFileAtomically(target, newBytes);
        // Reached only if the kill never came; _exit skips the test framework's exit handlers.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(readFile(target), std::string("old bytes"));
    std::vector<std::string> entries = folderEntries(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    // The folder holds the target and one other entry, which must be the temporary.
    const std::string temporary = entries[0] == "store.plist" ? entries[1] : entries[0];
    // The temporary is named after the target: a dot, the target's name, then ".tmp-" and a
    // suffix.
    EXPECT_EQ(temporary.rfind(".store.plist.tmp-", 0), 0u) << temporary;
    EXPECT_EQ(readFile(dir.file(temporary)), newBytes) << "synced whole before the kill";

    // What the kill left is known as a leftover, and goes.
    EXPECT_TRUE(e2d::isAtomicTemporaryName(temporary)) << temporary;
    // Returns how many leftovers it removed, here the one temporary; the target is untouched.
    EXPECT_EQ(e2d::removeLeftoverTemporaries(dir.path()), 1);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"store.plist"});
    EXPECT_EQ(readFile(target), std::string("old bytes"));
}

// A name matches only if it has a leading dot, a non-empty base, ".tmp-", and exactly six letters
// or digits after it. Each false case breaks one rule: no dot, empty base, five or seven
// characters, an underscore, a byte outside letters and digits, or a missing hyphen.
TEST(AtomicFile, TheNamesOfTemporaryFiles)
{
    const std::pair<const char*, bool> cases[] = {
        {".a.tmp-abcdef", true},
        {".UserDefaults.plist.tmp-Q9z0Ab", true},
        {".conversationLog_12.plist.tmp-000000", true},
        {"a.tmp-abcdef", false},
        {".tmp-abcdef", false},
        {".a.tmp-abcde", false},
        {".a.tmp-abcdefg", false},
        {".a.tmp-abc_ef", false},
        {".a.tmp-abcde\xc3", false},
        {".a.tmpXabcdef", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(e2d::isAtomicTemporaryName(name), expected) << name;
}

// readRegularFile returns 0 or an errno value, and on success replaces the output string. A
// directory gives EISDIR, and a FIFO is refused with EINVAL instead of blocking on open.
TEST(AtomicFile, ReadingAWholeRegularFile)
{
    e2d_test::TempDir dir;
    const std::string path = dir.file("data");
    ASSERT_TRUE(writeFileAtomically(path, std::string("a\0b", 3)));
    std::string bytes = "stale";
    EXPECT_EQ(readRegularFile(path, bytes), 0);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_EQ(readRegularFile(dir.file("missing"), bytes), ENOENT);
    EXPECT_EQ(readRegularFile(dir.path(), bytes), EISDIR);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(dir.file("fifo"), bytes), EINVAL) << "a FIFO is refused, not waited on";
}

// With a 16-byte limit, a 16-byte file reads and a 17-byte file gives EFBIG with an empty output.
// unreadableReason names the limit for EFBIG and gives the generic wording for any other code, 0
// included.
TEST(AtomicFile, ReadsStopAtTheLimit)
{
    e2d_test::TempDir dir;
    e2d_test::ScopedReadLimit limit(16);
    const std::string atLimit(16, 'a');
    const std::string overLimit(17, 'b');
    e2d_test::writeFile(dir.file("at"), atLimit);
    e2d_test::writeFile(dir.file("over"), overLimit);

    std::string bytes = "stale";
    EXPECT_EQ(readRegularFile(dir.file("at"), bytes), 0);
    EXPECT_EQ(bytes, atLimit);
    bytes = "stale";
    EXPECT_EQ(readRegularFile(dir.file("over"), bytes), EFBIG);
    EXPECT_EQ(bytes, "") << "nothing of a file over the limit is handed out";
    EXPECT_EQ(e2d::unreadableReason(EFBIG), "is larger than the read limit (16 bytes)");
    EXPECT_EQ(e2d::unreadableReason(EIO), "is unreadable");
    EXPECT_EQ(e2d::unreadableReason(0), "is unreadable");
}

TEST(AtomicFile, AFileWhoseSizeDoesNotTellIsReadOnlyToOneBytePastTheLimit)
{
    // The kernel's status files are regular files of size 0 that hold far more than 16 bytes: the
    // bound must hold on what the reads give, not only on the size fstat tells.
    const std::string status = "/proc/self/status";
    struct stat st;
    if (::stat(status.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        GTEST_SKIP() << "no /proc/self/status of unknown size on this host";
    std::string whole;
    ASSERT_EQ(readRegularFile(status, whole), 0);
    // More than 17 bytes, so the whole file is over the 16-byte limit by more than the one extra
    // byte read.
    ASSERT_GT(whole.size(), 17u);

    e2d_test::ScopedReadLimit limit(16);
    std::string bytes;
    EXPECT_EQ(readRegularFile(status, bytes), EFBIG);
    EXPECT_EQ(bytes, "");
}

// A sparse 1 GiB file is refused. Peak resident memory may grow by less than a quarter of that
// (256 MiB), which it could not if the file were read whole.
TEST(AtomicFile, AHugeFileIsRefusedWithoutBeingHeldInMemory)
{
    e2d_test::TempDir dir;
    const long long size = 1LL << 30;
    const std::string path = dir.file("huge");
    e2d_test::writeSparseFile(path, size);
    const long long before = e2d_test::peakResidentBytes();
    std::string bytes;
    EXPECT_EQ(readRegularFile(path, bytes), EFBIG);
    EXPECT_TRUE(bytes.empty()) << bytes.size() << " bytes handed out";
    // Held whole, the file would add a gibibyte to the peak.
    EXPECT_LT(e2d_test::peakResidentBytes() - before, size / 4);
}

// Refused by its size alone: not even the first 64 MiB of it are read, by either reader, nor
// by the one that sets it aside.
TEST(AtomicFile, AHugeFileIsRefusedWithoutReadingIt)
{
    e2d_test::TempDir dir;
    const long long size = 1LL << 30;
    const std::string path = dir.file("huge");
    const struct
    {
        const char* name;
        std::function<int()> read;
    } readers[] = {
        {"into a string",
         [&] {
             std::string bytes;
             return readRegularFile(path, bytes);
         }},
        {"into a block",
         [&] {
             unsigned char* bytes = nullptr;
             // Starts at 1 so the check below shows the reader sets it to 0 on refusal.
             size_t length = 1;
             const int err = readRegularFile(path, &bytes, &length);
             EXPECT_EQ(bytes, nullptr);
             EXPECT_EQ(length, 0u);
             std::free(bytes);
             return err;
         }},
        {"setting it aside",
         [&] {
             std::string bytes;
             std::string note;
             const int err = e2d::readOrSetAside(path, bytes, note);
             EXPECT_NE(note.find("; set aside as "), std::string::npos) << note;
             // The set-aside reader moves the file away and reports ENOENT, so that value is
             // mapped to EFBIG to share the common check.
             return err == ENOENT ? EFBIG : err;
         }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        // Rewritten on each pass, since the set-aside reader moves it away.
        e2d_test::writeSparseFile(path, size);
        e2d_test::ReadMeter meter;
        // Skips when the meter cannot count bytes read on this host.
        if (!meter.available())
            GTEST_SKIP() << e2d_test::ReadMeter::kNoReadCount;
        EXPECT_EQ(reader.read(), EFBIG);
        EXPECT_LT(meter.bytes(), e2d_test::kUnreadBytes);
    }
}

// A file over the limit is renamed to its path plus ".unreadable-" and a suffix, with its bytes
// kept. The reader returns ENOENT, empties the output and writes a note naming the new path. Files
// within the limit, and missing files, behave as with readRegularFile, and the note stays empty.
TEST(AtomicFile, AReaderWithoutOtherUseForADamagedFileSetsAsideOneOverTheLimit)
{
    e2d_test::TempDir dir;
    e2d_test::ScopedReadLimit limit(16);
    const std::string path = dir.file("records.json");
    const std::string big(100, 'x');
    e2d_test::writeFile(path, big);

    std::string bytes = "stale";
    std::string note;
    EXPECT_EQ(e2d::readOrSetAside(path, bytes, note), ENOENT) << "the file left its place";
    EXPECT_EQ(bytes, "");
    const std::vector<std::string> names = folderEntries(dir.path());
    ASSERT_EQ(names.size(), 1u);
    const std::string aside = dir.file(names[0]);
    EXPECT_EQ(aside.rfind(path + ".unreadable-", 0), 0u) << aside;
    EXPECT_EQ(readFile(aside), std::optional<std::string>(big)) << "nothing is lost";
    EXPECT_EQ(note, path + " is larger than the read limit (16 bytes); set aside as " + aside);

    // A file within the limit, or none, is read as readRegularFile reads it, without a word.
    for (const auto& [name, contents, expected] :
         {std::make_tuple("small", std::string("ok"), 0), std::make_tuple("missing", std::string(), ENOENT)})
    {
        SCOPED_TRACE(name);
        if (!contents.empty())
            e2d_test::writeFile(dir.file(name), contents);
        note.clear();
        EXPECT_EQ(e2d::readOrSetAside(dir.file(name), bytes, note), expected);
        EXPECT_EQ(bytes, contents);
        EXPECT_EQ(note, "");
    }
}

// Each set-aside gets a new name, so three in a row never overwrite one another. The original path
// is gone afterwards, and setting aside with no file there fails with ENOENT.
TEST(AtomicFile, SettingAsideNeverReplacesAnEarlierFileSetAside)
{
    e2d_test::TempDir dir;
    const std::string path = dir.file("store.plist");
    std::vector<std::string> asides;
    for (const char* contents : {"first", "second", "third"})
    {
        ASSERT_TRUE(writeFileAtomically(path, contents));
        std::string aside;
        int err = 0;
        ASSERT_TRUE(setFileAside(path, aside, err)) << err;
        EXPECT_EQ(aside.rfind(path + ".unreadable-", 0), 0u) << aside;
        EXPECT_EQ(readFile(aside), std::optional<std::string>(contents));
        EXPECT_FALSE(readFile(path).has_value());
        asides.push_back(aside);
    }
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_NE(asides[1], asides[2]);
    std::string aside;
    int err = 0;
    EXPECT_FALSE(setFileAside(path, aside, err));
    EXPECT_EQ(err, ENOENT);
}

// What the readers would refuse is never written: the old file, which they can read, stays.
TEST(AtomicFile, BytesOverTheReadLimitAreNotWritten)
{
    SeamReset reset;
    e2d_test::TempDir dir;
    e2d_test::ScopedReadLimit limit(16);
    const struct
    {
        const char* name;
        size_t size;
        bool written;
    } cases[] = {
        {"below the limit", 15, true},
        {"at the limit", 16, true},
        {"one byte over", 17, false},
        {"far over", 4096, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file("store.plist");
        const std::string fresh = dir.file("fresh.plist");
        ASSERT_TRUE(writeFileAtomically(target, std::string("old bytes")));
        ::unlink(fresh.c_str());
        const std::string bytes(c.size, 'n');
        s_observed.clear();
        e2d::setAtomicWriteObserverForTesting(observeStep);
        // Cleared so that a successful write can be checked to leave errno at 0.
        errno = 0;
        EXPECT_EQ(writeFileAtomically(target, bytes), c.written);
        EXPECT_EQ(errno, c.written ? 0 : EFBIG);
        EXPECT_EQ(writeFileAtomically(fresh, bytes.data(), bytes.size()), c.written);
        e2d::setAtomicWriteObserverForTesting(nullptr);
        EXPECT_EQ(readFile(target), std::optional<std::string>(c.written ? bytes : "old bytes"));
        EXPECT_EQ(readFile(fresh), c.written ? std::optional<std::string>(bytes) : std::nullopt);
        std::string back;
        EXPECT_EQ(readRegularFile(target, back), 0) << "what is on disk is always readable";
        if (!c.written)
        {
            const std::vector<std::pair<AtomicWriteStep, std::string>> refused = {
                {AtomicWriteStep::Create, target}, {AtomicWriteStep::Create, fresh}};
            EXPECT_EQ(s_observed, refused) << "refused before a temporary file is made";
            EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"store.plist"});
        }
    }
}

// The read error decides the wording: 0 or EIO gives "is unreadable", and EFBIG names the limit.
// When the move is made to fail with a given errno, the note gives that error's text and the file
// stays at its path.
TEST(AtomicFile, SettingAnUnreadableFileAsideGivesTheReadersLine)
{
    e2d_test::TempDir dir;
    e2d_test::ScopedReadLimit limit(16);
    const std::string path = dir.file("store.plist");
    const struct
    {
        const char* name;
        int readErr;
        int asideFailure;
        std::string said; // the aside's name follows
    } cases[] = {
        {"damaged", 0, 0, path + " is unreadable; set aside as "},
        {"over the limit", EFBIG, 0, path + " is larger than the read limit (16 bytes); set aside as "},
        {"cannot move", EIO, EACCES,
         path + " is unreadable and could not be set aside (" + std::strerror(EACCES) + ")"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the folder so each case counts only its own entries.
        for (const std::string& name : folderEntries(dir.path()))
            ::unlink(dir.file(name).c_str());
        e2d_test::writeFile(path, "bytes");
        e2d::setSetAsideFailureForTesting(c.asideFailure);
        std::string note;
        const bool moved = e2d::setAsideUnreadable(path, c.readErr, note);
        // Reset right after the call, so the injected failure touches only this case.
        e2d::setSetAsideFailureForTesting(0);
        EXPECT_EQ(moved, c.asideFailure == 0);
        const std::vector<std::string> names = folderEntries(dir.path());
        ASSERT_EQ(names.size(), 1u);
        if (moved)
        {
            EXPECT_EQ(note, c.said + dir.file(names[0]));
            EXPECT_EQ(readFile(dir.file(names[0])), std::optional<std::string>("bytes"));
        }
        else
        {
            EXPECT_EQ(note, c.said);
            EXPECT_EQ(names[0], "store.plist") << "the file stays where it was";
        }
    }
}

// writeFailedFor is true only for the first failure of a path's run, and writeSucceededFor only
// for the success that ends one. Runs are kept per path, and these paths serve only as keys. For
// path a the answers go: fail true, fail false, then success true, success false, then fail true
// again, which starts a new run.
TEST(AtomicFile, EachFilesRunOfFailedWritesIsToldOnceWhenItStartsAndOnceWhenItEnds)
{
    const std::string a = "/nowhere/a.plist";
    const std::string b = "/nowhere/b.plist";
    EXPECT_FALSE(e2d::writeSucceededFor(a)) << "no run to end";
    EXPECT_TRUE(e2d::writeFailedFor(a));
    EXPECT_FALSE(e2d::writeFailedFor(a));
    EXPECT_TRUE(e2d::writeFailedFor(b)) << "each file has its own run";
    EXPECT_FALSE(e2d::writeFailedFor(a));
    EXPECT_TRUE(e2d::writeSucceededFor(a));
    EXPECT_FALSE(e2d::writeSucceededFor(a));
    EXPECT_TRUE(e2d::writeFailedFor(a)) << "a new run";
    EXPECT_TRUE(e2d::writeSucceededFor(a));
    EXPECT_TRUE(e2d::writeSucceededFor(b));
}
