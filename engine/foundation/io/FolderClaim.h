#pragma once

#include <string>

namespace e2d {

/**
 * One process's claim on a folder, so that two processes never write the same files: an
 * advisory exclusive lock (flock) on the lock file `kLockFileName` in the folder. The kernel
 * ends the claim with the process however it ends (a kill -9 included), so a claim is never left
 * behind. The lock file is opened close-on-exec: a program the process starts never inherits it.
 * The file itself stays in the folder and holds nothing; only its lock counts.
 *
 * Each claim opens the file anew, so a second claim on a held folder is refused even within the
 * process that holds it.
 */
class FolderClaim
{
public:
    static const char* const kLockFileName;

    enum class Result
    {
        /** The folder is this object's until `release`, its destruction or `keepUntilExit`. */
        Claimed,
        /** Another claim holds the folder; nothing in it was touched. */
        HeldElsewhere,
        /** No claim could be made (the lock file cannot be opened, or its file system has no
         *  locks); `error()` tells why. */
        Failed,
    };

    FolderClaim() = default;
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    /** Claims the folder (a path to an existing folder, with or without a trailing '/'). A held
     *  claim of this object is released first. */
    Result claim(const std::string& folder);
    bool isHeld() const { return _fd >= 0; }
    /** The errno of the last failed claim; 0 after one that worked or was refused. */
    int error() const { return _error; }
    /** Ends the claim now. */
    void release();
    /** Keeps the claim to the end of the process: its descriptor is never closed, so that what
     *  the process writes while it ends (static destructors included) is still covered. */
    void keepUntilExit();

private:
    int _fd = -1;
    int _error = 0;
};

} // namespace e2d
