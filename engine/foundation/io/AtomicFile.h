#pragma once

#include <cstddef>
#include <string>

namespace e2d {

/** Writes the bytes to path atomically: unique temp file in the same folder, fsync, rename over
 *  the target, fsync the folder. On failure: temp removed, target unchanged, false, and errno
 *  tells why (EIO for a step a test made fail).
 *  More bytes than `readLimit()` are not written at all (false, errno EFBIG, refused as the
 *  Create step begins): every reader refuses such a file, so the old one, which they can read,
 *  is kept.
 *  Once the rename is done the target holds the new bytes, whole, and the write is done: a
 *  folder that cannot be synced after it does not make it a failure. One the user may write but
 *  not read cannot be opened to sync, which goes unsaid; any other failed sync of the folder is
 *  logged when the folder's syncs start failing and when they work again. An existing target's
 *  permission bits are kept; a new file gets 0644.
 *  Every function here that reads or changes a file reaches a path below a folder this process
 *  holds through that folder (`HeldPath`): a change there fails with `kFolderMoved` once the
 *  folder's path leads elsewhere, and a read or change fails with EMFILE (never falling back to
 *  the path) when no descriptor is free to reach the folder with. */
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
bool writeFileAtomically(const std::string& path, const std::string& contents);

/** Removes the file; true when none is left there (a missing one included), else false and
 *  errno. */
bool removeFile(const std::string& path);

/** Opens the file for appending (made with 0644 when missing, close-on-exec): its descriptor, or
 *  -1 and errno. */
int openToAppend(const std::string& path);

/** Makes the folder (0700); true when it is there afterwards, else false and errno. */
bool makeFolder(const std::string& path);

/** Whether a file name has the form of the temporary files of `writeFileAtomically`:
 *  ".<name>.tmp-" and six letters or digits. */
bool isAtomicTemporaryName(const std::string& name);

/** Removes the temporary files that writes into the folder left when the process was killed
 *  inside them: regular files named as `isAtomicTemporaryName` says, in that folder only (no
 *  subfolder is looked at). Call it before the folder's files are first written, so that no
 *  write of this process is under way. Returns how many were removed. */
int removeLeftoverTemporaries(const std::string& folder);

/** Tells a writer that retries a failing write (every flush, every frame on a full disk) when
 *  to say so: on the first failure of a run and on the first success after it. */
class WriteFailureState
{
public:
    /** A write failed; true when it is the first of a run of failures. */
    bool failed();
    /** A write worked; true when it ends a run of failures. */
    bool succeeded();
    bool isFailing() const { return _failing; }

private:
    bool _failing = false;
};

/** `WriteFailureState` kept for the process by the file's path, for writers that live no
 *  longer than one write (a backlog object, a record): true on the first failure of a run,
 *  respectively on the first success after it. Any thread. */
bool writeFailedFor(const std::string& path);
bool writeSucceededFor(const std::string& path);

/** The most bytes `readRegularFile` reads, and so the most `writeFileAtomically` writes: 64 MiB,
 *  far above any file the game writes, so that a huge or endless file costs neither the time to
 *  read it nor the memory to hold it. */
constexpr size_t kReadLimit = size_t(64) << 20;

/** Reads the whole file into `out` when it is a regular file (a FIFO in its place does not
 *  hang the open) of at most `readLimit()` bytes. Returns 0, or the errno of the failure: ENOENT
 *  when it does not exist, EISDIR for a folder, EINVAL for another kind of file, EFBIG when it
 *  holds more than the limit (found by its size, or by reading one byte past the limit when the
 *  size does not tell or the file grows meanwhile); then `out` is empty. */
int readRegularFile(const std::string& path, std::string& out);
/** The same read into a block from malloc() that the caller frees, with one zero byte after its
 *  `*size` bytes (not counted; so an empty file still gives a block). Null and 0 on failure. */
int readRegularFile(const std::string& path, unsigned char** bytes, size_t* size);

/** The limit of `readRegularFile`: `kReadLimit` unless a test set another. */
size_t readLimit();
/** Test seam: sets the limit of every following read; 0 restores `kReadLimit`. */
void setReadLimitForTesting(size_t bytes);

/** What a reader's log line says of a file it could not take, by the errno of its read (0 for
 *  one that was read but did not parse): "is larger than the read limit (N bytes)" for EFBIG,
 *  else "is unreadable". */
std::string unreadableReason(int err);

/** What a writer's log line says of a failed `writeFileAtomically`, by its errno: "it would be
 *  larger than the read limit (N bytes)" for EFBIG, that the folder moved for `kFolderMoved`,
 *  else the system's text of the error. */
std::string unwritableReason(int err);

/** Moves an unreadable file out of the way, to "<path>.unreadable-<UTC time>" (a number is
 *  added when that name is taken; an existing file is never replaced), so that a fresh file can
 *  take its place while the old bytes stay for the user. On success `aside` is the new name;
 *  on failure `err` is the errno and the file is where it was. */
bool setFileAside(const std::string& path, std::string& aside, int& err);

/** The one way a reader sets aside a file it could not take (`readErr` the errno of its read,
 *  0 for one that was read but did not parse): `setFileAside`, and in `note` the words of the
 *  reader's log line, which the reader prefixes and ends as it needs: "<path> is unreadable;
 *  set aside as <new path>" (or "is larger than the read limit (N bytes)", see
 *  `unreadableReason`), else "<path> is unreadable and could not be set aside (<error>)". True
 *  when the file moved. */
bool setAsideUnreadable(const std::string& path, int readErr, std::string& note);

/** Test seam: makes every following `setFileAside` fail with the errno; 0 turns it off. */
void setSetAsideFailureForTesting(int err);

/** Reads as `readRegularFile` does, for a reader with no other use for a damaged file: one
 *  over the read limit is set aside at once, unread (`setAsideUnreadable`), and the answer is
 *  then ENOENT, for the file is gone from its place (EFBIG when it could not be moved). Either
 *  way `note` gets the words for the reader's one log line ("<path> is larger than the read
 *  limit (N bytes); set aside as <new path>", or "... and could not be set aside (<error>)");
 *  it is left empty otherwise. */
int readOrSetAside(const std::string& path, std::string& out, std::string& note);

/** Test seam: makes the given step fail (EIO) on every following call until reset to None. A
 *  failed SyncDir leaves the folder unsynced and is logged as a real one is, and the write, done
 *  by then, still answers true. */
enum class AtomicWriteStep { None, Create, Write, Sync, Rename, SyncDir };
void setAtomicWriteFailureForTesting(AtomicWriteStep step);

/** Test seam: called with the target's path just before each step of every following atomic
 *  write (Create, Write, Sync, Rename, SyncDir, in that order; a failed step ends the calls of
 *  its write). A test program uses it to count writes or to stop the process at one of their
 *  steps. Null turns it off. */
using AtomicWriteObserver = void (*)(AtomicWriteStep step, const std::string& path);
void setAtomicWriteObserverForTesting(AtomicWriteObserver observer);

} // namespace e2d
