#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace e2d {

/**
 * One process's claim on a folder, so that two processes never write the same files: an
 * advisory exclusive lock (flock) on the folder itself, opened read-only as a folder. No file in
 * the folder takes part in it, so nothing planted there, removed or put in a file's place can let
 * a second claim in or keep the first from being made, and a folder the process cannot write is
 * claimed as well. A link to the folder is followed: the process reaches the files it writes
 * through that same link, so the lock is on the folder they are in. The kernel ends the claim
 * with the process however it ends (a kill -9 included), so a claim is never left behind; the
 * folder is opened close-on-exec, so a program the process starts never inherits it.
 *
 * Earlier versions locked the file `kLockFileName` in the folder instead, and one of them may
 * still run on the folder while this one starts. So a claim also takes that file's lock,
 * creating the file as they did, and is refused while one of them holds it. A `kLockFileName`
 * that is not a regular file, or that cannot be opened, made or locked, plays no part and is
 * left as it is; its content is never read.
 *
 * A process that was just killed keeps its locks for a moment (until its memory is gone): a held
 * folder is tried again for a while (`Patience`) before the claim is refused.
 *
 * A folder its user may write but not read cannot be opened to be locked: such a folder is
 * claimed by the lock file inside it alone (made when missing), so that two games still never
 * share it; where that file cannot be used either, the claim fails.
 *
 * Each claim opens the folder anew, so a second claim on a held folder is refused even within
 * the process that holds it. While claimed, the folder is registered as held (`HeldPath`): the
 * process reaches its files through the folder it claimed, and changes none once the folder's
 * path leads elsewhere.
 */
class FolderClaim
{
public:
    static const char* const kLockFileName;

    enum class Result
    {
        /** The folder is this object's until `release`, its destruction or `keepUntilExit`. */
        Claimed,
        /** Another claim held the folder all the time waited; nothing in it was touched. */
        HeldElsewhere,
        /** No claim could be made (the folder cannot be opened, or its file system has no
         *  locks); `error()` tells why. */
        Failed,
    };

    /** How long a held folder is waited for before the claim is refused. */
    struct Patience
    {
        /** The whole wait: the sum of the pauses between tries. Zero refuses at once. */
        std::chrono::milliseconds total{1500};
        /** One pause between two tries. */
        std::chrono::milliseconds step{25};
        /** Pauses the claim for the given time; the calling thread sleeps when empty. */
        std::function<void(std::chrono::milliseconds)> pause;
    };

    FolderClaim() = default;
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    /** Claims the folder (a path to an existing folder, with or without a trailing '/'),
     *  waiting for a held one as `Patience` says. A held claim of this object is released
     *  first. */
    Result claim(const std::string& folder);
    Result claim(const std::string& folder, const Patience& patience);
    bool isHeld() const { return _fd >= 0; }
    /** The errno of the last failed claim; 0 after one that worked or was refused. */
    int error() const { return _error; }
    /** Ends the claim now. */
    void release();
    /** Keeps the claim to the end of the process: its descriptors are never closed, so that
     *  what the process writes while it ends (static destructors included) is still covered. */
    void keepUntilExit();

private:
    /** One try, without waiting. */
    Result tryOnce(const std::string& folder);

    int _fd = -1;
    /** The lock file of earlier versions, when it could be locked. */
    int _oldFd = -1;
    int _error = 0;
};

} // namespace e2d
